#include "core/screens.h"

#include "alerts/notifications_screen.h"
#include "billing/invoices_screen.h"
#include "core/app_state.h"
#include "shell/profile_screen.h"
#include "shell/settings_screen.h"
#include "shell/two_step.h"
#include "ui/common/bind_text.h"
#include "ui/common/navigator.h"
#include "ui/common/pages.h"
#include "ui/common/placeholder_page.h"
#include "ui/common/tab_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLatin1String>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

struct ScreenEntry {
    const char *id;
    const char *placeholderTitle; // the title key of a screen not built yet
    QWidget *(*make)();           // the screen's own class, when it has one
};

constexpr ScreenEntry kScreens[] = {
    {"home", "tab_home", nullptr},
    {"payments", "tab_payments", nullptr},
    {"scan", "tab_qr", nullptr},
    {"withdraw", "withdraw", nullptr},
    {"settings", nullptr, []() -> QWidget * { return new SettingsScreen; }},
    {"profile", nullptr, []() -> QWidget * { return new ProfileScreen; }},
    {"notifications", nullptr, []() -> QWidget * { return new NotificationsScreen; }},
    {"request", "request_payment", nullptr},
    {"links", "payment_links", nullptr},
    {"shop", "shop", nullptr},
    {"events", "events", nullptr},
    {"parts", "parts", nullptr},
    {"loyalty", "loyalty", nullptr},
    {"invoices", nullptr, []() -> QWidget * { return new InvoicesScreen; }},
    {"recurring", "recurring", nullptr},
    {"michango", "michango", nullptr},
    {"spika", "spika", nullptr},
    {"payouts", "bulk_payouts", nullptr},
    {"refunds", "refunds", nullptr},
    {"complaints", "complaints", nullptr},
    {"customers", "customers", nullptr},
    {"reports", "reports", nullptr},
    {"statements", "statements", nullptr},
    {"ask", "ask_sales", nullptr},
    {"paysettings", "payment_settings", nullptr},
    {"documents", "documents", nullptr},
    {"subscription", "subscription", nullptr},
    {"team", "team", nullptr},
    {"support", "support_tickets", nullptr},
    {"two_step", nullptr, []() -> QWidget * { return new TwoStepScreen; }},
};

// Stands for the till until it is built: its title in a bar with a close
// button instead of a back arrow, over the whole page.
QWidget *newTillPlaceholder()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tillPlaceholder"));
    auto *bar = new QWidget(page);
    setUpAppBar(bar);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 4, 12, 4);
    QToolButton *close = flatIconButton(QStringLiteral("close"), QStringLiteral("close"), bar);
    close->setObjectName(QStringLiteral("close"));
    QObject::connect(close, &QToolButton::clicked, page, [page] {
        if (Navigator *navigator = Navigator::nearest(page); navigator && navigator->top() == page)
            navigator->pop();
    });
    row->addWidget(close);
    row->addSpacing(16);
    auto *title = new QLabel(bar);
    title->setObjectName(QStringLiteral("appBarTitle"));
    title->setTextFormat(Qt::PlainText);
    bindText(title, QStringLiteral("till_mode"));
    row->addWidget(title, 1);

    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(bar);
    column->addStretch(1);
    return page;
}

} // namespace

QWidget *newScreen(const QString &id)
{
    for (const ScreenEntry &entry : kScreens) {
        if (id != QLatin1String(entry.id))
            continue;
        if (entry.make)
            return entry.make();
        return new PlaceholderPage(QString::fromLatin1(entry.placeholderTitle));
    }
    return nullptr;
}

QCoro::Task<> openTill(QWidget *context)
{
    Navigator *navigator = context ? Navigator::nearest(context) : nullptr;
    if (!navigator)
        co_return;
    // The state of now, which is gone when the till closes with the app's shutdown.
    const QPointer<AppState> state = AppState::instance();
    QWidget *till = newTillPlaceholder();
    navigator->push(till);
    co_await pageClosed(till);
    if (state)
        state->dataChanged();
}

QStringList screenIds()
{
    QStringList ids;
    for (const ScreenEntry &entry : kScreens)
        ids << QString::fromLatin1(entry.id);
    return ids;
}

} // namespace velmora
