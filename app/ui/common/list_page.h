#pragma once

#include "core/api_exception.h"
#include "ui/common/load_view.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <optional>

class QBoxLayout;
class QScrollArea;
class QWidget;

namespace velmora {

class LoadView;

// A frameless scroll area named `name` that shows `content` at its own
// width, without a horizontal bar.
QScrollArea *listArea(const QString &name, QWidget *content);

// Lays out a page that loads one list: `bar` at the top, then `content` in
// a list area with pull to refresh, inside a LoadView capped by deskNarrow
// at `maxWidth` (QWIDGETSIZE_MAX: the whole width). `reload` runs on a pull,
// F5 and the retry. Returns the LoadView.
LoadView *setUpListPage(QWidget *page, QWidget *bar, const QString &name, QWidget *content,
                        const std::function<void()> &reload, int maxWidth = 880);

// Puts `now` in the place of `old` in `layout` and deletes `old`; without
// `old`, inserts `now` at `index` (-1: at the end). Returns `now` (a list's
// table or card made again for a language or layout). `now` is shown at once
// unless it was hidden on purpose: a layout would show it only on a later
// turn of the event loop, and the page would be drawn once without it.
QWidget *swapWidget(QBoxLayout *layout, QWidget *old, QWidget *now, int index = -1);

// What a screen that shows one reply keeps of its loads: the reply of the
// newest load that succeeded, the text of its failure (gone after a success)
// and whether no load has been answered yet.
struct LoadedReply {
    std::optional<QJsonObject> data;
    std::optional<QString> error;
    bool loading = true;

    // Starts a load; its answer counts while no later load has started.
    [[nodiscard]] LoadOrder::Ticket begin() { return _order.next(); }
    // Takes the result of the load that `ticket` started: false, and nothing
    // taken, when a later load overtook it. A failure keeps the reply shown,
    // and one that signs the member out leaves an empty text.
    bool take(LoadOrder::Ticket ticket, const ApiResult &result);
    void present(LoadView *view) const;

private:
    LoadOrder _order;
};

// The object field `key` of a reply that succeeded, as the reply itself; a
// reply without that object fails as one that could not be read (in
// `lang`), and a failure stays as it is.
ApiResult objectOf(const ApiResult &reply, const char *key, const QString &lang);

} // namespace velmora
