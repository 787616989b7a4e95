#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QToolButton;

namespace velmora {

// A segmented selector that fills its width: one button per segment, the
// chosen one filled, no check mark. Choosing a segment selects it at once
// and reports it; setting the selection from code reports nothing.
class SegmentedBar : public QWidget {
    Q_OBJECT

public:
    struct Segment {
        QString id;
        QString labelKey; // its text follows the language
        QString icon;     // an icon font glyph in front of the label; none when empty
    };

    SegmentedBar(QList<Segment> segments, QString selected, QWidget *parent = nullptr);

    QString selected() const { return _selected; }
    void setSelected(const QString &id);
    // The button of a segment, or null.
    QToolButton *button(const QString &id) const;

signals:
    void chosen(const QString &id);

private:
    QList<Segment> _segments;
    QString _selected;
    QButtonGroup *_group = nullptr;
    QList<QToolButton *> _buttons;
};

} // namespace velmora
