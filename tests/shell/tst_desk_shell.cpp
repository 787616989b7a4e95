// The desktop shell inside the real signed-in layout: the sidebar the member
// gets, the widths, the top bar, choosing entries, AppState::goTab, the till
// over the whole window, site entries, and the inbox from the bell and from
// a desktop notification.

#include "alerts/notifications_screen.h"
#include "alerts/push_service.h"
#include "alerts/voice.h"
#include "core/tabs.h"
#include "shell/desk_shell.h"
#include "support/await.h"
#include "support/screen_fixture.h"
#include "ui/common/desk.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace velmora;
using velmora::test::await;
using velmora::test::ScreenFixture;

namespace {

// Every permission key the member can hold; open() grants it by default so the owner rows show the
// full sidebar, and the "no money permissions" row starts from a copy of it with three keys
// removed.
const QStringList everything{"payments.request", "links.view",   "events.view",   "parts.view",     "loyalty.view",
                             "invoices.view",    "recurring.view", "contributions.view", "payments.view", "withdraw",
                             "refunds.view",     "customers.view", "reports",       "settings",       "documents",
                             "team",             "support"};

// Runs what was left for the event loop, layouts and deferred deletes included.
void flush()
{
    // Tests call it after each click, resize and replaceAll so that the checks see the rebuilt
    // sidebar and stacks instead of the state before the queued work ran.
    QTest::qWait(0);
}

} // namespace

// Each test signs in, puts newTabs into the fixture's root, finds the DeskShell that appears as a
// child of the window, and then drives it through clicks, resizes and AppState calls; init and
// cleanup wrap every test, and the checks read the shell only through object names and the
// "entryId" and "selected" properties of its buttons.
class TestDeskShell : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer, so it turns null when the shell is deleted; the last test relies on this to see
    // the shell go below a width of 1000.
    QPointer<DeskShell> _shell;
    // Set only by startAlerts; the PushService is built from *_voice, so cleanup resets _push
    // before _voice.
    std::unique_ptr<Voice> _voice;
    std::unique_ptr<PushService> _push;

    // The signed-in layout, as the root shows it, in a window `width` wide.
    void open(int width, const QStringList &permissions = everything, const QJsonObject &fields = {})
    {
        // Sign-in and layout are split so startsOnTheStateTab can set the state's tab between
        // them, before the shell is built.
        _f.signIn(permissions, fields);
        openLayout(width);
    }
    void openLayout(int width)
    {
        // The window is sized first so the shell is built at the width under test.
        _f.window()->resize(width, 800);
        // The layout becomes the root's only page; the shell is not returned by newTabs and is
        // looked up among the window's children below.
        _f.root->replaceAll(newTabs(*_f.state));
        flush();
        _shell = _f.window()->findChild<DeskShell *>();
        QVERIFY(_shell && _shell->isVisible());
    }

    // A static accessor; the last test expects it to be null once the shell is gone, so it is only
    // meaningful while a shell exists.
    Navigator *content() const { return Desk::navigator(); }

    // The class of a page.
    static QString screenOf(QWidget *page)
    {
        // className carries the namespace, so real screens read like "velmora::HomeScreen", a bare
        // page pushed by a test reads "QWidget", and no page gives an empty string.
        return page ? QString::fromLatin1(page->metaObject()->className()) : QString();
    }
    QString shown() const { return screenOf(content()->top()); }

    // The sidebar from top to bottom: headings, "|" for a compact divider, entry ids.
    QStringList outline() const
    {
        // For an owner in a wide window the result starts "home", "GET PAID", "request"; in a
        // compact one the heading is replaced by "|", so "request" stays at index 2.
        QStringList out;
        QLayout *list = _shell->findChild<QWidget *>(QStringLiteral("deskSidebarList"))->layout();
        for (int i = 0; i < list->count(); ++i) {
            // Layout items without a widget, such as spacers, are skipped, and widgets that are
            // neither a heading, a rule nor an entry add nothing.
            QWidget *widget = list->itemAt(i)->widget();
            if (!widget)
                continue;
            // The cast relies on the widget named "deskHeading" being a QLabel.
            if (widget->objectName() == QLatin1String("deskHeading"))
                out << static_cast<QLabel *>(widget)->text();
            else if (widget->objectName() == QLatin1String("deskRule"))
                out << QStringLiteral("|");
            else if (widget->property("entryId").isValid())
                out << widget->property("entryId").toString();
        }
        return out;
    }

    // Returns the first button whose entryId equals id, or null when the member has no such entry,
    // for example "documents" for the cashier row.
    QAbstractButton *line(const QString &id) const
    {
        for (QAbstractButton *button : _shell->findChildren<QAbstractButton *>())
            if (button->property("entryId") == id)
                return button;
        return nullptr;
    }

    // All buttons marked selected are joined with commas, so comparing with one id also proves no
    // second entry is marked, and an empty string means none is.
    QString selected() const
    {
        QStringList ids;
        for (QAbstractButton *button : _shell->findChildren<QAbstractButton *>())
            if (button->property("selected").toBool())
                ids << button->property("entryId").toString();
        return ids.join(QLatin1Char(','));
    }

    void choose(const QString &id)
    {
        QAbstractButton *entry = line(id);
        // The message names the missing id, and the test stops here instead of dereferencing null.
        QVERIFY2(entry, qPrintable(QStringLiteral("no entry ") + id));
        entry->click();
        flush();
    }

    // Looks up descendants of the shell by object name; T defaults to QWidget for checks that need
    // only visibility or size.
    template <typename T = QWidget>
    T *child(const char *name) const
    {
        return _shell->findChild<T *>(QLatin1String(name));
    }

    // The alert service of the app, with its poll off.
    void startAlerts()
    {
        // Only the inbox test calls this; await makes init finish before the test signs in and
        // builds the layout.
        _voice = std::make_unique<Voice>(_f.state->storage, &_f.platform->speech);
        _push = std::make_unique<PushService>(*_f.state, *_voice, &_f.platform->notifications);
        await(_push->init());
    }

private slots:
    // Runs once for the whole class; if the service does not start, every test is skipped as
    // failed.
    void initTestCase() { QVERIFY(_f.startService()); }

    void init()
    {
        _f.setUp();
        // A value set before any sign-in for each test.
        _f.platform->store.values.insert(QStringLiteral("push"), QStringLiteral("0"));
        // Any inbox request during a test gets an empty page with no unread items, so the bell and
        // notification tests open a NotificationsScreen without other server setup.
        _f.reply("GET", "notifications?offset=0", QStringLiteral(R"({"success":true,"items":[],"has_more":false,"unread":0})"));
    }

    void cleanup()
    {
        _f.settle();
        // The layout goes before the alert service and the state.
        if (_f.root)
            _f.root->replaceAll(new QWidget);
        flush();
        // The push service goes before the voice it was built from, and both go before tearDown.
        _push.reset();
        _voice.reset();
        _f.tearDown();
    }

    void sidebarFollowsTheMember_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("documents");

        // Ids and upper-case headings together, in sidebar order, as outline() returns them in a
        // wide window.
        const QStringList owner{"home", "GET PAID", "request", "till", "scan", "links", "shop", "events", "parts",
                                "loyalty", "invoices", "recurring", "michango", "payer", "MONEY", "payments", "spika",
                                "withdraw", "payouts", "refunds", "complaints", "CUSTOMERS & REPORTS", "customers",
                                "reports", "statements", "ask", "SETTINGS", "settings", "paysettings", "documents",
                                "subscription", "team", "HELP", "support", "help"};
        // A manager sees the owner's sidebar without "subscription".
        QStringList manager = owner;
        manager.removeAll(QStringLiteral("subscription"));
        QTest::newRow("owner") << everything << QJsonObject{{"type", "business"}, {"role", "owner"}} << owner
                               << "Documents";
        // With no role or type in the fields the member gets the owner's sidebar.
        QTest::newRow("without role") << everything << QJsonObject{} << owner << "Documents";
        QTest::newRow("manager") << everything << QJsonObject{{"role", "manager"}} << manager << "Documents";
        // A personal account loses the business entries, for example shop, events, payer, payouts,
        // ask, subscription and team, and its documents entry reads "My ID".
        QTest::newRow("personal")
            << everything << QJsonObject{{"type", "personal"}}
            << QStringList{"home", "GET PAID", "request", "till", "scan", "links", "invoices", "recurring", "michango",
                           "MONEY", "payments", "spika", "withdraw", "refunds", "complaints", "CUSTOMERS & REPORTS",
                           "customers", "reports", "statements", "SETTINGS", "settings", "paysettings", "documents",
                           "HELP", "support", "help"}
            << "My ID";
        // A team member: an owner has the subscription entry whatever the permissions.
        QTest::newRow("no permissions") << QStringList{} << QJsonObject{{"role", "cashier"}}
                                        << QStringList{"home", "GET PAID", "scan", "SETTINGS", "settings", "HELP", "help"}
                                        << QString();
        // Dropping only payments.view, withdraw and refunds.view removes the whole MONEY group,
        // heading included, and with it spika, payouts and complaints.
        QStringList noMoney = everything;
        for (const char *key : {"payments.view", "withdraw", "refunds.view"})
            noMoney.removeAll(QLatin1String(key));
        QStringList withoutMoney = owner;
        for (const char *id : {"MONEY", "payments", "spika", "withdraw", "payouts", "refunds", "complaints"})
            withoutMoney.removeAll(QLatin1String(id));
        QTest::newRow("no money permissions") << noMoney << QJsonObject{} << withoutMoney << "Documents";
    }
    // The sidebar is checked at 1280 wide, where headings show, and every member starts on the
    // home entry with HomeScreen shown.
    void sidebarFollowsTheMember()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QJsonObject, fields);
        QFETCH(QStringList, expected);
        QFETCH(QString, documents);
        open(1280, permissions, fields);
        QCOMPARE(outline(), expected);
        // The cashier row has no documents entry, so line() would be null and the check is
        // skipped.
        if (!documents.isEmpty())
            QCOMPARE(line(QStringLiteral("documents"))->text(), documents);
        QCOMPARE(line(QStringLiteral("home"))->text(), QStringLiteral("Dashboard"));
        QCOMPARE(selected(), QStringLiteral("home"));
        QCOMPARE(shown(), QStringLiteral("velmora::HomeScreen"));

        // The permissions change while it is shown: the sidebar follows.
        _f.signIn({}, QJsonObject{{"role", "cashier"}});
        QCOMPARE(outline(), (QStringList{"home", "GET PAID", "scan", "SETTINGS", "settings", "HELP", "help"}));
    }

    // The boundary sits between 1179, still compact, and 1180, wide.
    void widths_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::newRow("1000") << 1000 << true;
        QTest::newRow("1179") << 1179 << true;
        QTest::newRow("1180") << 1180 << false;
        QTest::newRow("1400") << 1400 << false;
    }
    void widths()
    {
        QFETCH(int, width);
        QFETCH(bool, compact);
        open(width);
        QCOMPARE(_shell->width(), width);
        auto *sidebar = child("deskSidebar");
        // Compact means a 76 wide sidebar with dividers, tooltips on entries and no footer; wide
        // means 252 with headings and the visible footer; entry height and text are 42 and
        // "Payments" in both.
        const auto check = [&](bool narrow) {
            QCOMPARE(sidebar->width(), narrow ? 76 : 252);
            const QStringList shape = outline();
            QCOMPARE(shape.contains(QStringLiteral("|")), narrow);
            QCOMPARE(shape.contains(QStringLiteral("GET PAID")), !narrow);
            QCOMPARE(shape.indexOf(QStringLiteral("request")), 2); // a heading or a divider before it
            QAbstractButton *payments = line(QStringLiteral("payments"));
            QCOMPARE(payments->text(), QStringLiteral("Payments"));
            QCOMPARE(payments->toolTip(), narrow ? QStringLiteral("Payments") : QString());
            QCOMPARE(payments->height(), 42);
            auto *footer = child<QLabel>("deskFooter");
            QCOMPARE(footer->isVisible(), !narrow);
            QCOMPARE(footer->text(), QStringLiteral("Velmora 1.2.2 · Windows"));
        };
        check(compact);

        // Across 1180 while shown: the same shell and content, the other sidebar.
        QWidget *page = content()->top();
        // Crosses the boundary the other way from the opening width: a compact shell is widened to
        // 1180, a wide one narrowed to 1179.
        _f.window()->resize(compact ? 1180 : 1179, 800);
        flush();
        // The same shell object and the same top page prove the shell switches its sidebar without
        // being rebuilt or losing the shown screen.
        QCOMPARE(_f.window()->findChild<DeskShell *>(), _shell.data());
        check(!compact);
        QCOMPARE(content()->top(), page);
    }

    // Counts above 99 show as "99+", and 0 hides the badge.
    void badge_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << QString();
        QTest::newRow("5") << 5 << "5";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100") << 100 << "99+";
    }
    void badge()
    {
        QFETCH(int, unread);
        QFETCH(QString, text);
        open(1280);
        // No flush follows, so the badge must update within the setUnread call.
        _f.state->setUnread(unread);
        auto *badge = child<QLabel>("badge");
        // isVisibleTo(_shell) checks the badge's own visibility inside the shell, whatever the
        // window's state.
        QCOMPARE(badge->isVisibleTo(_shell), !text.isEmpty());
        if (!text.isEmpty())
            QCOMPARE(badge->text(), text);
        QCOMPARE(child<QToolButton>("bell")->toolTip(), QStringLiteral("Notifications"));
    }

    // Fields override what sign-in fills, so rows without names still read "Neema"; a last name of
    // one space gives the single initial "N", and blank names give "?" and an empty label.
    void topBar_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("business");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("request");
        // Only the row with every permission shows the request button.
        QTest::newRow("whole record") << everything << QJsonObject{{"merchant_code", "582914"}} << "Duka la Mama Neema"
                                      << "582914" << "NM" << "Neema Mushi" << true;
        QTest::newRow("no code, no last name")
            << QStringList{"payments.view"} << QJsonObject{{"last_name", " "}} << "Duka la Mama Neema" << QString()
            << "N" << "Neema" << false;
        QTest::newRow("no names") << QStringList{} << QJsonObject{{"first_name", ""}, {"last_name", ""}, {"business_name", ""}}
                                  << QString() << QString() << "?" << QString() << false;
    }
    void topBar()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QJsonObject, fields);
        QFETCH(QString, business);
        QFETCH(QString, code);
        QFETCH(QString, initials);
        QFETCH(QString, name);
        QFETCH(bool, request);
        open(1280, permissions, fields);
        QCOMPARE(child<QLabel>("businessName")->text(), business);
        // Plain text keeps a business name from being read as rich text.
        QCOMPARE(child<QLabel>("businessName")->textFormat(), Qt::PlainText);
        QCOMPARE(child<QLabel>("merchantCode")->text(), code);
        QCOMPARE(child<QLabel>("merchantCode")->isVisibleTo(_shell), !code.isEmpty());
        auto *avatar = child<QAbstractButton>("avatar");
        QCOMPARE(avatar->property("initials").toString(), initials);
        QCOMPARE(avatar->text(), name);
        QCOMPARE(child<QPushButton>("request")->isVisibleTo(_shell), request);
        QCOMPARE(child<QAbstractButton>("languageSwitch")->text(), QStringLiteral("Kiswahili"));
    }

    void choosingAnEntryShowsItsScreenAlone()
    {
        open(1280);
        // The spy counts AppState::changed for the rest of the test; choosing entries must leave
        // it at zero.
        QSignalSpy changes(_f.state.get(), &AppState::changed);
        choose(QStringLiteral("withdraw"));
        QCOMPARE(shown(), QStringLiteral("velmora::WithdrawScreen"));
        // Depth 1 means the chosen screen replaces the content stack instead of being pushed on
        // it.
        QCOMPARE(content()->depth(), 1);
        QCOMPARE(selected(), QStringLiteral("withdraw"));
        QCOMPARE(_f.state->tab, QStringLiteral("withdraw"));
        QCOMPARE(changes.size(), 0); // the tab is set without a notification

        // The top bar's request button chooses the request entry.
        child<QPushButton>("request")->click();
        flush();
        QCOMPARE(shown(), QStringLiteral("velmora::RequestScreen"));
        QCOMPARE(selected(), QStringLiteral("request"));
        QCOMPARE(_f.state->tab, QStringLiteral("request"));
        QCOMPARE(changes.size(), 0);
        // The root still holds only the layout, so the request button did not open a page over the
        // shell.
        QCOMPARE(_f.root->depth(), 1);
    }

    void choosingTheShownEntryAgainRebuildsIt()
    {
        open(1280);
        choose(QStringLiteral("payments"));
        QPointer<QWidget> payments = content()->top();
        content()->push(new QWidget);
        QCOMPARE(content()->depth(), 2);

        // Clicking the shown entry with a detail pushed cuts the stack back to one page and builds
        // a new PaymentsScreen.
        choose(QStringLiteral("payments"));
        QCOMPARE(content()->depth(), 1);
        QCOMPARE(shown(), QStringLiteral("velmora::PaymentsScreen"));
        QVERIFY(content()->top() != payments.data());
        // The QPointer is null because flush ran the deferred delete of the old screen.
        QVERIFY(!payments); // released
        QCOMPARE(selected(), QStringLiteral("payments"));
    }

    // goTab switches only to another sidebar entry; for the shown entry, an unknown id, the till
    // or a site entry the pushed detail stays at depth 2, unlike clicking the shown entry, which
    // rebuilds it.
    void goTab_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<int>("depthAfter");
        QTest::addColumn<QString>("selectedAfter");
        QTest::newRow("another entry") << "withdraw" << "velmora::WithdrawScreen" << 1 << "withdraw";
        QTest::newRow("the shown entry") << "payments" << "QWidget" << 2 << "payments";
        QTest::newRow("an id not in the sidebar") << "ghost" << "QWidget" << 2 << "payments";
        QTest::newRow("the till") << "till" << "QWidget" << 2 << "payments";
        QTest::newRow("a site entry") << "help" << "QWidget" << 2 << "payments";
    }
    void goTab()
    {
        QFETCH(QString, id);
        QFETCH(QString, shownAfter);
        QFETCH(int, depthAfter);
        QFETCH(QString, selectedAfter);
        open(1280);
        choose(QStringLiteral("payments"));
        content()->push(new QWidget); // a detail the screen pushed, "QWidget"
        _f.state->goTab(id);
        flush();
        QCOMPARE(shown(), shownAfter);
        QCOMPARE(content()->depth(), depthAfter);
        QCOMPARE(selected(), selectedAfter);
        QCOMPARE(_f.root->depth(), 1);
        // Even "help" opens no browser when reached through goTab.
        QVERIFY(_f.platform->urls.opened.isEmpty());
    }

    // The state's tab is set before the layout is built; a tab the member lacks, an unknown id or
    // a site entry falls back to home.
    void startsOnTheStateTab_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("tab");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("screen");
        QTest::newRow("an entry") << everything << "invoices" << "invoices" << "velmora::InvoicesScreen";
        QTest::newRow("an entry far down") << everything << "support" << "support" << "velmora::SupportScreen";
        QTest::newRow("an entry the member lacks") << QStringList{} << "invoices" << "home" << "velmora::HomeScreen";
        QTest::newRow("an unknown id") << everything << "ghost" << "home" << "velmora::HomeScreen";
        QTest::newRow("a site entry") << everything << "help" << "home" << "velmora::HomeScreen";
    }
    void startsOnTheStateTab()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QString, tab);
        QFETCH(QString, entry);
        QFETCH(QString, screen);
        _f.signIn(permissions);
        _f.state->tab = tab;
        openLayout(1280);
        QCOMPARE(selected(), entry);
        QCOMPARE(shown(), screen);
        QCOMPARE(content()->depth(), 1);
        // QTRY because scrolling the chosen line into view may happen after the first layout pass;
        // "support" sits near the bottom of the list.
        QTRY_VERIFY(!line(entry)->visibleRegion().isEmpty()); // scrolled into sight
    }

    // The till is pushed on the root, not the content navigator, so it covers the shell and the
    // whole window.
    void theTillCoversTheWholeWindow()
    {
        open(1280);
        choose(QStringLiteral("payments"));
        QWidget *page = content()->top();
        const int version = _f.state->version;

        choose(QStringLiteral("till"));
        QCOMPARE(_f.root->depth(), 2);
        QWidget *till = _f.root->top();
        QCOMPARE(till->objectName(), QStringLiteral("tillScreen"));
        QTRY_VERIFY(!_shell->isVisible()); // once the page has slid in
        QCOMPARE(till->geometry(), _f.window()->rect());
        QCOMPARE(till->findChild<QLabel *>(QStringLiteral("tillTitle"))->text(), QStringLiteral("Till mode"));
        // Opening the till changes neither the tab nor the state's version.
        QCOMPARE(_f.state->tab, QStringLiteral("payments"));
        QCOMPARE(_f.state->version, version);

        till->findChild<QToolButton *>(QStringLiteral("tillClose"))->click();
        // Closing the till raises the version by exactly one and brings back the very page that
        // was shown, at depth 1, with payments still selected.
        QTRY_COMPARE(_f.state->version, version + 1);
        QCOMPARE(_f.root->depth(), 1);
        QVERIFY(_shell->isVisible());
        QCOMPARE(content()->top(), page);
        QCOMPARE(content()->depth(), 1);
        QCOMPARE(selected(), QStringLiteral("payments"));
        QCOMPARE(_f.state->tab, QStringLiteral("payments"));
    }

    void siteEntriesOpenTheBrowser_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("path");
        // The path depends on the account type: help goes to merchant/help for a business and
        // personal/help for a personal account.
        QTest::newRow("help, business") << "help" << "business" << "merchant/help?lang=en";
        QTest::newRow("help, personal") << "help" << "personal" << "personal/help?lang=en";
        QTest::newRow("payer accounts") << "payer" << "business" << "merchant/payer-accounts?lang=en";
    }
    void siteEntriesOpenTheBrowser()
    {
        QFETCH(QString, id);
        QFETCH(QString, type);
        QFETCH(QString, path);
        open(1280, everything, QJsonObject{{"type", type}});
        choose(QStringLiteral("invoices"));
        QWidget *page = content()->top();
        choose(id);
        // The opened entry is "external " followed by the service's base URL and the path; QTRY
        // because the URL may be opened later.
        QTRY_COMPARE(_f.platform->urls.opened,
                     QStringList{QStringLiteral("external ") + QString::fromStdString(_f.service.baseUrl()) + path});
        // The content, selection and tab stay on invoices after opening the site.
        QCOMPARE(content()->top(), page);
        QCOMPARE(selected(), QStringLiteral("invoices"));
        QCOMPARE(_f.state->tab, QStringLiteral("invoices"));
        QCOMPARE(_f.root->depth(), 1);
    }

    // The bell and the avatar push their screen onto the content navigator, so the sidebar and top
    // bar stay and the chosen entry keeps its mark.
    void bellAndAvatarOpenAboveTheContent_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("screen");
        QTest::newRow("bell") << "bell" << "velmora::NotificationsScreen";
        QTest::newRow("avatar") << "avatar" << "velmora::ProfileScreen";
    }
    void bellAndAvatarOpenAboveTheContent()
    {
        QFETCH(QString, button);
        QFETCH(QString, screen);
        open(1280);
        choose(QStringLiteral("reports"));
        QWidget *page = content()->top();
        child<QAbstractButton>(button.toLatin1().constData())->click();
        flush();
        QCOMPARE(shown(), screen);
        QCOMPARE(content()->depth(), 2);
        QCOMPARE(_f.root->depth(), 1);
        QVERIFY(child("deskSidebar")->isVisible() && child("deskTopBar")->isVisible());
        QCOMPARE(selected(), QStringLiteral("reports"));
        _f.settle();

        // Popping the pushed screen returns to the very reports page shown before.
        content()->pop();
        flush();
        QCOMPARE(content()->top(), page);
    }

    void followsTheLanguage()
    {
        open(1280, everything, QJsonObject{{"type", "personal"}});
        _f.switchLanguage(QStringLiteral("sw"));
        // The first two items show the heading translated after the switch.
        QCOMPARE(outline().mid(0, 2), (QStringList{"home", "POKEA MALIPO"}));
        QCOMPARE(line(QStringLiteral("home"))->text(), QStringLiteral("Dashibodi"));
        QCOMPARE(line(QStringLiteral("documents"))->text(), QStringLiteral("Kitambulisho Changu"));
        QCOMPARE(child<QPushButton>("request")->text(), QStringLiteral("Omba malipo"));
        QCOMPARE(child<QToolButton>("bell")->toolTip(), QStringLiteral("Taarifa"));
        QCOMPARE(child<QAbstractButton>("languageSwitch")->text(), QStringLiteral("English"));
        QCOMPARE(shown(), QStringLiteral("velmora::HomeScreen"));

        // The shell's switch changes it back.
        child<QAbstractButton>("languageSwitch")->click();
        // QTRY because the language change is waited for.
        QTRY_COMPARE(_f.state->api.lang, QStringLiteral("en"));
        QCOMPARE(line(QStringLiteral("home"))->text(), QStringLiteral("Dashboard"));
    }

    // Both routes must push the inbox into the shell's content navigator when the window is
    // maximised.
    void theInboxOpensInTheShellOfAMaximisedWindow_data()
    {
        QTest::addColumn<bool>("notification");
        QTest::newRow("desktop notification") << true;
        QTest::newRow("bell") << false;
    }
    void theInboxOpensInTheShellOfAMaximisedWindow()
    {
        QFETCH(bool, notification);
        startAlerts();
        _f.signIn(everything);
        _f.window()->showMaximized();
        // Maximising may finish later, so the layout is built only once the window is at least
        // 1000 wide and the desk is wide.
        QTRY_VERIFY(_f.window()->width() >= 1000);
        _f.root->replaceAll(newTabs(*_f.state));
        QTRY_VERIFY(_f.window()->findChild<DeskShell *>());
        _shell = _f.window()->findChild<DeskShell *>();
        QVERIFY(Desk::wide);
        // The navigator belongs to this shell, so pushes land inside it.
        QCOMPARE(content()->parentWidget(), _shell.data());
        choose(QStringLiteral("payments"));

        if (notification) {
            // The note is awaited before its click is sent with no action.
            await(_push->desktopNote(QStringLiteral("Velmora"), QStringLiteral("Malipo yamepokelewa")));
            _f.platform->notifications.click(std::nullopt);
        } else {
            child<QAbstractButton>("bell")->click();
        }
        flush();
        QVERIFY(qobject_cast<NotificationsScreen *>(content()->top()));
        QTRY_VERIFY(content()->top()->isVisible());
        QCOMPARE(content()->depth(), 2);
        QCOMPARE(_f.root->depth(), 1);
        QCOMPARE(selected(), QStringLiteral("payments"));

        // Narrowed below 1000 the shell goes, and its content navigator with it.
        _f.window()->showNormal();
        _f.window()->resize(999, 800);
        flush();
        // Below 1000 the shell is deleted, which nulls the QPointer, and Desk::navigator() returns
        // null with it.
        QTRY_VERIFY(!_shell);
        QVERIFY(!Desk::navigator());
    }
};

// The class is declared in this file, so its moc output is included below it.
QTEST_MAIN(TestDeskShell)
#include "tst_desk_shell.moc"
