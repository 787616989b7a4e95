/*
 * Lays out the signed-in screens for a wide window. The sidebar's entries come from the static
 * table kRows, filtered against the application state's account kind, role and permissions; the
 * groups are rebuilt on every call that needs them. A sidebar or top bar click goes through _find
 * and then _tap. _tap opens the till or a site page, or makes the entry's screen the only page of
 * the content navigator. _current records the selected entry. Each AppState::changed runs
 * _tabChanged and then _redraw, which passes fresh groups to the sidebar and the state to the top
 * bar.
 */
#include "shell/desk_shell.h"

#include "core/app_state.h"
#include "core/screens.h"
#include "shell/desk_shell_parts.h"
#include "ui/common/desk.h"
#include "ui/common/links.h"
#include "ui/common/navigator.h"
#include "ui/common/released.h"
#include "ui/common/ui_text.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace velmora {

using desk::Group;
using desk::Item;

namespace {

// The fallback entry id. Its row is Shown::always with Opens::screen, so _find(kHome) always
// returns an entry with a builder.
const QString kHome = QStringLiteral("home");

// Who may see an entry.
enum class Shown { always, can, businessCan, businessOwner };
// What an entry opens.
enum class Opens { screen, site, till };

// One row of the sidebar table. Consecutive rows with the same group key form one Group, so rows
// of a group must stay adjacent.
struct Row {
    const char *group; // title key; "" for the first group
    const char *id;
    const char *label;
    const char *icon;
    Shown shown;
    // The name passed to AppState::can. It is null for Shown::always and Shown::businessOwner
    // rows, which makes their permission check false.
    const char *permission;
    Opens opens;
    // Read only for Opens::site rows. A leading '/' gets the account kind prepended, so "/help"
    // becomes "personal/help" or "merchant/help". "merchant/payer-accounts" has no leading '/' and
    // is used as it stands.
    const char *sitePath;
};

// The sidebar, in its order. The help page's path starts with the account's
// kind ("personal" or "merchant"), put before it when the entry is made.
constexpr Row kRows[] = {
    {"", "home", "dashboard", "dashboard", Shown::always, nullptr, Opens::screen, nullptr},
    {"get_paid", "request", "request_payment", "add_card", Shown::can, "payments.request", Opens::screen, nullptr},
    {"get_paid", "till", "till_mode", "point_of_sale", Shown::can, "payments.request", Opens::till, nullptr},
    {"get_paid", "scan", "my_qr", "qr_code_2", Shown::always, nullptr, Opens::screen, nullptr},
    {"get_paid", "links", "payment_links", "link", Shown::can, "links.view", Opens::screen, nullptr},
    {"get_paid", "shop", "shop", "storefront", Shown::businessCan, "links.view", Opens::screen, nullptr},
    {"get_paid", "events", "events", "confirmation_number", Shown::businessCan, "events.view", Opens::screen, nullptr},
    {"get_paid", "parts", "parts", "layers", Shown::businessCan, "parts.view", Opens::screen, nullptr},
    {"get_paid", "loyalty", "loyalty", "card_giftcard", Shown::businessCan, "loyalty.view", Opens::screen, nullptr},
    {"get_paid", "invoices", "invoices", "request_quote", Shown::can, "invoices.view", Opens::screen, nullptr},
    {"get_paid", "recurring", "recurring", "event_repeat", Shown::can, "recurring.view", Opens::screen, nullptr},
    {"get_paid", "michango", "michango", "volunteer_activism", Shown::can, "contributions.view", Opens::screen, nullptr},
    {"get_paid", "payer", "payer_accounts", "badge", Shown::businessCan, "links.view", Opens::site, "merchant/payer-accounts"},
    {"money", "payments", "tab_payments", "receipt_long", Shown::can, "payments.view", Opens::screen, nullptr},
    {"money", "spika", "spika", "campaign", Shown::can, "payments.view", Opens::screen, nullptr},
    {"money", "withdraw", "withdraw", "account_balance_wallet", Shown::can, "withdraw", Opens::screen, nullptr},
    {"money", "payouts", "bulk_payouts", "groups", Shown::businessCan, "withdraw", Opens::screen, nullptr},
    {"money", "refunds", "refunds", "undo", Shown::can, "refunds.view", Opens::screen, nullptr},
    {"money", "complaints", "complaints", "report_problem", Shown::can, "refunds.view", Opens::screen, nullptr},
    {"customers_reports", "customers", "customers", "people", Shown::can, "customers.view", Opens::screen, nullptr},
    {"customers_reports", "reports", "reports", "bar_chart", Shown::can, "reports", Opens::screen, nullptr},
    {"customers_reports", "statements", "statements", "description", Shown::can, "reports", Opens::screen, nullptr},
    {"customers_reports", "ask", "ask_sales", "auto_awesome", Shown::businessCan, "reports", Opens::screen, nullptr},
    {"tab_settings", "settings", "tab_settings", "settings", Shown::always, nullptr, Opens::screen, nullptr},
    {"tab_settings", "paysettings", "payment_settings", "tune", Shown::can, "settings", Opens::screen, nullptr},
    {"tab_settings", "documents", "documents", "folder_shared", Shown::can, "documents", Opens::screen, nullptr},
    {"tab_settings", "subscription", "subscription", "workspace_premium", Shown::businessOwner, nullptr, Opens::screen, nullptr},
    {"tab_settings", "team", "team", "group", Shown::businessCan, "team", Opens::screen, nullptr},
    {"help", "support", "support_tickets", "support_agent", Shown::can, "support", Opens::screen, nullptr},
    {"help", "help", "help", "help_outline", Shown::always, nullptr, Opens::site, "/help"},
};

} // namespace

// _state is a guarded pointer to the singleton, so every use below checks it for null.
DeskShell::DeskShell(QWidget *parent) : QWidget(parent), _state(AppState::instance())
{
    setObjectName(QStringLiteral("deskShell"));
    // The state's tab when its entry shows a screen (the till's and the site
    // pages' entries are never the shown one), else home.
    const QString tab = _state ? _state->tab : kHome;
    const std::optional<Item> entry = _find(tab);
    // The stored tab is kept only when its entry has a screen. A tab of "till" (which has no
    // builder) or of an entry hidden for this account falls back to kHome.
    _current = entry && entry->builder ? tab : kHome;
    // This only seeds the flag; resizeEvent sets it again whenever the width crosses
    // kExpandedFrom.
    _compact = width() < kExpandedFrom;

    // Ids are looked up again in freshly built groups, so a click on an entry that has since been
    // hidden does nothing.
    _sidebar = new desk::Sidebar(
        [this](const QString &id) {
            if (const std::optional<Item> item = _find(id))
                _tap(*item);
        },
        this);
    // The request button opens the "request" entry. Without payments.request that entry is
    // filtered out, _find returns nullopt and the click is ignored.
    _topBar = new desk::TopBar(
        [this] {
            if (const std::optional<Item> request = _find(QStringLiteral("request")))
                _tap(*request);
        },
        [this](const QString &screenId) { _open(newScreen(screenId)); }, this);

    _content = new Navigator(this);
    _content->setObjectName(QStringLiteral("deskContent"));
    // This dereference cannot fail: _current is either a tab whose entry has a builder, or kHome.
    _content->push(_find(_current)->builder());
    // Registered globally so that _show, _open and other code push onto this shell's content.
    Desk::setNavigator(_content);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_sidebar);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(_topBar);
    column->addWidget(_content, 1);
    row->addLayout(column, 1);

    if (_state) {
        // _tabChanged may call _show, which redraws on its own. The extra _redraw covers changes
        // that keep the same entry, such as permissions, the member's name or the unread count.
        connect(_state, &AppState::changed, this, [this] {
            _tabChanged();
            _redraw();
        });
    }
    _redraw();
}

DeskShell::~DeskShell()
{
    // The navigator is cleared only while it is still this shell's, so a navigator registered by a
    // newer shell stays in place.
    if (Desk::navigator() == _content)
        Desk::setNavigator(nullptr);
}

void DeskShell::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The sidebar is rebuilt only when the width crosses the threshold, for example 1179 to 1180.
    // Resizes within one mode only repaint.
    const bool compact = event->size().width() < kExpandedFrom;
    if (compact != _compact) {
        _compact = compact;
        _redraw();
    }
}

std::vector<Group> DeskShell::_groups() const
{
    const AppState *state = _state.data();
    // With no state, personal is false, but each can is false too. Only Shown::always rows then
    // remain.
    const bool personal = state && state->isPersonal();
    const auto shown = [&](const Row &row) {
        const bool can = row.permission && state && state->can(QLatin1String(row.permission));
        switch (row.shown) {
        case Shown::always:
            return true;
        case Shown::can:
            return can;
        case Shown::businessCan:
            return !personal && can;
        case Shown::businessOwner:
            // Shown only to a business account whose role is exactly "owner"; no permission is
            // consulted.
            return !personal && state && state->role() == QLatin1String("owner");
        }
        return false;
    };

    std::vector<Group> groups;
    QString groupKey;
    for (const Row &row : kRows) {
        // The groups.empty() test is needed because the first row's key "" equals the initial
        // empty groupKey. A group is opened before the visibility check, so fully hidden groups
        // appear here and are dropped at the end.
        if (groups.empty() || groupKey != QLatin1String(row.group)) {
            groupKey = QLatin1String(row.group);
            groups.push_back({groupKey.isEmpty() ? QString() : uiText(groupKey), {}});
        }
        if (!shown(row))
            continue;
        Item item;
        item.id = QLatin1String(row.id);
        item.icon = QLatin1String(row.icon);
        // For personal accounts the "documents" entry takes the "my_id" text.
        const bool myId = personal && item.id == QLatin1String("documents");
        item.label = uiText(myId ? QStringLiteral("my_id") : QLatin1String(row.label));
        switch (row.opens) {
        case Opens::screen:
            // The builder captures a copy of the id, and newScreen runs on every call, so each
            // show gets a new screen.
            item.builder = [id = item.id] { return newScreen(id); };
            break;
        case Opens::site: {
            QString path = QLatin1String(row.sitePath);
            if (path.startsWith(QLatin1Char('/')))
                path.prepend(personal ? QStringLiteral("personal") : QStringLiteral("merchant"));
            item.webPath = path;
            break;
        }
        case Opens::till:
            item.till = true;
            break;
        }
        groups.back().items.push_back(std::move(item));
    }
    // Removes the groups whose rows were all hidden, so the sidebar never shows an empty heading.
    std::erase_if(groups, [](const Group &group) { return group.items.empty(); });
    return groups;
}

std::optional<Item> DeskShell::_find(const QString &id) const
{
    // Iterates over a temporary vector, so moving the found item out of it is allowed.
    for (Group &group : _groups()) {
        for (Item &item : group.items) {
            if (item.id == id)
                return std::move(item);
        }
    }
    return std::nullopt;
}

void DeskShell::_tap(const Item &item)
{
    // The till and site entries never change _current or the state's tab; the sidebar selection
    // stays where it was.
    if (item.till) {
        // On the navigator around the shell: over the sidebar and the top bar too.
        QCoro::connect(openTill(this), this, [] {});
        return;
    }
    if (item.webPath) {
        QCoro::connect(openSite(*item.webPath, this), this, [] {});
        return;
    }
    if (_state)
        _state->setTabQuietly(item.id);
    _show(item);
}

void DeskShell::_show(const Item &item)
{
    // _current is set before _redraw so the sidebar marks the new entry as selected.
    _current = item.id;
    _redraw();
    // The registered navigator is used rather than _content, and nothing is replaced while none is
    // registered.
    if (Navigator *content = Desk::navigator(); content && item.builder)
        content->replaceAll(item.builder());
}

bool DeskShell::showAsEntry(const QString &id, QWidget *page)
{
    const std::optional<Item> item = _find(id);
    // No builder is run. The caller's page stands in for the screen the entry would make.
    if (!page || !item || !item->builder)
        return false;
    const QList<QWidget *> pages = _content->pages();
    // An empty navigator gets the page inserted at the bottom. When the page is already first,
    // nothing moves.
    if (pages.isEmpty())
        _content->insert(0, page);
    else if (pages.first() != page)
        _content->replace(pages.first(), page);
    _current = id;
    if (_state)
        _state->setTabQuietly(id);
    _redraw();
    return true;
}

Navigator *DeskShell::_open(QWidget *screen)
{
    Navigator *content = Desk::navigator();
    // With no navigator the screen is deleted here, so the caller never has to handle a screen
    // that went nowhere.
    if (!content) {
        delete screen;
        return nullptr;
    }
    content->push(screen);
    return content;
}

void DeskShell::_tabChanged()
{
    // Hidden by the signed-in layout, or let go of with it, the shell is on
    // its way out.
    if (!_state || _state->tab == _current || isHidden() || isReleased(this))
        return;
    const std::optional<Item> item = _find(_state->tab);
    // An unknown tab, or a till or site entry, leaves _current and the content unchanged.
    if (item && item->builder)
        _show(*item);
}

void DeskShell::_redraw()
{
    // The sidebar compares what it would show and rebuilds its lines only when that differs.
    _sidebar->set(_groups(), _current, _compact);
    _topBar->refresh(_state.data());
}

} // namespace velmora
