// The reports screen: the figures of a reply in their order and formats,
// the two charts, the period selector and its loads, failures that keep the
// figures shown, and the website link.

#include "getpaid/bar_chart.h"
#include "getpaid/report_views.h"
#include "getpaid/reports_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/glyph_view.h"
#include "ui/common/info_line.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/section_title.h"
#include "ui/common/toast.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// The three request paths the screen uses, one for each period segment. open() answers only the
// monthly one, so any test that clicks another segment registers that path's reply first.
const std::string monthly = "reports?period=monthly";
const std::string quarterly = "reports?period=quarterly";
const std::string yearly = "reports?period=yearly";

// Builds a successful reply body by joining any extra fields after the success flag. For example,
// ok(R"("a":1)") gives {"success":true,"a":1}, and ok() gives {"success":true}, which is the empty
// reply.
QString ok(const QString &fields = {})
{
    // The comma is added only when fields is non-empty, so the empty default still produces valid
    // JSON.
    return QStringLiteral(R"({"success":true)") + (fields.isEmpty() ? QString() : QStringLiteral(",") + fields) +
           QLatin1Char('}');
}

// A reply with every section: two days, two months, growth, two networks, two reasons.
QString full(const QString &lastKey = QStringLiteral("2026-03"))
{
    // lastKey fills the key of the last period, so a test can see which reply is shown through
    // periodName: "2026-03" shows "Mar 2026" and "2026" shows "2026". The label "<b>Cancelled</b>"
    // lets the plain-text check catch markup.
    return ok(QStringLiteral(
                  R"("last30":{"received":1250000,"change":7,"success_rate":96.5,"average":8333.4,"completed":150,)"
                  R"("fees":12500,"net":1237500,"failed":3,"lost":45000},)"
                  R"("days":[{"date":"2026-03-04","received":0,"completed":0},{"date":"2026-03-05","received":52000,"completed":1}],)"
                  R"("periods":[{"key":"2026-02","revenue":900000,"count":100},{"key":"%1","revenue":1100000,"count":1}],)"
                  R"("growth":-12.5,)"
                  R"("networks":[{"name":"M-Pesa","received":700000,"rate":97.5,"completed":78,"finished":80},)"
                  R"({"name":"Airtel Money","received":550000,"rate":90,"completed":9,"finished":10}],)"
                  R"("reasons":[{"label":"Timed out","count":2},{"label":"<b>Cancelled</b>","count":1}],)"
                  R"("all_time":{"revenue":48750000,"payments":5412,"average":9007.6,"success_rate":96.4})")
                  .arg(lastKey));
}

} // namespace

// init and cleanup set up and tear down a fresh fixture around every slot, so no reply or screen
// carries over from one test to the next.
class TestReports : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer becomes null when the screen is deleted, which is how closedDuringTheRequest
    // checks that closing destroyed it.
    QPointer<ReportsScreen> _screen;

    // Registers the monthly reply before the screen exists, because the screen asks for the
    // monthly period as soon as it opens. A status of 500 lets a test make that first load fail.
    void open(const QString &reply, int status = 200)
    {
        _f.reply("GET", monthly, reply, status);
        _screen = _f.open(new ReportsScreen);
    }
    QLabel *label(const char *name) const { return _screen->findChild<QLabel *>(QLatin1String(name)); }
    QString text(const char *name) const { return label(name) ? label(name)->text() : QStringLiteral("<none>"); }
    // Finds stat cards by the object name "card" and their "stat" property, then returns the named
    // part of the first match, or nullptr when no card matches.
    QLabel *statPart(const char *stat, const char *part) const
    {
        for (QWidget *card : _screen->findChildren<QWidget *>(QStringLiteral("card")))
            if (card->property("stat").toString() == QLatin1String(stat))
                return card->findChild<QLabel *>(QLatin1String(part));
        return nullptr;
    }
    QString stat(const char *name, const char *part = "value") const
    {
        QLabel *shown = statPart(name, part);
        return shown ? shown->text() : QStringLiteral("<none>");
    }
    // All-time rows are InfoLines named "all_" plus the key; for example,
    // allTime("money_received") looks up "all_money_received".
    QString allTime(const char *key) const
    {
        auto *line = _screen->findChild<InfoLine *>(QStringLiteral("all_") + QLatin1String(key));
        return line ? line->valueLabel()->text() : QStringLiteral("<none>");
    }
    BarChart *chart(const char *name) const { return _screen->findChild<BarChart *>(QLatin1String(name)); }
    QToolButton *segment(const char *id) const
    {
        return _screen->findChild<QToolButton *>(QStringLiteral("segment_") + QLatin1String(id));
    }
    // Titles are collected in child order, so the tests compare whole lists and check both which
    // sections exist and their order.
    QStringList sectionTitles() const
    {
        QStringList out;
        for (SectionTitle *title : _screen->findChildren<SectionTitle *>())
            out << title->titleLabel()->text();
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        // Each test starts signed in with the "reports" entry. websiteByAccount signs in again to
        // set the account type.
        _f.signIn({"reports"});
    }
    void cleanup() { _f.tearDown(); }

    // Every figure of an empty reply at its "when absent" value.
    void emptyReplyLineByLine()
    {
        // ok() carries no section at all, so every figure below comes from the screen's fallback.
        open(ok());
        // Opening sends exactly one monthly GET.
        QCOMPARE(int(_f.sent("GET", monthly).size()), 1);
        QCOMPARE(text("received"), QStringLiteral("TSh 0"));
        QCOMPARE(text("noEarlier"), QStringLiteral("No payments in the 30 days before to compare with."));
        // Without a change figure the change line is absent and the noEarlier text takes its
        // place. The change test checks the reverse.
        QVERIFY(!_screen->findChild<QWidget *>(QStringLiteral("change")));
        // A missing success rate shows "-" rather than "0%".
        QCOMPARE(stat("success_rate"), QStringLiteral("-"));
        QCOMPARE(stat("success_rate", "line"), QStringLiteral("of finished payments"));
        QCOMPARE(stat("average_payment"), QStringLiteral("TSh 0"));
        QCOMPARE(stat("average_payment", "line"), QStringLiteral("0 payments"));
        QCOMPARE(stat("fees"), QStringLiteral("TSh 0"));
        QCOMPARE(stat("fees", "line"), QStringLiteral("After fees: TSh 0"));
        QCOMPARE(stat("not_through"), QStringLiteral("0"));
        // With zero failed payments the value gets no tone; failedCount checks that the tone is
        // "failed" from one upwards.
        QCOMPARE(statPart("not_through", "value")->property("tone").toString(), QString());
        QCOMPARE(stat("not_through", "line"), QStringLiteral("TSh 0"));
        // Charts with no data collapse to height 0.
        QCOMPARE(chart("dayChart")->height(), 0);
        QCOMPARE(chart("periodChart")->height(), 0);
        QVERIFY(!label("periodRevenue"));
        // The network and reason sections are left out when the reply has none; compare the five
        // titles in fullReplyInOrder.
        QCOMPARE(sectionTitles(), QStringList({"Last 30 days", "Money received", "All time"}));
        QCOMPARE(allTime("money_received"), QStringLiteral("TSh 0"));
        QCOMPARE(allTime("all_payments"), QStringLiteral("0"));
        QCOMPARE(allTime("average_payment"), QStringLiteral("TSh 0"));
        QCOMPARE(allTime("completed_share"), QStringLiteral("0%"));
        QVERIFY(segment("monthly")->isChecked());
    }

    void fullReplyInOrder()
    {
        open(full());
        QCOMPARE(text("received"), QStringLiteral("TSh 1,250,000"));
        QCOMPARE(stat("success_rate"), QStringLiteral("96.5%"));
        // The average 8333.4 is rounded to whole shillings and grouped: "TSh 8,333". Likewise the
        // all-time 9007.6 becomes "TSh 9,008".
        QCOMPARE(stat("average_payment"), QStringLiteral("TSh 8,333"));
        QCOMPARE(stat("average_payment", "line"), QStringLiteral("150 payments"));
        // The after-fees line shows the reply's net figure, 1237500.
        QCOMPARE(stat("fees", "line"), QStringLiteral("After fees: TSh 1,237,500"));
        QCOMPARE(stat("not_through", "line"), QStringLiteral("TSh 45,000"));
        QCOMPARE(sectionTitles(), QStringList({"Last 30 days", "Money received", "By network",
                                               "Why payments did not go through (30 days)", "All time"}));

        BarChart *days = chart("dayChart");
        QVERIFY(days->height() > 120);
        // Labels are counted back from the last bar: the last day, 2026-03-05, is labelled with
        // its day "5", and the bar before it has no label.
        QCOMPARE(days->shownLabel(1), QStringLiteral("5"));
        QCOMPARE(days->shownLabel(0), QString()); // every other label, counted back from the last
        // The headline shows the last period of the reply, key "2026-03" with revenue 1100000, not
        // the sum of both periods.
        QCOMPARE(text("periodRevenue"), QStringLiteral("TSh 1,100,000"));
        QCOMPARE(text("periodName"), QStringLiteral("Mar 2026"));
        QWidget *growth = _screen->findChild<QWidget *>(QStringLiteral("growth"));
        // Growth is formatted like the other percentages: -12.5 gives "-12.5%", with its own sign.
        QCOMPARE(growth->findChild<QLabel *>(QStringLiteral("trendText"))->text(), QStringLiteral("-12.5%"));
        QCOMPARE(chart("periodChart")->shownLabel(0), QStringLiteral("Feb"));
        QCOMPARE(chart("periodChart")->shownLabel(1), QStringLiteral("Mar"));

        QStringList networks;
        for (QWidget *row : _screen->findChildren<QWidget *>(QStringLiteral("networkRow")))
            networks << row->findChild<QLabel *>(QStringLiteral("through"))->text();
        // Each row reads completed of finished with the rate; a rate of 90 shows as "90%" with no
        // decimal.
        QCOMPARE(networks, QStringList({"78 of 80 went through (97.5%)", "9 of 10 went through (90%)"}));
        QStringList reasons;
        for (QWidget *row : _screen->findChildren<QWidget *>(QStringLiteral("reasonRow")))
            for (QLabel *part : row->findChildren<QLabel *>())
                reasons << part->text();
        // The label containing markup comes back as the literal string, so reply text is not
        // rendered as rich text.
        QCOMPARE(reasons, QStringList({"Timed out", "2", "<b>Cancelled</b>", "1"}));
        // Every label on the screen must use plain text, so markup from a reply is never
        // interpreted.
        for (QLabel *shown : _screen->findChildren<QLabel *>())
            QCOMPARE(shown->textFormat(), Qt::PlainText);
        QCOMPARE(allTime("money_received"), QStringLiteral("TSh 48,750,000"));
        // The payment count is shown ungrouped, "5412", while money amounts are grouped.
        QCOMPARE(allTime("all_payments"), QStringLiteral("5412"));
        QCOMPARE(allTime("average_payment"), QStringLiteral("TSh 9,008"));
        QCOMPARE(allTime("completed_share"), QStringLiteral("96.4%"));
    }

    void change_data()
    {
        QTest::addColumn<double>("change");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("tone");
        QTest::addColumn<QString>("icon");
        // Zero counts as a rise: "+0%", the "done" tone and the trending_up icon.
        QTest::newRow("0") << 0.0 << "+0%" << "done" << "trending_up";
        QTest::newRow("-12.5") << -12.5 << "-12.5%" << "failed" << "trending_down";
        QTest::newRow("7") << 7.0 << "+7%" << "done" << "trending_up";
    }
    void change()
    {
        QFETCH(double, change);
        QFETCH(QString, shown);
        QFETCH(QString, tone);
        QFETCH(QString, icon);
        // The reply holds only the change figure inside last30.
        open(ok(QStringLiteral(R"("last30":{"change":%1})").arg(change)));
        QWidget *line = _screen->findChild<QWidget *>(QStringLiteral("change"));
        QVERIFY(line);
        QLabel *figure = line->findChild<QLabel *>(QStringLiteral("trendText"));
        QCOMPARE(figure->text(), shown);
        QCOMPARE(figure->property("tone").toString(), tone);
        auto *mark = line->findChild<GlyphView *>(QStringLiteral("trendIcon"));
        QCOMPARE(mark->name(), icon);
        // The icon colour follows the tone: one colour for "done" and another for every other
        // tone.
        QCOMPARE(mark->color().rgb(), tone == QLatin1String("done") ? QRgb(0xFF177D48) : QRgb(0xFFC0392B));
        // Once a change figure exists, the noEarlier text is gone.
        QVERIFY(!label("noEarlier"));
    }

    void percentages_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << 12.0 << "12%";
        // Non-whole values keep one decimal: 12.34 gives "12.3%", while whole values have none.
        QTest::newRow("fraction") << 12.34 << "12.3%";
        QTest::newRow("negative fraction") << -5.5 << "-5.5%";
        // 99.96 keeps its decimal after rounding, giving "100.0%", because the value itself is not
        // whole.
        QTest::newRow("nearly whole") << 99.96 << "100.0%";
        QTest::newRow("zero") << 0.0 << "0%";
    }
    void percentages()
    {
        QFETCH(double, value);
        QFETCH(QString, shown);
        // Calls _pct directly; successRateOfTheReply shows the same rounding through a reply.
        QCOMPARE(_pct(value), shown);
    }

    void successRateOfTheReply()
    {
        open(ok(QStringLiteral(R"("last30":{"success_rate":99.96})")));
        QCOMPARE(stat("success_rate"), QStringLiteral("100.0%"));
    }

    void periodKeys_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("longLabel");
        QTest::newRow("month") << "en" << "2026-01" << "Jan" << "Jan 2026";
        // Month names follow the language: March is "Mac" in Swahili.
        QTest::newRow("month in Swahili") << "sw" << "2026-03" << "Mac" << "Mac 2026";
        // Quarter keys become the quarter plus a two-digit year, and the short and long forms
        // match.
        QTest::newRow("quarter") << "en" << "2026-Q1" << "Q1 26" << "Q1 26";
        QTest::newRow("quarter three") << "en" << "2026-Q3" << "Q3 26" << "Q3 26";
        QTest::newRow("year") << "en" << "2026" << "2026" << "2026";
        // Keys that are not exactly a month, quarter or year, like a week, a trailing character or
        // an empty key, are shown unchanged.
        QTest::newRow("week") << "en" << "2026-W12" << "2026-W12" << "2026-W12";
        QTest::newRow("month with a tail") << "en" << "2026-03x" << "2026-03x" << "2026-03x";
        QTest::newRow("empty") << "en" << "" << "" << "";
    }
    void periodKeys()
    {
        QFETCH(QString, lang);
        QFETCH(QString, key);
        QFETCH(QString, label);
        QFETCH(QString, longLabel);
        // The labels depend on the api language set here, not on a reply.
        _f.state->api.lang = lang;
        QCOMPARE(_periodLabel(key), label);
        QCOMPARE(_periodLong(key), longLabel);
    }

    void failedCount_data()
    {
        QTest::addColumn<int>("failed");
        QTest::addColumn<QString>("tone");
        QTest::newRow("0") << 0 << "";
        QTest::newRow("1") << 1 << "failed";
    }
    void failedCount()
    {
        QFETCH(int, failed);
        QFETCH(QString, tone);
        open(ok(QStringLiteral(R"("last30":{"failed":%1})").arg(failed)));
        QCOMPARE(stat("not_through"), QString::number(failed));
        QCOMPARE(statPart("not_through", "value")->property("tone").toString(), tone);
    }

    // A failed period change keeps the figures of the period shown before,
    // under the newly chosen segment, without a word.
    void periodChangeWhileOffline()
    {
        open(full());
        // The yearly request gets no reply and its connection is dropped.
        _f.reply("GET", yearly, local::Reply::drop());
        segment("yearly")->click();
        // A failed GET is retried once, so two yearly sends are counted before the screen gives
        // up.
        QTRY_COMPARE(int(_f.sent("GET", yearly).size()), 2); // a failed GET is sent once more
        _f.settle();
        QVERIFY(segment("yearly")->isChecked());
        QCOMPARE(_screen->period(), QStringLiteral("yearly"));
        // The figures stay those of the monthly reply ("Mar 2026") even though yearly is selected
        // and reported as the period.
        QCOMPARE(text("periodName"), QStringLiteral("Mar 2026"));
        QCOMPARE(_screen->findChild<LoadView *>()->phase(), LoadView::Phase::content);
        // No toast or error phase tells the user about the failure.
        QVERIFY(!_f.shownToast());
    }

    // Of two periods chosen in turn, the one chosen last is shown, whichever
    // answers first.
    void overlappingLoadsShowTheNewest_data()
    {
        QTest::addColumn<int>("quarterlyMs");
        QTest::addColumn<int>("yearlyMs");
        // The delays are in milliseconds: in this row the quarterly reply comes 400 ms after the
        // yearly one.
        QTest::newRow("the earlier period answers last") << 400 << 0;
        QTest::newRow("the earlier period answers first") << 0 << 400;
    }
    void overlappingLoadsShowTheNewest()
    {
        QFETCH(int, quarterlyMs);
        QFETCH(int, yearlyMs);
        open(full());
        _f.reply("GET", quarterly, full(QStringLiteral("2026-Q1")), 200, std::chrono::milliseconds(quarterlyMs));
        _f.reply("GET", yearly, full(QStringLiteral("2026")), 200, std::chrono::milliseconds(yearlyMs));
        segment("quarterly")->click();
        segment("yearly")->click();
        // Only the yearly send is awaited. The check after settle must show "2026", the yearly
        // key, in both rows.
        QTRY_COMPARE(int(_f.sent("GET", yearly).size()), 1);
        _f.settle();
        QCOMPARE(text("periodName"), QStringLiteral("2026"));
        QVERIFY(segment("yearly")->isChecked());
    }

    void firstLoadFailureAndRetry()
    {
        open(R"({"success":false,"message":"Reports are resting"})", 500);
        auto *view = _screen->findChild<LoadView *>();
        QCOMPARE(view->phase(), LoadView::Phase::error);
        // The message from the failed reply's body appears in the error view.
        QCOMPARE(view->loadError()->messageLabel()->text(), QStringLiteral("Reports are resting"));
        // The monthly reply is replaced before Retry, so the second load succeeds.
        _f.reply("GET", monthly, full());
        view->loadError()->retryButton()->click();
        QTRY_COMPARE(view->phase(), LoadView::Phase::content);
        QCOMPARE(text("received"), QStringLiteral("TSh 1,250,000"));
    }

    void refreshAndF5Load()
    {
        open(ok());
        // The refresh button and then F5 each send one more monthly GET, bringing the count from 1
        // to 2 and then to 3.
        _screen->findChild<QToolButton *>(QStringLiteral("refreshReports"))->click();
        QTRY_COMPARE(int(_f.sent("GET", monthly).size()), 2);
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(int(_f.sent("GET", monthly).size()), 3);
    }

    void websiteByAccount_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("path");
        // Business accounts open merchant/reports and personal accounts open personal/reports,
        // each with the language as a query.
        QTest::newRow("business") << "business" << "merchant/reports?lang=en";
        QTest::newRow("personal") << "personal" << "personal/reports?lang=en";
    }
    void websiteByAccount()
    {
        QFETCH(QString, type);
        QFETCH(QString, path);
        _f.signIn({"reports"}, {{"type", type}});
        open(ok());
        _screen->findChild<QPushButton *>(QStringLiteral("openOnWebsite"))->click();
        // The fixture's platform records each opened address prefixed with "external ".
        QTRY_COMPARE(_f.platform->urls.opened,
                     QStringList{QStringLiteral("external ") + QString::fromStdString(_f.service.baseUrl()) + path});
    }

    void closedDuringTheRequest()
    {
        // The 150 ms delay keeps the reply outstanding while the screen is closed.
        _f.reply("GET", monthly, full(), 200, 150ms);
        _screen = new ReportsScreen;
        _f.navigator()->push(_screen);
        QTRY_COMPARE(int(_f.sent("GET", monthly).size()), 1);
        _f.closeTop();
        // Closing the top page deleted the screen; settle then lets the late reply arrive with no
        // screen to receive it.
        QVERIFY(!_screen);
        _f.settle();
    }

    void languageSwitchedWhileShown()
    {
        open(full());
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(text("periodName"), QStringLiteral("Mac 2026"));
        // Switching language relabels the screen already shown: titles, segments, the period name
        // and the app bar.
        QCOMPARE(sectionTitles().first(), QStringLiteral("Siku 30 zilizopita"));
        QCOMPARE(segment("monthly")->text(), QStringLiteral("Kila mwezi"));
        // In Swahili the count follows the word: "Malipo 150".
        QCOMPARE(stat("average_payment", "line"), QStringLiteral("Malipo 150"));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Ripoti"));
    }
};

QTEST_MAIN(TestReports)
#include "tst_reports.moc"
