/*
 * Builds screens by id from one table of ids and factory lambdas. Each new screen is tagged with
 * its id in a dynamic property, so screenIdOf can read the id back later. screenIds lists the same
 * table, so one added row makes a screen both creatable and listed. The poster page takes
 * arguments and is built outside the table.
 */
#include "core/screens.h"
#include "core/screen_id.h"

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

#include <QLatin1String>
#include <QVariant>
#include <QWidget>

namespace velmora {

namespace {

// newScreen writes the property under this name and screenIdOf reads it, so both must use this one
// constant.
constexpr char kScreenIdProperty[] = "velmoraScreenId";

struct ScreenEntry {
    const char *id;
    // A lambda with no captures converts to this plain function pointer, which lets the table be
    // constexpr.
    QWidget *(*make)();
};

// Rows are searched in order and the first match wins, so a second row with the same id is never
// reached.
constexpr ScreenEntry kScreens[] = {
    {"home", []() -> QWidget * { return new HomeScreen; }},
    {"payments", []() -> QWidget * { return new PaymentsScreen; }},
    {"scan", []() -> QWidget * { return new ScanScreen; }},
    {"withdraw", []() -> QWidget * { return new WithdrawScreen; }},
    {"settings", []() -> QWidget * { return new SettingsScreen; }},
    {"profile", []() -> QWidget * { return new ProfileScreen; }},
    {"notifications", []() -> QWidget * { return new NotificationsScreen; }},
    {"request", []() -> QWidget * { return new RequestScreen; }},
    {"links", []() -> QWidget * { return new LinksScreen; }},
    {"shop", []() -> QWidget * { return new ShopScreen; }},
    {"events", []() -> QWidget * { return new EventsScreen; }},
    {"parts", []() -> QWidget * { return new PartsScreen; }},
    {"loyalty", []() -> QWidget * { return new LoyaltyScreen; }},
    {"invoices", []() -> QWidget * { return new InvoicesScreen; }},
    {"recurring", []() -> QWidget * { return new RecurringScreen; }},
    {"michango", []() -> QWidget * { return new MichangoScreen; }},
    {"spika", []() -> QWidget * { return new SpikaScreen; }},
    {"payouts", []() -> QWidget * { return new PayoutsScreen; }},
    {"refunds", []() -> QWidget * { return new RefundsScreen; }},
    {"complaints", []() -> QWidget * { return new ComplaintsScreen; }},
    {"customers", []() -> QWidget * { return new CustomersScreen; }},
    {"reports", []() -> QWidget * { return new ReportsScreen; }},
    {"statements", []() -> QWidget * { return new StatementsScreen; }},
    {"ask", []() -> QWidget * { return new AskScreen; }},
    {"paysettings", []() -> QWidget * { return new PaymentSettingsScreen; }},
    {"documents", []() -> QWidget * { return new DocumentsScreen; }},
    {"subscription", []() -> QWidget * { return new SubscriptionScreen; }},
    {"team", []() -> QWidget * { return new TeamScreen; }},
    {"support", []() -> QWidget * { return new SupportScreen; }},
    {"two_step", []() -> QWidget * { return new TwoStepScreen; }},
};
} // namespace

QWidget *newScreen(const QString &id)
{
    for (const ScreenEntry &entry : kScreens) {
        // Comparison is exact and case-sensitive; an id not in the table falls through to null.
        if (id != QLatin1String(entry.id))
            continue;
        QWidget *screen = entry.make();
        // This is the only place the property is set, so a widget made any other way reads back as
        // empty.
        screen->setProperty(kScreenIdProperty, id);
        return screen;
    }
    return nullptr;
}

QString screenIdOf(const QWidget *screen)
{
    // A null widget, or one without the property, gives an empty text.
    return screen ? screen->property(kScreenIdProperty).toString() : QString();
}

QWidget *newPosterScreen(QString url, QString businessName)
{
    // No id is attached here, so screenIdOf of this page is empty.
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
