#pragma once

#include <QColor>
#include <QFrame>
#include <QJsonObject>
#include <QString>

class QLabel;
class QLayout;

namespace velmora::events {

// The colour of an event's "state": green on sale, amber closed, grey for
// anything else (cancelled, ended, absent).
QColor stateColor(const QString &state);

// The tickets sold, then " / " and the capacity when the event has one.
QString soldText(const QJsonObject &event);

// A link with its title, an icon and three actions: copy the whole link,
// view it in the app's browser, share it.
class LinkCard : public QFrame {
    Q_OBJECT

public:
    LinkCard(const QString &titleKey, QString link, const QString &iconName, QWidget *parent = nullptr);

    const QString &link() const { return _link; }

private:
    void _copy();

    QString _link;
};

// A plain-text label that wraps, in `font`.
QLabel *plainLabel(const QFont &font, QWidget *parent = nullptr);

// A frame in the look of a card.
QFrame *card(QWidget *parent = nullptr);

// Deletes every item of `layout` with its widgets, inner layouts included.
void clear(QLayout *layout);

} // namespace velmora::events
