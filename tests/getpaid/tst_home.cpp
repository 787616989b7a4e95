// The dashboard against the local service: the notices in their order, the
// announcements and their buttons, dismissing, the balance card, the
// figures, the latest payments narrow and wide, the greeting, and the load:
// reloads on a language change, none on the unread count alone, the
// figures a write moves loaded again when it ends, a lost sign-in, a reply of the wrong shape, closing during the request.

#include "core/writes.h"
#include "getpaid/home_parts.h"
#include "getpaid/home_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/notice.h"
#include "ui/common/payment_row.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QApplication>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Paths of the dashboard load and of dismissing an announcement, as the fixture's local service
// records them.
const std::string homePath = "home";
const std::string dismissPath = "home/dismiss";

// Builds a successful reply's compact JSON text. "success" is inserted after the fields, so it
// always ends up true, even if the fields carry their own.
QString reply(const QJsonObject &fields = {})
{
    QJsonObject body = fields;
    body.insert(QStringLiteral("success"), true);
    return QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A completed payment of 5000 as the latest-payments list carries it. The name becomes the row's
// title, which recentPayments checks.
QJsonObject payment(const QString &id, const QString &name)
{
    return {{"id", id},           {"status", "completed"},  {"amount", 5000},
            {"customer_name", name}, {"created_at", "2026-03-04T09:05:00+03:00"}};
}

// An announcement whose title and message derive from its id. Empty button text or URL leaves the
// notice without an action button, as announcementButtons expects.
QJsonObject announcement(const QString &id, const QString &style = QStringLiteral("info"),
                         const QString &text = {}, const QString &url = {})
{
    return {{"id", id}, {"style", style}, {"title", "Title " + id}, {"message", "Body " + id},
            {"button_text", text}, {"button_url", url}};
}

} // namespace

// TestHome registers replies with the fixture's service, pushes a HomeScreen, and inspects its
// widget tree by object name and the requests the service received. _screen is a QPointer so tests
// can see when the screen has been destroyed.
class TestHome : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<HomeScreen> _screen;

    // The home reply must be registered before the screen is opened, because the screen requests
    // "home" as it opens.
    void open(const QJsonObject &fields = {})
    {
        _f.reply("GET", homePath, reply(fields));
        _screen = _f.open(new HomeScreen);
    }
    // Waits until the page has been built again from the event loop.
    void rebuilt() { QTest::qWait(1); }
    // Counts the GET "home" requests received so far; each reload shows up as one more.
    int loads() const { return int(_f.sent("GET", homePath).size()); }
    // Lists notices in child order. Announcements are named by their "announcement" property
    // (their id), the rest by object name, so a single list checks the order of both kinds.
    QStringList shownNotices() const
    {
        QStringList out;
        for (Notice *notice : _screen->findChildren<Notice *>())
            out << (notice->objectName() == QLatin1String("announcement")
                        ? notice->property("announcement").toString()
                        : notice->objectName());
        return out;
    }
    // Returns null when no notice carries that id; callers check this with QVERIFY.
    Notice *announcementNotice(const QString &id) const
    {
        for (Notice *notice : _screen->findChildren<Notice *>())
            if (notice->property("announcement").toString() == id)
                return notice;
        return nullptr;
    }
    QString text(const char *name) const
    {
        auto *label = _screen->findChild<QLabel *>(QLatin1String(name));
        return label ? label->text() : QStringLiteral("<none>");
    }
    QString title() const { return text("appBarTitle"); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    // Every test starts in the narrow layout, signed in with "payments.view". Tests that need
    // another layout or permission set call tearDown and setUp again.
    void init()
    {
        _f.setUp();
        _f.signIn({"payments.view"});
    }
    void cleanup() { _f.tearDown(); }

    // Expected order: two-step, password and ID asks, then the document notices, then
    // announcements. needs_id hides the pending notice. Document notices need "can.documents";
    // "verified" shows none, while a refused or missing status shows notice_docs. Flags count only
    // when they are JSON true, so 1 or "true" show nothing.
    void notices_data()
    {
        QTest::addColumn<QJsonObject>("user"); // the member as "home" sends it
        QTest::addColumn<QStringList>("shown");
        const QJsonObject documents{{"documents", true}};
        QTest::newRow("all three asks") << QJsonObject{{"two_factor_setup_needed", true}, {"must_change_password", true},
                                                       {"needs_id", true}, {"can", documents}}
                                        << QStringList{"notice_2fa", "notice_password", "notice_id"};
        QTest::newRow("needs_id with pending")
            << QJsonObject{{"needs_id", true}, {"kyc_status", "pending"}, {"can", documents}} << QStringList{"notice_id"};
        QTest::newRow("pending") << QJsonObject{{"kyc_status", "pending"}, {"kyc_label", "Checking"}, {"can", documents}}
                                 << QStringList{"notice_docs_pending"};
        QTest::newRow("verified") << QJsonObject{{"kyc_status", "verified"}, {"can", documents}} << QStringList{};
        QTest::newRow("refused") << QJsonObject{{"kyc_status", "refused"}, {"can", documents}}
                                 << QStringList{"notice_docs"};
        QTest::newRow("no kyc_status") << QJsonObject{{"can", documents}} << QStringList{"notice_docs"};
        QTest::newRow("pending without documents")
            << QJsonObject{{"kyc_status", "pending"}, {"can", QJsonObject{}}} << QStringList{};
        QTest::newRow("no kyc_status without documents") << QJsonObject{{"can", QJsonObject{}}} << QStringList{};
        QTest::newRow("flags that are not true")
            << QJsonObject{{"two_factor_setup_needed", 1}, {"must_change_password", "true"}, {"needs_id", 1},
                           {"kyc_status", "verified"}}
            << QStringList{};
    }
    void notices()
    {
        QFETCH(QJsonObject, user);
        QFETCH(QStringList, shown);
        // One announcement is always added, to check that it follows every ask.
        open({{"user", user}, {"announcements", QJsonArray{announcement("a1")}}});
        QCOMPARE(shownNotices(), shown + QStringList{"a1"});
        // The state's member record becomes the reply's "user" object as sent.
        QCOMPARE(_f.state->user, user); // the reply's record replaced the member's
        // The pending notice's first label shows the service's kyc_label text.
        if (shown == QStringList{"notice_docs_pending"})
            QCOMPARE(_screen->findChild<Notice *>("notice_docs_pending")->findChildren<QLabel *>().first()->text(),
                     QStringLiteral("Checking"));
    }

    // The asks that open a screen load the dashboard again once it is closed.
    void noticeActions_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QString>("pushed"); // the screen's class; "" for a site page
        QTest::newRow("two-step") << "two_factor_setup_needed" << "notice_2fa" << "velmora::TwoStepScreen";
        QTest::newRow("ID") << "needs_id" << "notice_id" << "velmora::DocumentsScreen";
        QTest::newRow("documents") << "" << "notice_docs" << "velmora::DocumentsScreen";
        QTest::newRow("password") << "must_change_password" << "notice_password" << "";
    }
    void noticeActions()
    {
        QFETCH(QString, flag);
        QFETCH(QString, notice);
        QFETCH(QString, pushed);
        // "can.documents" is granted in every row. The "documents" row sets no flag and relies on
        // the missing kyc_status to show notice_docs.
        QJsonObject user{{"can", QJsonObject{{"documents", true}}}};
        if (!flag.isEmpty())
            user.insert(flag, true);
        // The two-step screen requests "twofactor" once pushed, so it needs a reply.
        _f.reply("GET", "twofactor", reply({{"active", false}}));
        open({{"user", user}});
        _screen->findChild<Notice *>(notice)->actionButton()->click();
        // The password ask opens a site page in the member's language rather than pushing a
        // screen, and loads nothing again.
        if (pushed.isEmpty()) {
            QTRY_COMPARE(_f.platform->urls.opened.size(), 1);
            QVERIFY(_f.platform->urls.opened.first().contains(QStringLiteral("merchant/profile?lang=en")));
            return;
        }
        QWidget *top = _f.navigator()->top();
        QCOMPARE(QString::fromLatin1(top->metaObject()->className()), pushed);
        // While the pushed screen is open the dashboard has not loaded again; closing it triggers
        // the second load.
        QCOMPARE(loads(), 1);
        _f.closeTop();
        QTRY_COMPARE(loads(), 2);
    }

    // A button appears only when both label and URL are given. Only the web page reaches the
    // system, recorded with an "external" prefix. The file and custom-scheme links keep their
    // button but open nothing.
    void announcementButtons_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("button");
        QTest::addColumn<QString>("opened"); // what the system was asked to open
        QTest::newRow("label and page") << "Read" << "https://velmora.example/news" << true
                                        << "external https://velmora.example/news";
        QTest::newRow("label only") << "Read" << "" << false << "";
        QTest::newRow("page only") << "" << "https://velmora.example/news" << false << "";
        QTest::newRow("a file link") << "Open" << "file:///etc/passwd" << true << "";
        QTest::newRow("a custom scheme") << "Open" << "velmora-admin://reset" << true << "";
    }
    void announcementButtons()
    {
        QFETCH(QString, label);
        QFETCH(QString, url);
        QFETCH(bool, button);
        QFETCH(QString, opened);
        open({{"announcements", QJsonArray{announcement("a1", "warning", label, url)}}});
        Notice *notice = announcementNotice(QStringLiteral("a1"));
        QVERIFY(notice);
        // Every announcement can be closed, whatever its button fields.
        QVERIFY(notice->closeButton());
        QCOMPARE(notice->actionButton() != nullptr, button);
        if (!button)
            return;
        QCOMPARE(notice->actionButton()->text(), label);
        notice->actionButton()->click();
        // The short wait lets any open that goes through the event loop arrive before asserting
        // what was opened.
        QTest::qWait(20);
        QCOMPARE(_f.platform->urls.opened, opened.isEmpty() ? QStringList{} : QStringList{opened});
    }

    // An unknown style falls back to the info colour.
    void announcementLooks_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QColor>("color");
        QTest::newRow("info") << "info" << QColor::fromRgb(0xFF15608F);
        QTest::newRow("success") << "success" << QColor::fromRgb(0xFF14663B);
        QTest::newRow("warning") << "warning" << QColor::fromRgb(0xFF7A5B00);
        QTest::newRow("important") << "important" << QColor::fromRgb(0xFF9B1C1C);
        QTest::newRow("unknown") << "shouting" << QColor::fromRgb(0xFF15608F);
    }
    void announcementLooks()
    {
        QFETCH(QString, style);
        QFETCH(QColor, color);
        open({{"announcements", QJsonArray{announcement("a1", style)}}});
        Notice *shown = announcementNotice(QStringLiteral("a1"));
        QVERIFY(shown);
        // The colour is compared through a Notice built with the expected colour, so the check
        // does not depend on how a notice derives its foreground.
        Notice expected(QStringLiteral("info"), QString(), QString(), color);
        QCOMPARE(shown->foreground(), expected.foreground());
    }

    // Closed at once, kept closed while the screen lives, even with the service down.
    void dismissWhileTheServiceIsDown()
    {
        // drop makes every dismiss request fail.
        _f.reply("POST", dismissPath, local::Reply::drop());
        open({{"announcements", QJsonArray{announcement("a1"), announcement("a2")}}});
        announcementNotice(QStringLiteral("a1"))->closeButton()->click();
        // The notice disappears before the failing request ends.
        QTRY_COMPARE(shownNotices(), QStringList{"a2"});
        QTRY_COMPARE(int(_f.sent("POST", dismissPath).size()), 1);
        // The dismiss body is exactly {"id": the announcement's id}.
        QCOMPARE(QJsonDocument::fromJson(QByteArray::fromStdString(_f.sent("POST", dismissPath).front().body)).object(),
                 QJsonObject({{"id", "a1"}}));
        _f.settle();
        // The reload returns a1 again, but the screen must keep it hidden for its lifetime, and
        // the failed dismiss must raise no toast.
        _f.state->dataChanged(); // the service still lists it
        QTRY_COMPARE(loads(), 2);
        _f.settle();
        rebuilt();
        QCOMPARE(shownNotices(), QStringList{"a2"});
        QVERIFY(_f.toasts().isEmpty());
    }

    // The available line always shows, and the on-hold line only when non-zero. The release date
    // needs both an on-hold amount and a date. Amounts carry thousands separators, and an empty
    // balance reads as TSh 0.
    void balance_data()
    {
        QTest::addColumn<QJsonObject>("balance");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("release");
        const QString at = QStringLiteral("2026-03-05T09:00:00"); // local time
        QTest::newRow("on hold with a date")
            << QJsonObject{{"current", 1500}, {"available", 1000}, {"on_hold", 500}, {"next_release", at}} << "TSh 1,500"
            << QStringList{"TSh 1,000", "TSh 500"} << "Released 5 Mar, 09:00";
        QTest::newRow("nothing on hold, a date")
            << QJsonObject{{"current", 1000}, {"available", 1000}, {"on_hold", 0}, {"next_release", at}} << "TSh 1,000"
            << QStringList{"TSh 1,000"} << "<none>";
        QTest::newRow("on hold without a date")
            << QJsonObject{{"current", 1500}, {"available", 1000}, {"on_hold", 500}} << "TSh 1,500"
            << QStringList{"TSh 1,000", "TSh 500"} << "<none>";
        QTest::newRow("empty") << QJsonObject{} << "TSh 0" << QStringList{"TSh 0"} << "<none>";
    }
    void balance()
    {
        QFETCH(QJsonObject, balance);
        QFETCH(QString, current);
        QFETCH(QStringList, lines);
        QFETCH(QString, release);
        open({{"balance", balance}});
        QCOMPARE(text("balanceCurrent"), current);
        QStringList shown;
        for (home::BalanceLine *line : _screen->findChildren<home::BalanceLine *>())
            shown << line->valueLabel()->text();
        QCOMPARE(shown, lines);
        QCOMPARE(text("nextRelease"), release);
    }

    // Count lines appear only when both "today" and "month" are present. A missing count reads as
    // 0, and 12.9 shows as 12.
    void figures_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QStringList>("counts"); // today's and this month's count lines; none without a row
        QTest::newRow("1 and 0") << QJsonObject{{"today", QJsonObject{{"amount", 5000}, {"count", 1}}},
                                                {"month", QJsonObject{{"amount", 0}, {"count", 0}}}}
                                 << QStringList{"1 payment", "0 payments"};
        QTest::newRow("absent counts") << QJsonObject{{"today", QJsonObject{}}, {"month", QJsonObject{{"count", 12.9}}}}
                                       << QStringList{"0 payments", "12 payments"};
        QTest::newRow("today alone") << QJsonObject{{"today", QJsonObject{{"count", 1}}}} << QStringList{};
        QTest::newRow("month alone") << QJsonObject{{"month", QJsonObject{{"count", 1}}}} << QStringList{};
    }
    void figures()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QStringList, counts);
        // Runs in both layouts. The layout is fixed at setUp, so the wide pass starts a fresh
        // fixture, signed in with no permissions.
        for (const ScreenFixture::Layout layout : {ScreenFixture::Layout::narrow, ScreenFixture::Layout::wide}) {
            if (layout == ScreenFixture::Layout::wide) {
                _f.tearDown();
                _f.setUp(layout);
                _f.signIn({});
            }
            open(fields);
            QStringList shown;
            for (home::Stat *stat : _screen->findChildren<home::Stat *>())
                shown << stat->findChild<QLabel *>("statCount")->text();
            QCOMPARE(shown, counts);
        }
    }

    // -1 means no section at all. Narrow hides it when "recent" is missing, while wide always
    // shows it, with the empty message when there are no rows.
    void recentPayments_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QJsonValue>("recent");
        QTest::addColumn<int>("rows"); // -1: no section at all
        QTest::newRow("narrow, absent") << false << QJsonValue() << -1;
        QTest::newRow("narrow, empty") << false << QJsonValue(QJsonArray{}) << 0;
        QTest::newRow("narrow, two") << false << QJsonValue(QJsonArray{payment("p1", "Juma"), payment("p2", "Amina")})
                                     << 2;
        QTest::newRow("wide, absent") << true << QJsonValue() << 0;
        QTest::newRow("wide, empty") << true << QJsonValue(QJsonArray{}) << 0;
        QTest::newRow("wide, two") << true << QJsonValue(QJsonArray{payment("p1", "Juma"), payment("p2", "Amina")}) << 2;
    }
    void recentPayments()
    {
        QFETCH(bool, wide);
        QFETCH(QJsonValue, recent);
        QFETCH(int, rows);
        if (wide) {
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
            _f.signIn({"payments.view"});
        }
        QJsonObject fields;
        // An undefined value leaves the key out, so "absent" differs from an empty list.
        if (!recent.isUndefined())
            fields.insert(QStringLiteral("recent"), recent);
        open(fields);
        const QList<PaymentRow *> shown = _screen->findChildren<PaymentRow *>();
        QCOMPARE(int(shown.size()), qMax(0, rows));
        QCOMPARE(text("noPayments"), rows == 0 ? QStringLiteral("No payments yet. They will show here as they arrive.")
                                               : QStringLiteral("<none>"));
        // The "All payments" button is present exactly when the section is.
        QCOMPARE(_screen->findChild<QPushButton *>("allPayments") != nullptr, rows >= 0);
        if (rows <= 0)
            return;
        QCOMPARE(shown.at(0)->titleLabel()->text(), QStringLiteral("Juma"));
        // Clicking a row should request that payment's details by its id.
        _f.reply("GET", "payments/view?id=p2", reply({{"payment", payment("p2", "Amina")}}));
        QTest::mouseClick(shown.at(1), Qt::LeftButton);
        QTRY_COMPARE(int(_f.sent("GET", "payments/view?id=p2").size()), 1);
    }

    // Wide, "All payments" follows "payments.view"; narrow it is always there.
    void allPaymentsButton_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("permitted");
        QTest::addColumn<bool>("shown");
        QTest::newRow("narrow without the permission") << false << false << true;
        QTest::newRow("wide without the permission") << true << false << false;
        QTest::newRow("wide with it") << true << true << true;
    }
    // Rebuilds the fixture in the chosen layout with or without "payments.view"; clicking the
    // button switches the state's tab to "payments".
    void allPaymentsButton()
    {
        QFETCH(bool, wide);
        QFETCH(bool, permitted);
        QFETCH(bool, shown);
        _f.tearDown();
        _f.setUp(wide ? ScreenFixture::Layout::wide : ScreenFixture::Layout::narrow);
        _f.signIn(permitted ? QStringList{"payments.view"} : QStringList{});
        open({{"recent", QJsonArray{}}});
        auto *button = _screen->findChild<QPushButton *>("allPayments");
        QCOMPARE(button != nullptr, shown);
        if (!button)
            return;
        button->click();
        QCOMPARE(_f.state->tab, QStringLiteral("payments"));
    }

    // The first name is trimmed. The subtitle joins business name and merchant code with " · "
    // even when both are empty, and the wide layout hides it.
    void greeting_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QJsonObject>("user");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle"); // "<hidden>" when not shown
        QTest::newRow("narrow") << false << QJsonObject{{"first_name", " Neema "}, {"business_name", "Duka"},
                                                        {"merchant_code", "582914"}}
                                << "Hello, Neema" << "Duka · 582914";
        QTest::newRow("no names") << false << QJsonObject{} << "Hello, " << " · ";
        QTest::newRow("wide") << true << QJsonObject{{"first_name", "Neema"}, {"business_name", "Duka"}}
                              << "Hello, Neema" << "<hidden>";
    }
    void greeting()
    {
        QFETCH(bool, wide);
        QFETCH(QJsonObject, user);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        if (wide) {
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
            _f.signIn({});
        }
        open({{"user", user}});
        QCOMPARE(this->title(), title);
        auto *shownSubtitle = _screen->findChild<QLabel *>("homeSubtitle");
        QCOMPARE(shownSubtitle->isVisibleTo(_screen) ? shownSubtitle->text() : QStringLiteral("<hidden>"), subtitle);
        // Plain text keeps service-supplied names from being read as markup.
        QCOMPARE(shownSubtitle->textFormat(), Qt::PlainText);
    }

    // Each switch of the language loads again, in the new language.
    void languageChangeReloads()
    {
        // The signed-in member's first name is Neema, so each load's title follows the current
        // language; each reload carries the language in the X-Velmora-Lang header.
        open();
        _f.switchLanguage(QStringLiteral("sw"));
        QTRY_COMPARE(loads(), 2);
        QCOMPARE(_f.sent("GET", homePath).back().header("X-Velmora-Lang"), std::optional<std::string>("sw"));
        QTRY_COMPARE(title(), QStringLiteral("Habari, Neema"));
        _f.switchLanguage(QStringLiteral("en"));
        QTRY_COMPARE(loads(), 3);
        QTRY_COMPARE(title(), QStringLiteral("Hello, Neema"));
    }

    // The unread count of a load reaches the state; a change of it alone, or
    // a replaced member record, loads nothing; the data-change counter does.
    void whatReloads()
    {
        // Counts AppState::changed to show that replacing the member from a load emits nothing.
        QSignalSpy changes(_f.state.get(), &AppState::changed);
        open({{"unread", 0}, {"user", QJsonObject{{"first_name", "Rehema"}}}});
        QCOMPARE(changes.size(), 0); // the record was replaced quietly
        QTRY_COMPARE(title(), QStringLiteral("Hello, Rehema"));
        _f.state->setUnread(4);
        _f.settle();
        QCOMPARE(loads(), 1);
        // The next load's unread of 7.8 should reach the state as 7.
        _f.reply("GET", homePath, reply({{"unread", 7.8}}));
        _f.state->dataChanged();
        QTRY_COMPARE(_f.state->unread, 7);
        QCOMPARE(loads(), 2);
    }

    // A withdrawal or a refund, done or ended without an answer, loads the
    // figures again and is free (or checked) only once they show what
    // Velmora has: a load of them that fails keeps it held. Other writes
    // load nothing of the dashboard.
    void aWriteLoadsTheFiguresItMoves_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("record");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("moves");
        QTest::newRow("withdrawal without an answer") << "withdraw/request" << "" << false << true;
        QTest::newRow("refund done") << "refunds/request" << "p1" << true << true;
        QTest::newRow("payout schedule") << "payout/schedule" << "" << false << false;
        QTest::newRow("invoice payment") << "invoices/record" << "i9" << false << false;
    }
    // Four failed home loads (retried on a 30 ms back-off) precede the answer. The write must stay
    // held through them and be freed only once the new balance shows. Writes that move no figures
    // must not reload the dashboard.
    void aWriteLoadsTheFiguresItMoves()
    {
        QFETCH(QString, path);
        QFETCH(QString, record);
        QFETCH(bool, answered);
        QFETCH(bool, moves);
        const auto balance = [](int current) {
            return QJsonObject{{"balance", QJsonObject{{"current", current}, {"available", current}, {"on_hold", 0}}}};
        };
        open(balance(432500));
        QTRY_COMPARE(text("balanceCurrent"), QStringLiteral("TSh 432,500"));
        Writes *writes = Writes::instance();
        writes->backOff = {30ms};
        _f.reply("POST", path.toStdString(),
                 answered ? local::Reply::json(R"({"success":true})") : local::Reply::unanswered());
        // The check request for this write's route gets an empty success, so an unanswered write
        // can still be resolved.
        _f.reply("GET", Writes::routeOf(path).check.toStdString(), reply());
        // The dashboard's load fails (each request sent again), then answers.
        _f.replies("GET", homePath,
                   {local::Reply::unanswered(), local::Reply::unanswered(), local::Reply::unanswered(),
                    local::Reply::unanswered(), local::Reply::json(reply(balance(423500)).toStdString())});
        QSignalSpy checked(writes, &Writes::checked);

        // A write is identified by its path and record; the phase is polled by this key until it
        // returns to none.
        const QString key = Writes::key(path, record);
        AppState *state = _f.state.get();
        writes->send(key, path, [state, path](const WritePass &pass) { return state->api.post(pass, path); });
        QTRY_COMPARE(writes->phase(key), Writes::Phase::none);
        if (!moves) {
            _f.settle();
            QCOMPARE(loads(), 1);
            QCOMPARE(text("balanceCurrent"), QStringLiteral("TSh 432,500"));
            return;
        }
        // Free only with the new balance shown, after a try that could not reach it.
        QCOMPARE(text("balanceCurrent"), QStringLiteral("TSh 423,500"));
        QVERIFY(!checked.isEmpty());
        QCOMPARE(checked.first().at(1).toBool(), false);
    }

    // Built again at a change of the state, the page keeps the place it was scrolled to.
    void aRebuildKeepsThePlace()
    {
        QJsonArray recent;
        for (int i = 0; i < 30; ++i)
            recent.append(payment(QStringLiteral("p%1").arg(i), QStringLiteral("Payer %1").arg(i)));
        open({{"recent", recent}});
        // The list must scroll past 300 for the saved position to be meaningful.
        auto *bar = ScreenFixture::child<QScrollArea>(_screen, "homeList")->verticalScrollBar();
        QTRY_VERIFY2(bar->maximum() > 300, qPrintable(QString::number(bar->maximum())));
        bar->setValue(300);
        const QPointer<PaymentRow> before = _screen->findChild<PaymentRow *>();
        _f.state->dataChanged();
        QTRY_COMPARE(loads(), 2);
        QTRY_VERIFY(before.isNull()); // built again
        // Gives a restore through the event loop time to happen before comparing the position.
        QTest::qWait(50);
        QCOMPARE(bar->value(), 300);
    }

    // A reload (a new payment, about every 40 s) makes the page again: the
    // keyboard stays on the same row, in the same window and in the same place.
    void aReloadKeepsTheKeyboard()
    {
        QJsonArray recent;
        for (int i = 0; i < 8; ++i)
            recent.append(payment(QStringLiteral("p%1").arg(i), QStringLiteral("Payer %1").arg(i)));
        open({{"recent", recent}});
        // The window must be active for focus to be real and for focusWidget to report it.
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));
        QList<PaymentRow *> rows = _screen->findChildren<PaymentRow *>();
        QVERIFY(rows.size() >= 4);
        rows.at(3)->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(rows.at(3)->hasFocus());
        const QPointer<PaymentRow> before = rows.at(3);
        _f.state->dataChanged();
        QTRY_COMPARE(loads(), 2);
        QTRY_VERIFY(before.isNull()); // built again
        rows = _screen->findChildren<PaymentRow *>();
        QVERIFY(rows.size() >= 4);
        // Focus should land on the new row at the same index as before.
        QCOMPARE(QApplication::focusWidget(), rows.at(3));
    }

    void lostSignInSignsOut()
    {
        // A 401 with "sign_in" true should sign the member out with no toast.
        _f.reply("GET", homePath, R"({"success":false,"message":"Sign in again","sign_in":true})", 401);
        auto *screen = new HomeScreen;
        _screen = screen;
        _f.navigator()->push(screen);
        QTRY_VERIFY(!_f.state->user);
        _f.settle();
        QVERIFY(_f.toasts().isEmpty());
    }

    void wrongShape_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("user not an object") << R"({"success":true,"user":"Neema"})";
        QTest::newRow("user a list") << R"({"success":true,"user":[]})";
        QTest::newRow("unread a text") << R"({"success":true,"unread":"3"})";
        QTest::newRow("unread true") << R"({"success":true,"unread":true})";
    }
    // A failed first load shows LoadError; a failed reload keeps the page.
    void wrongShape()
    {
        QFETCH(QString, body);
        _f.reply("GET", homePath, body);
        _screen = _f.open(new HomeScreen);
        auto *view = _screen->findChild<LoadView *>();
        QCOMPARE(view->phase(), LoadView::Phase::error);
        QCOMPARE(view->loadError()->messageLabel()->text(),
                 QStringLiteral("The server gave an answer that could not be read."));
        QCOMPARE(_f.state->user->value("first_name").toString(), QStringLiteral("Neema"));

        _f.reply("GET", homePath, reply({{"balance", QJsonObject{{"current", 900}}}}));
        view->loadError()->retryButton()->click();
        QTRY_COMPARE(view->phase(), LoadView::Phase::content);
        _f.reply("GET", homePath, body);
        _f.state->dataChanged();
        QTRY_COMPARE(loads(), 3);
        _f.settle();
        QCOMPARE(view->phase(), LoadView::Phase::content);
        QCOMPARE(text("balanceCurrent"), QStringLiteral("TSh 900"));
    }

    void closedDuringTheRequest()
    {
        // untilReleased holds the reply until release(), so the screen is closed first; the late
        // reply must change neither the unread count nor the member.
        _f.reply("GET", homePath, reply({{"unread", 9}, {"user", QJsonObject{{"first_name", "Late"}}}}),
                 200, ScreenFixture::untilReleased);
        _screen = new HomeScreen;
        _f.navigator()->push(_screen);
        QTRY_COMPARE(loads(), 1);
        _f.closeTop();
        QVERIFY(_screen.isNull());
        _f.release();
        _f.settle();
        QTest::qWait(50);
        QCOMPARE(_f.state->unread, 0);
        QCOMPARE(_f.state->user->value("first_name").toString(), QStringLiteral("Neema"));
    }

    // The root releases the screen later than the sign-out: its reply must not sign the member back in.
    void aReplyAfterASignOut()
    {
        // The reply still reaches the screen, whose data is set, but the state must stay signed
        // out.
        _f.reply("GET", homePath, reply({{"user", QJsonObject{{"first_name", "Late"}}}}), 200, ScreenFixture::untilReleased);
        _screen = new HomeScreen;
        _f.navigator()->push(_screen);
        QTRY_COMPARE(loads(), 1);
        _f.state->signedOut();
        _f.release();
        _f.settle();
        QTRY_VERIFY(_screen->data().has_value());
        QVERIFY(!_f.state->user);
    }

    void serviceTextIsPlainText()
    {
        // Markup in the title and message must be shown literally.
        open({{"announcements", QJsonArray{QJsonObject{{"id", "a1"}, {"title", "<b>Bold</b>"}, {"message", "<i>x</i>"}}}}});
        for (QLabel *label : announcementNotice(QStringLiteral("a1"))->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
    }
};

QTEST_MAIN(TestHome)
#include "tst_home.moc"
