#include "core/screens.h"

#include "account/complaints_screen.h"
#include "account/documents_screen.h"
#include "account/payment_settings_screen.h"
#include "account/subscription_screen.h"
#include "account/support_screen.h"
#include "account/team_screen.h"
#include "alerts/notifications_screen.h"
#include "billing/customers_screen.h"
#include "billing/invoices_screen.h"
#include "billing/loyalty_screen.h"
#include "billing/parts_screen.h"
#include "billing/recurring_screen.h"
#include "core/app_state.h"
#include "getpaid/home_screen.h"
#include "getpaid/payments_screen.h"
#include "getpaid/refunds_screen.h"
#include "getpaid/reports_screen.h"
#include "getpaid/request_screen.h"
#include "getpaid/scan_screen.h"
#include "getpaid/spika_screen.h"
#include "money/ask_screen.h"
#include "money/payouts_screen.h"
#include "money/statements_screen.h"
#include "money/withdraw_screen.h"
#include "selling/drives_screen.h"
#include "selling/links_screen.h"
#include "selling/shop_screen.h"
#include "selling/events_screen.h"
#include "selling/poster_screen.h"
#include "shell/profile_screen.h"
#include "shell/settings_screen.h"
#include "shell/two_step.h"
#include "ui/common/placeholder_page.h"

#include <QLatin1String>

namespace velmora {

namespace {

struct ScreenEntry {
    const char *id;
    const char *placeholderTitle; // the title key of a screen not built yet
    QWidget *(*make)();           // the screen's own class, when it has one
};

constexpr ScreenEntry kScreens[] = {
    {"home", nullptr, []() -> QWidget * { return new HomeScreen; }},
    {"payments", nullptr, []() -> QWidget * { return new PaymentsScreen; }},
    {"scan", nullptr, []() -> QWidget * { return new ScanScreen; }},
    {"withdraw", nullptr, []() -> QWidget * { return new WithdrawScreen; }},
    {"settings", nullptr, []() -> QWidget * { return new SettingsScreen; }},
    {"profile", nullptr, []() -> QWidget * { return new ProfileScreen; }},
    {"notifications", nullptr, []() -> QWidget * { return new NotificationsScreen; }},
    {"request", nullptr, []() -> QWidget * { return new RequestScreen; }},
    {"links", nullptr, []() -> QWidget * { return new LinksScreen; }},
    {"shop", nullptr, []() -> QWidget * { return new ShopScreen; }},
    {"events", nullptr, []() -> QWidget * { return new EventsScreen; }},
    {"parts", nullptr, []() -> QWidget * { return new PartsScreen; }},
    {"loyalty", nullptr, []() -> QWidget * { return new LoyaltyScreen; }},
    {"invoices", nullptr, []() -> QWidget * { return new InvoicesScreen; }},
    {"recurring", nullptr, []() -> QWidget * { return new RecurringScreen; }},
    {"michango", nullptr, []() -> QWidget * { return new MichangoScreen; }},
    {"spika", nullptr, []() -> QWidget * { return new SpikaScreen; }},
    {"payouts", nullptr, []() -> QWidget * { return new PayoutsScreen; }},
    {"refunds", nullptr, []() -> QWidget * { return new RefundsScreen; }},
    {"complaints", nullptr, []() -> QWidget * { return new ComplaintsScreen; }},
    {"customers", nullptr, []() -> QWidget * { return new CustomersScreen; }},
    {"reports", nullptr, []() -> QWidget * { return new ReportsScreen; }},
    {"statements", nullptr, []() -> QWidget * { return new StatementsScreen; }},
    {"ask", nullptr, []() -> QWidget * { return new AskScreen; }},
    {"paysettings", nullptr, []() -> QWidget * { return new PaymentSettingsScreen; }},
    {"documents", nullptr, []() -> QWidget * { return new DocumentsScreen; }},
    {"subscription", nullptr, []() -> QWidget * { return new SubscriptionScreen; }},
    {"team", nullptr, []() -> QWidget * { return new TeamScreen; }},
    {"support", nullptr, []() -> QWidget * { return new SupportScreen; }},
    {"two_step", nullptr, []() -> QWidget * { return new TwoStepScreen; }},
};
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

QWidget *newPosterScreen(QString url, QString businessName)
{
    return new PosterScreen(std::move(url), std::move(businessName));
}

QStringList screenIds()
{
    QStringList ids;
    for (const ScreenEntry &entry : kScreens)
        ids << QString::fromLatin1(entry.id);
    return ids;
}

} // namespace velmora
