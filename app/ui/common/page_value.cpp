#include "ui/common/page_value.h"

#include "ui/common/navigator.h"
#include "ui/common/pages.h"

#include <memory>

namespace velmora {

namespace {

// Rides on a page pushed with pushForValue and keeps the value it closes
// with where its opener reads it once the page is gone.
class PageValue : public QObject {
public:
    PageValue(QWidget *page, std::shared_ptr<std::optional<QVariant>> slot) : QObject(page), _slot(std::move(slot)) {}

    void set(QVariant value)
    {
        if (!*_slot)
            *_slot = std::move(value);
    }

private:
    std::shared_ptr<std::optional<QVariant>> _slot;
};

} // namespace

QCoro::Task<std::optional<QVariant>> pushForValue(QWidget *context, QWidget *page)
{
    if (!page)
        co_return std::nullopt;
    auto slot = std::make_shared<std::optional<QVariant>>();
    new PageValue(page, slot);
    // Without a navigator the page is released at once, and the wait ends with nothing.
    pushPage(context, page);
    co_await pageClosed(page);
    co_return *slot;
}

void closePage(QWidget *page, QVariant value)
{
    if (!page)
        return;
    for (QObject *child : page->children()) {
        if (auto *keeper = dynamic_cast<PageValue *>(child)) {
            keeper->set(std::move(value));
            break;
        }
    }
    Navigator *navigator = Navigator::nearest(page);
    if (navigator && navigator->top() == page && navigator->pop())
        return;
    // Not on top (or no navigator's at all): a page deleted elsewhere leaves its stack.
    page->deleteLater();
}

} // namespace velmora
