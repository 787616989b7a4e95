/*
 * Turns a plain frame into a tap target. setAction stores the callback and switches the cursor,
 * focus policy and focus mark to match it. The press handler records where the press began, and
 * the release and key handlers both go through _run. Any event that is not a tap passes on to
 * QFrame, so a parent still receives it.
 */
#include "ui/common/tap_frame.h"

#include "ui/common/focus_mark.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace velmora {

TapFrame::TapFrame(QWidget *parent) : QFrame(parent) {}

void TapFrame::setAction(std::function<void()> action)
{
    _action = std::move(action);
    // Clearing the action brings back the arrow and no focus, so Tab skips an inert frame.
    setCursor(_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(_action ? Qt::StrongFocus : Qt::NoFocus);
    if (_action)
        markFocus(this, 16);
}

void TapFrame::mousePressEvent(QMouseEvent *event)
{
    // The position is global, so the release can be compared with it even if the frame scrolls in
    // between.
    _pressedAt = event->globalPosition().toPoint();
    QFrame::mousePressEvent(event);
}

void TapFrame::mouseReleaseEvent(QMouseEvent *event)
{
    // This is the Manhattan distance. A release 5 right and 6 down is 11 and still a tap; 6 and 6
    // is 12 and is not.
    const bool moved = (event->globalPosition().toPoint() - _pressedAt).manhattanLength() >= 12;
    if (event->button() == Qt::LeftButton && !moved && rect().contains(event->position().toPoint()) && _action) {
        _run();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TapFrame::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && _action) {
        _run();
        return;
    }
    QFrame::keyPressEvent(event);
}

void TapFrame::_run()
{
    // The action may close the page that holds the frame.
    const std::function<void()> action = _action;
    // The local copy is called: if the action deletes the frame, _action is gone, but this copy
    // lives on the stack until the call returns.
    action();
}

} // namespace velmora
