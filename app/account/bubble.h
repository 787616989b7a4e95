#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;

namespace velmora {

// One message of a thread: its author, its text and its time on a rounded
// bubble. The business's own (`mine`) sit at the right on a light blue tint,
// the others at the left on the surface with a thin border; a bubble is at
// most 80 % of its window wide. The time (`at`, empty when there is none)
// follows the language.
class Bubble : public QWidget {
    Q_OBJECT

public:
    Bubble(bool mine, QString who, QString text, QString at, QWidget *parent = nullptr);

    bool isMine() const { return _mine; }
    QFrame *card() const { return _card; }
    QLabel *whoLabel() const { return _who; }
    QLabel *textLabel() const { return _text; }
    QLabel *timeLabel() const { return _time; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _fit();
    void _render();

    bool _mine;
    QString _at; // empty when the message has no time
    QFrame *_card = nullptr;
    QLabel *_who = nullptr;
    QLabel *_text = nullptr;
    QLabel *_time = nullptr;
    QPointer<QWidget> _watched; // the window whose width caps the bubble
};

} // namespace velmora
