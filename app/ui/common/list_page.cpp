/*
 * Builds the frame of a page that loads one list and keeps what its loads answered. setUpListPage
 * stacks the bar over a LoadView whose content is a scroll area with pull to refresh, all wired to
 * one `reload`. swapWidget puts a rebuilt list where the old one was, carrying its focus and tab
 * order over. LoadedReply filters answers through LoadOrder tickets so only the newest load's
 * answer reaches LoadView::present, and objectOf narrows a successful reply to one of its object
 * fields.
 */
#include "ui/common/list_page.h"
#include "ui/common/keyboard_rule.h"

#include "core/velmora_api.h"
#include "ui/common/desk.h"
#include "ui/common/load_view.h"
#include "ui/common/page_scroll.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

QScrollArea *listArea(const QString &name, QWidget *content)
{
    QScrollArea *scroll = newPageScroll(name);
    scroll->setWidget(content);
    return scroll;
}

LoadView *setUpListPage(QWidget *page, QWidget *bar, const QString &name, QWidget *content,
                        const std::function<void()> &reload, int maxWidth)
{
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(bar);
    QScrollArea *scroll = listArea(name, content);
    // PullRefresh parents itself to the scroll area, so it lives and dies with it; nothing needs
    // to keep the pointer.
    new PullRefresh(scroll, reload);
    // The same `reload` serves the LoadView's retry button, so a pull, F5 and a retry all start
    // the same load.
    auto *body = new LoadView(scroll, reload);
    // Stretch 1 gives the body all the height the bar leaves.
    column->addWidget(deskNarrow(body, maxWidth), 1);
    return body;
}

QWidget *swapWidget(QBoxLayout *layout, QWidget *old, QWidget *now, int index)
{
    // The keyboard stays on the same control of the list made again, and Tab
    // reaches the new list where it shows.
    const FocusSpot spot = FocusSpot::in(old);
    if (old) {
        // replaceWidget hands back the layout item that held `old`; deleting it frees only that
        // item, and `old` itself goes after its tab place has passed to `now`.
        delete layout->replaceWidget(old, now);
        putTabsInPlace(old, now);
        delete old;
    } else {
        layout->insertWidget(index, now);
        // Without `old`, `now` takes its tab place from the widget right after it in the layout,
        // when that item is a widget.
        const QLayoutItem *next = layout->itemAt(layout->indexOf(now) + 1);
        if (next && next->widget())
            putTabsInPlace(next->widget(), now);
    }
    if (now->parentWidget() && !now->testAttribute(Qt::WA_WState_ExplicitShowHide))
        now->show();
    spot.restoreIn(now);
    return now;
}

bool LoadedReply::take(LoadOrder::Ticket ticket, const ApiResult &result)
{
    // An overtaken answer changes nothing here, so `loading`, `data` and `error` still describe
    // the newest load.
    if (!_order.newest(ticket)) {
        if (!result.ok() && result.error().signIn)
            handleApiError(result.error()); // a sign-in the service refused ends it all the same
        return false;
    }
    // Only the newest load's answer ends the loading state.
    loading = false;
    if (result.ok()) {
        data = result.value();
        error.reset();
        return true;
    }
    // `data` is left as it was, so a failed reload over a shown reply still presents the content.
    error = handleApiError(result.error()).value_or(QString());
    return true;
}

void LoadedReply::present(LoadView *view) const
{
    view->present(loading, error, data.has_value());
}

ApiResult objectOf(const ApiResult &reply, const char *key, const QString &lang)
{
    // A failure is handed on unchanged, its error included.
    if (!reply.ok())
        return reply;
    const QJsonValue value = reply.value().value(QLatin1String(key));
    // A missing key, or a value such as an array or null, fails as an unreadable reply.
    if (!value.isObject())
        return VelmoraApi::unreadable(lang);
    return value.toObject();
}

} // namespace velmora
