#include "ui/common/page_scroll.h"
#include "ui/common/keyboard_rule.h"

#include <QApplication>
#include <QFocusEvent>
#include <QScrollArea>

#include <algorithm>

namespace velmora {

namespace {

// A page's scroll area that follows the keyboard's focus (Tab) to the next
// control in it, but stays where it is when the focus leaves it, or moves on
// only because the focused control was disabled (a button that works, a
// reward given): the page does not jump under the member's pointer.
class PageScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override
    {
        const QWidget *focused = focusWidget();
        const bool followed = !focused || focused->isEnabled();
        if (!QWidget::focusNextPrevChild(next))
            return false;
        // Only a focus that landed in the page is brought into view: Tab
        // out of the page leaves it where it is (the scroll area's own rule
        // would bring back the control it last held, deep in the page).
        QWidget *now = QApplication::focusWidget();
        if (followed && now && widget() && widget()->isAncestorOf(now))
            ensureWidgetVisible(now);
        return true;
    }

    // Tab stops on the page itself only where nothing in it takes the focus
    // (the keys then scroll it); elsewhere it passes the focus straight on,
    // into the page (brought into view) or out of it, as a stop that shows
    // no mark would leave the member lost.
    void focusInEvent(QFocusEvent *event) override
    {
        QScrollArea::focusInEvent(event);
        const bool tab = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        if (tab && holdsATabStop())
            focusNextPrevChild(event->reason() == Qt::TabFocusReason);
    }

private:
    bool holdsATabStop() const
    {
        if (!widget())
            return false;
        const QList<QWidget *> inside = widget()->findChildren<QWidget *>();
        return std::any_of(inside.begin(), inside.end(), [this](const QWidget *control) {
            return (control->focusPolicy() & Qt::TabFocus) && control->isEnabled() && control->isVisibleTo(this);
        });
    }
};

} // namespace

QScrollArea *newPageScroll(const QString &objectName)
{
    auto *scroll = new PageScroll;
    scroll->setObjectName(objectName);
    // Where the keyboard waits while the control it was on cannot take it.
    markFocusPlace(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

} // namespace velmora
