/*
 * Drives the subscription screen against a scripted service reply and checks what it shows: the
 * usage line and bar, the end line, the plan cards under both billing periods, the history rows,
 * the status colours and the button that opens the plan page. Each test builds a reply with
 * `reply`. `open` then registers that reply for GET "subscription" and pushes a fresh screen.
 * `init` gives every slot a new fixture and a sign-in, and `cleanup` closes any overlay before the
 * fixture is torn down.
 */
#include "account/subscription_screen.h"
#include "core/formats.h"
#include "support/screen_fixture.h"
#include "ui/common/overlays.h"
#include "ui/common/pill.h"
#include "ui/common/segmented.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// The service path the GET reply is registered under; the screen's load is answered from it.
const std::string target = "subscription";
// One fixed end timestamp shared by the end-line and history cases. The expected text passes it
// through `when` with "en", so the tests follow that formatting instead of spelling out a date.
const QString ends = QStringLiteral("2026-12-28T10:00:00+03:00");

// Builds a compact JSON body with "success" true and the plan, plans and history fields. The
// arrays default to empty so a case can give only the plan; `reply({})` yields an empty plan
// object and two empty arrays.
QString reply(const QJsonObject &plan, const QJsonArray &plans = {}, const QJsonArray &history = {})
{
    // The fields are always present, even when empty, so the screen sees an empty list rather than
    // a missing key.
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"success", true}, {"plan", plan}, {"plans", plans}, {"history", history}})
                                 .toJson(QJsonDocument::Compact));
}

// Expected colours, named as the tests use them. `red` also serves the failed history pill and the
// failed and cancelled status colours.
const QColor blue = QColor::fromRgb(0xFF1A7AB5);
const QColor gold = QColor::fromRgb(0xFFD4A62A);
const QColor red = QColor::fromRgb(0xFFC0392B);

} // namespace

class TestSubscription : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer reads null once the screen is destroyed, so a stale screen from an earlier slot
    // is never dereferenced.
    QPointer<SubscriptionScreen> _screen;

    // The reply is registered before the screen is created, so the load started by `open` is
    // answered with this body.
    void open(const QString &body)
    {
        _f.reply("GET", target, body);
        _screen = _f.open(new SubscriptionScreen);
    }
    // Finds a QLabel on the current screen by object name through the fixture's child lookup.
    QLabel *label(const char *name) const { return _f.child<QLabel>(_screen, name); }
    // The texts of the child `name` of every plan card, in order.
    QStringList ofCards(const char *name) const
    {
        QStringList out;
        // Only cards that hold a label of that name add to the list, so it can be shorter than the
        // card count; with "feature", only the one card that has features contributes.
        for (QWidget *card : _screen->findChildren<QWidget *>(QStringLiteral("planCard")))
            if (auto *child = card->findChild<QLabel *>(QLatin1String(name)))
                out << child->text();
        return out;
    }

private slots:
    // The scripted service is started once for the whole class; if it does not start, every slot
    // is meaningless.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        // Signs in with an empty list, so the subscription screen is reached with no extra
        // entries.
        _f.signIn({});
    }
    void cleanup()
    {
        // Overlays are closed while the window still exists, before `tearDown` removes it.
        closeOverlays(_f.window());
        _f.tearDown();
    }

    // Usage against the limit drives the text, the bar, its fill and colour, and the "limit
    // reached" label. A usage of 80.7 shows as "80 / 100" with fraction 0.8, so only the whole
    // part counts. A usage of 150 of 100 shows the raw text but caps the fraction at 1.0 and stays
    // `gold`. A "limit_reached" flag forces `red` even at 10 %. A missing limit or a limit of 0
    // hides the bar; the limit of 0 still prints "0 / 0".
    void usageAgainstTheLimit_data()
    {
        QTest::addColumn<QJsonObject>("plan");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<bool>("bar");
        QTest::addColumn<qreal>("fraction");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("reached");
        // 79 against 80 marks the edge between the `blue` and the `gold` colour.
        QTest::newRow("79 of 100") << QJsonObject{{"usage", 79}, {"limit", 100}} << "79 / 100" << true << 0.79 << blue << false;
        QTest::newRow("80 of 100") << QJsonObject{{"usage", 80.7}, {"limit", 100}} << "80 / 100" << true << 0.8 << gold
                                   << false;
        QTest::newRow("reached under 80 %") << QJsonObject{{"usage", 10}, {"limit", 100}, {"limit_reached", true}}
                                            << "10 / 100" << true << 0.1 << red << true;
        QTest::newRow("above the limit") << QJsonObject{{"usage", 150}, {"limit", 100}} << "150 / 100" << true << 1.0
                                         << gold << false;
        QTest::newRow("no limit") << QJsonObject{{"usage", 12}} << "12" << false << 0.0 << QColor() << false;
        QTest::newRow("a limit of 0") << QJsonObject{{"limit", 0}} << "0 / 0" << false << 0.0 << QColor() << false;
    }
    void usageAgainstTheLimit()
    {
        QFETCH(QJsonObject, plan);
        QFETCH(QString, usage);
        QFETCH(bool, bar);
        QFETCH(qreal, fraction);
        QFETCH(QColor, colour);
        QFETCH(bool, reached);
        open(reply(plan));
        QCOMPARE(label("usage")->text(), usage);
        // The screen is expected to hold a single UsageBar, so the first one found is the one
        // checked.
        auto *usageBar = _screen->findChild<UsageBar *>();
        QCOMPARE(usageBar->isVisible(), bar);
        // The "noLimit" label stands in for the bar: it is visible exactly when the bar is hidden.
        QCOMPARE(label("noLimit")->isVisible(), !bar);
        // Fraction and colour are compared only when the bar shows, because the hidden rows carry
        // placeholder values.
        if (bar) {
            QCOMPARE(usageBar->fraction(), fraction);
            QCOMPARE(usageBar->color(), colour);
        }
        QCOMPARE(label("limitReached")->isVisible(), reached);
    }

    // `after` separates three cases. A null string means the line is hidden. An empty string means
    // a visible "Ends <date>" with no suffix. Any other text is the suffix after the date. Seven
    // days or fewer, and 0 ("ends today"), give the red tone. 8.5 shows as 8 and is not red. An
    // empty "ends" hides the line, yet with 3 days left it still carries the red tone.
    void theEndLine_data()
    {
        QTest::addColumn<QJsonObject>("plan");
        QTest::addColumn<QString>("after"); // the end line after "Ends <date>"; none when hidden
        QTest::addColumn<bool>("red");
        QTest::newRow("7 days") << QJsonObject{{"ends", ends}, {"days_left", 7}} << " · 7 days left" << true;
        QTest::newRow("8 days") << QJsonObject{{"ends", ends}, {"days_left", 8.5}} << " · 8 days left" << false;
        QTest::newRow("0 days") << QJsonObject{{"ends", ends}, {"days_left", 0}} << " · ends today" << true;
        QTest::newRow("no days") << QJsonObject{{"ends", ends}} << "" << false;
        QTest::newRow("no end") << QJsonObject{{"ends", ""}, {"days_left", 3}} << QString() << true;
    }
    void theEndLine()
    {
        QFETCH(QJsonObject, plan);
        QFETCH(QString, after);
        QFETCH(bool, red);
        open(reply(plan));
        QLabel *line = label("endLine");
        // Visibility follows `isNull`, not `isEmpty`, so the "no days" row's empty string still
        // expects a shown line.
        QCOMPARE(line->isVisible(), !after.isNull());
        if (!after.isNull())
            QCOMPARE(line->text(), QStringLiteral("Ends ") + when(QStringLiteral("en"), ends) + after);
        // The red tone is carried as the label's "tone" property with the value "failed", not as a
        // colour.
        QCOMPARE(line->property("tone").toString() == QLatin1String("failed"), red);
    }

    // Prices by period, "free" for a price of 0, the limit grouped as money is without "TSh ".
    void thePlanCardsFollowThePeriod()
    {
        // The first plan is marked free even though it has a monthly price of 500. The second is
        // current and popular, with both prices, a limit and one feature. The third is popular
        // with only a monthly price and no limit.
        const QJsonArray plans{QJsonObject{{"name", "Bure"}, {"free", true}, {"monthly", 500}, {"limit", 100}},
                               QJsonObject{{"name", "Biashara"}, {"current", true}, {"popular", true}, {"monthly", 25000},
                                           {"yearly", 250000}, {"limit", 2000}, {"features", QJsonArray{"Reports"}}},
                               QJsonObject{{"name", "Kampuni"}, {"popular", true}, {"free", false}, {"monthly", 60000}}};
        open(reply({{"name", "Biashara"}, {"usage", 5}, {"limit", 10}}, plans));
        // The free flag wins over a price. A plan without a limit reads "Unlimited payments", and
        // limits are grouped like money without the currency prefix: 2000 becomes "2,000".
        QCOMPARE(ofCards("price"), QStringList({"Free", "TSh 25,000 a month", "TSh 60,000 a month"}));
        QCOMPARE(ofCards("limit"), QStringList({"100 payments a month", "2,000 payments a month", "Unlimited payments"}));
        QCOMPARE(ofCards("feature"), QStringList({"Reports"}));
        const QList<QWidget *> cards = _screen->findChildren<QWidget *>(QStringLiteral("planCard"));
        // The current card shows the current pill and no popular pill even though it is marked
        // popular; the third card, which is not current, keeps its popular pill.
        QVERIFY(cards.at(1)->findChild<Pill *>(QStringLiteral("currentPill")));
        QVERIFY(!cards.at(1)->findChild<Pill *>(QStringLiteral("popularPill")));
        QVERIFY(cards.at(2)->findChild<Pill *>(QStringLiteral("popularPill")));

        // Choosing the "year" segment switches the screen to yearly prices, which `yearly()`
        // reports.
        _f.child<SegmentedBar>(_screen, "period")->button(QStringLiteral("year"))->click();
        QVERIFY(_screen->yearly());
        // The third plan has no yearly price, which counts as 0 and so reads "Free".
        QCOMPARE(ofCards("price"), QStringList({"Free", "TSh 250,000 a year", "Free"}));
        // Changing the period rebuilds only the cards; the current plan's name and usage stay as
        // they were.
        QCOMPARE(label("planName")->text(), QStringLiteral("Biashara"));
        QCOMPARE(label("usage")->text(), QStringLiteral("5 / 10"));
    }

    // With an empty history no "history" widget exists at all, not merely a hidden one.
    void theHistory()
    {
        open(reply({}));
        QVERIFY(!_screen->findChild<QWidget *>(QStringLiteral("history")));
        const QJsonArray history{QJsonObject{{"plan", "Kampuni"}, {"cycle", "yearly"}, {"amount", 600000}, {"status", "failed"},
                                             {"status_label", "Failed"}, {"created_at", ends}},
                                 QJsonObject{{"plan", "Bure"}, {"cycle", "weekly"}, {"currency", "KES"}, {"end", ends}}};
        // A second `open` pushes a new screen and `_screen` now points at it.
        open(reply({}, {}, history));
        const QList<QWidget *> rows = _screen->findChildren<QWidget *>(QStringLiteral("entry"));
        QCOMPARE(rows.size(), 2);
        // The first entry has a yearly cycle, an amount and a failed status. Its title joins the
        // plan and the cycle label, and its amount uses the default currency prefix.
        QCOMPARE(rows.at(0)->findChild<QLabel *>("title")->text(), QStringLiteral("Kampuni · Yearly"));
        QCOMPARE(rows.at(0)->findChild<QLabel *>("amount")->text(), QStringLiteral("TSh 600,000"));
        QCOMPARE(rows.at(0)->findChild<Pill *>("status")->color(), red);
        // A "weekly" cycle is titled "Monthly", so any cycle other than yearly reads as monthly.
        // The entry names its own currency, and with no amount it shows "KES 0". Its subtitle
        // starts with the separator and "until" followed by the "end" date.
        QCOMPARE(rows.at(1)->findChild<QLabel *>("title")->text(), QStringLiteral("Bure · Monthly"));
        QCOMPARE(rows.at(1)->findChild<QLabel *>("subtitle")->text(),
                 QStringLiteral(" · until ") + when(QStringLiteral("en"), ends));
        QCOMPARE(rows.at(1)->findChild<QLabel *>("amount")->text(), QStringLiteral("KES 0"));
    }

    // "failed" and "cancelled" share `red`, and any status not listed, such as "expired", falls to
    // one default colour. The check calls the static `statusColor` directly and opens no screen.
    void theStatusColours_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("active") << "active" << QColor::fromRgb(0xFF177D48);
        QTest::newRow("failed") << "failed" << red;
        QTest::newRow("cancelled") << "cancelled" << red;
        QTest::newRow("pending") << "pending" << QColor::fromRgb(0xFFB7791F);
        QTest::newRow("another") << "expired" << QColor::fromRgb(0xFF7A8A99);
    }
    void theStatusColours()
    {
        QFETCH(QString, status);
        QFETCH(QColor, colour);
        QCOMPARE(SubscriptionScreen::statusColor(status), colour);
    }

    // The click asks the platform layer to open an address; the fixture's platform records each
    // one. `QTRY` waits in case opening is deferred. The address carries the current language,
    // "en" here.
    void theWebsiteButtonOpensThePlanPage()
    {
        open(reply({}));
        _f.child<QPushButton>(_screen, "changePlan")->click();
        QTRY_COMPARE(_f.platform->urls.opened.size(), 1);
        QVERIFY(_f.platform->urls.opened.at(0).endsWith(QStringLiteral("/merchant/subscription?lang=en")));
    }
};

// Creates the application and runs every private slot in order; the moc include that follows is
// needed because `Q_OBJECT` sits in this .cpp file.
QTEST_MAIN(TestSubscription)
#include "tst_subscription.moc"
