#pragma once

#include <QFrame>
#include <QPoint>

#include <functional>

namespace velmora {

// A frame that runs its action on a tap (a press and a release less than 12
// pixels apart, so that pulling a list down is no tap), Enter or Space. With
// an action it shows a pointing hand and takes the keyboard focus, and shows
// the focus mark while it has it.
class TapFrame : public QFrame {
    Q_OBJECT

public:
    explicit TapFrame(QWidget *parent = nullptr);

    // An empty action makes the frame inert.
    void setAction(std::function<void()> action);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void _run();

    std::function<void()> _action;
    QPoint _pressedAt;
};

} // namespace velmora
