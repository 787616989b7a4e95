#include "ui/common/page_scroll.h"

#include <QScrollArea>

namespace velmora {

namespace {

// A page's scroll area that follows the keyboard's focus (Tab) to the next
// control, but stays where it is when the focus moves on only because the
// focused control was disabled (a button that works, a reward given): the
// page does not jump under the member's pointer.
class PageScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override
    {
        const QWidget *focused = focusWidget();
        if (focused && !focused->isEnabled())
            return QWidget::focusNextPrevChild(next);
        return QScrollArea::focusNextPrevChild(next);
    }
};

} // namespace

QScrollArea *newPageScroll(const QString &objectName)
{
    auto *scroll = new PageScroll;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

} // namespace velmora
