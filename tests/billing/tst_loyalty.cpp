/*
 * Qt Test cases for the loyalty screen: the programme rule and figures from its list reply,
 * looking up a member's card by phone, and giving that card's reward or discount. Replies are
 * canned per method and target in the fixture's local service, and open() registers the
 * recent-sorted list before creating the screen. lookUp and asked read the service's request log,
 * so tests note its size first and then check exactly which requests followed and in what order.
 * Two cases shorten Writes' back-off so an unanswered redeem reaches its checking phase quickly.
 * cleanup closes overlays before teardown so no sheet outlives its case.
 */
#include "billing/loyalty_rows.h"
#include "billing/list_checks.h"
#include "billing/loyalty_screen.h"
#include "core/writes.h"
#include "sample_business.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/form_save.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/model_rows.h"
#include "ui/common/overlays.h"
#include "ui/common/text_field.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using namespace velmora::test;

namespace {

const std::string recent = "loyalty?sort=recent";
const std::string redeem = "loyalty/redeem";

QString json(const QJsonObject &object)
{
    // Compact JSON text, the form the fixture's replies take.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Builds a list reply. The extra keys are copied first, so success, settings and members overwrite
// keys of the same name in them.
QString list(const QJsonObject &settings, const QList<QJsonObject> &members = {}, const QJsonObject &more = {})
{
    QJsonArray items;
    for (const QJsonObject &each : members)
        items.append(each);
    QJsonObject reply = more;
    reply.insert("success", true);
    reply.insert("settings", settings);
    reply.insert("members", items);
    return json(reply);
}

// The stamps programme needs 8 stamps, and a payment of 5000 or more earns one; the points
// programme returns 2 percent.
const QJsonObject stamps{{"type", "stamps"}, {"enabled", true}, {"needed", 8}, {"stamp_min", 5000}, {"reward", "A free soda"}};
const QJsonObject points{{"type", "points"}, {"enabled", true}, {"percent", 2}};

QJsonObject member(const QJsonObject &changes = {}, const QString &without = {})
{
    // A default member whose progress text and stamp count are 3 of 8; the changes replace or add
    // keys, and without names one key to drop.
    QJsonObject out{{"name", "Juma Mwakyusa"}, {"phone", "0754318062"}, {"progress", "3 of 8 stamps"},
                    {"visits", 5},           {"spent", 12000},         {"ready", false},
                    {"stamps", 3}};
    for (auto it = changes.begin(); it != changes.end(); ++it)
        out.insert(it.key(), it.value());
    out.remove(without);
    return out;
}

// A lookup reply: the member (null for none), the programme and whether the member may redeem.
QString found(const QJsonValue &member, bool canRedeem = true, const QJsonObject &settings = stamps)
{
    return json({{"success", true}, {"member", member}, {"settings", settings}, {"can_redeem", canRedeem}});
}

std::string lookupOf(const QString &phone)
{
    // The phone is appended as given. Callers pass plain digits; the spaced number in
    // aMemberTapFillsTheFieldAndLooksUp is registered as an encoded target instead.
    return "loyalty/member?phone=" + phone.toStdString();
}

} // namespace

class TestLoyalty : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<LoyaltyScreen> _screen;

    void relayOut(bool wide) { test::relayOut(_f, wide, QStringLiteral("loyalty.view")); }
    // By default the stamps programme with no members.
    void open(const QString &reply = list(stamps))
    {
        _f.reply("GET", recent, reply);
        _screen = _f.open(new LoyaltyScreen);
    }
    QLineEdit *phone() const { return _screen->findChild<TextField *>(QStringLiteral("phone"))->edit(); }
    QLineEdit *discount() const { return _screen->findChild<TextField *>(QStringLiteral("discount"))->edit(); }
    QPushButton *button(const char *name) const { return _screen->findChild<QPushButton *>(QLatin1String(name)); }
    QString text(const char *name) const { return _screen->findChild<QLabel *>(QLatin1String(name))->text(); }
    QWidget *card() const { return _screen->findChild<QWidget *>(QStringLiteral("loyaltyCard")); }
    ModelRows *members() const { return _screen->findChild<ModelRows *>(); }
    MemberRows *rows() const { return _screen->findChild<MemberRows *>(); }
    // Types the number and looks it up, waiting for the card.
    void lookUp(const QString &number, const QString &reply)
    {
        // The target is built from the trimmed number, so a number typed with spaces round it is
        // expected to be looked up bare.
        const std::string target = lookupOf(number.trimmed());
        _f.reply("GET", target, reply);
        phone()->clear();
        QTest::keyClicks(phone(), number);
        // Counted before the click, so looking up the same number again still waits for a fresh
        // request.
        const int before = int(_f.sent("GET", target).size());
        button("lookup")->click();
        [&] {
            QTRY_COMPARE(int(_f.sent("GET", target).size()), before + 1);
            // The lookup button is enabled again once the lookup has finished, which is when the
            // card can be checked.
            QTRY_VERIFY(button("lookup")->isEnabled());
        }();
    }
    // The targets asked for since `from` requests, relative to "/api/app/".
    QStringList asked(std::size_t from) const
    {
        // Each entry is the method and the target with the "/api/app/" prefix cut off, for example
        // "POST loyalty/redeem".
        QStringList out;
        const std::vector<local::Request> all = _f.service.requests();
        for (std::size_t i = from; i < all.size(); ++i)
            out << QString::fromStdString(all[i].method + " " + all[i].target.substr(std::string("/api/app/").size()));
        return out;
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("loyalty.view")});
    }
    void cleanup()
    {
        // Overlays such as the payment sheet are closed before the fixture tears down.
        closeOverlays(_f.window());
        _f.tearDown();
        _f.service.setFallback(nullptr);
    }

    // "needed" and "percent" go into the rule as sent; without them 10 and 2.
    void theProgrammeRule_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("rule");
        // Empty settings read as stamps, off, with a 0 minimum, 10 needed and an empty reward.
        QTest::newRow("nothing: stamps, off")
            << QJsonObject{} << "Loyalty is off" << "Every payment of TSh 0 or more = 1 stamp. 10 stamps = .";
        QTest::newRow("stamps") << stamps << "Loyalty is on"
                                << "Every payment of TSh 5,000 or more = 1 stamp. 8 stamps = A free soda.";
        // An unknown type reads as stamps; "needed" sent as text and a numeric reward are both
        // shown as sent.
        QTest::newRow("a type of its own is stamps")
            << QJsonObject{{"type", "visits"}, {"needed", "12"}, {"reward", 500}} << "Loyalty is off"
            << "Every payment of TSh 0 or more = 1 stamp. 12 stamps = 500.";
        // Without "percent" the rule uses 2.
        QTest::newRow("points without percent")
            << QJsonObject{{"type", "points"}, {"enabled", true}} << "Loyalty is on"
            << "2% of each payment comes back as points to spend as a discount.";
        // 2.5 is kept with its decimal; without "enabled" the programme reads as off.
        QTest::newRow("points, 2.5") << QJsonObject{{"type", "points"}, {"percent", 2.5}} << "Loyalty is off"
                                     << "2.5% of each payment comes back as points to spend as a discount.";
    }
    void theProgrammeRule()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QString, state);
        QFETCH(QString, rule);
        open(list(settings));
        QCOMPARE(text("programmeState"), state);
        QCOMPARE(text("rule"), rule);
    }

    void theFiguresAndTheSettingsPage()
    {
        // returning is sent as 17.0 and shown as "17"; reward_ready has no stat and reads "0".
        open(list(stamps, {}, {{"stats", QJsonObject{{"members", 42}, {"returning", 17.0}}}}));
        QCOMPARE(text("loyalty_members"), QStringLiteral("42"));
        QCOMPARE(text("came_back"), QStringLiteral("17"));
        QCOMPARE(text("reward_ready"), QStringLiteral("0"));
        QVERIFY(_screen->findChild<QLabel *>(QStringLiteral("noMembers"))->isVisible());
        // The settings shortcut opens an external link on the local service's host with the
        // current language.
        button("settings_short")->click();
        QTRY_COMPARE(_f.platform->urls.opened.size(), 1);
        QVERIFY(_f.platform->urls.opened.at(0).startsWith(QStringLiteral("external http://127.0.0.1:")));
        QVERIFY(_f.platform->urls.opened.at(0).endsWith(QStringLiteral("/merchant/loyalty?lang=en")));
    }

    void aBlankPhoneSendsNothing_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enter");
        // Neither an empty field nor one holding only spaces sends a lookup, by button or by
        // Enter.
        QTest::newRow("empty, the button") << "" << false;
        QTest::newRow("blanks, Enter") << "   " << true;
    }
    void aBlankPhoneSendsNothing()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enter);
        open();
        const std::size_t from = _f.service.requests().size();
        QTest::keyClicks(phone(), typed);
        if (enter)
            QTest::keyClick(phone(), Qt::Key_Return);
        else
            button("lookup")->click();
        _f.settle();
        QCOMPARE(asked(from), QStringList());
        QVERIFY(!_screen->found());
    }

    void aMemberTapFillsTheFieldAndLooksUp()
    {
        // The second member has an empty name and is ready, so its row shows the phone and the
        // ready flag.
        open(list(stamps, {member(), member({{"name", ""}, {"phone", "+255 713 605"}, {"ready", true}})}));
        QCOMPARE(rows()->index(0).data().toString(), QStringLiteral("Juma Mwakyusa"));
        QCOMPARE(rows()->index(1).data().toString(), QStringLiteral("+255 713 605"));
        // The subtitle is the progress text, a line break, then the phone, the visits and the
        // amount spent, joined by middle dots.
        QCOMPARE(rows()->index(0).data(MemberRows::SubtitleRole).toString(),
                 QStringLiteral("3 of 8 stamps\n0754318062 · 5 visits · TSh 12,000"));
        QCOMPARE(rows()->index(1).data(MemberRows::ReadyRole).toBool(), true);

        // The spaced number is sent percent-encoded, with the plus as %2B and each space as %20.
        _f.reply("GET", "loyalty/member?phone=%2B255%20713%20605", found(member({{"name", "Amina Said"}})));
        QTest::mouseClick(members(), Qt::LeftButton, {}, members()->rowRect(1).center());
        // The tap fills the phone field with the member's number and starts the lookup.
        QCOMPARE(phone()->text(), QStringLiteral("+255 713 605"));
        QTRY_VERIFY(card()->isVisible());
        QCOMPARE(text("cardName"), QStringLiteral("Amina Said"));
        QCOMPARE(text("cardLine"), QStringLiteral("0754318062 · 5 visits · TSh 12,000"));
    }

    void noCardNoButton()
    {
        open();
        // A null member means no card exists for the number.
        lookUp("0700111222", found(QJsonValue::Null));
        QVERIFY(_screen->findChild<QLabel *>(QStringLiteral("noCard"))->isVisible());
        QCOMPARE(text("noCard"), QStringLiteral("No card for this number yet. It starts with their first payment to you."));
        QVERIFY(!card()->isVisible());
        QVERIFY(!button("redeem")->isVisible());
    }

    void theStampsAndPoints_data()
    {
        // These settings come with the lookup, while the list reply sets the programme type.
        QTest::addColumn<QJsonObject>("settings"); // of the lookup
        QTest::addColumn<QJsonObject>("member");
        QTest::addColumn<bool>("pointsProgramme");
        QTest::addColumn<QList<qint64>>("circles"); // needed, filled
        QTest::addColumn<QString>("points");
        // Settings without "needed" give 10 circles; the member's 3 stamps fill 3.
        QTest::newRow("needed absent: 10") << QJsonObject{} << member() << false << QList<qint64>{10, 3} << "";
        // A member without "stamps" fills none.
        QTest::newRow("stamps absent") << stamps << member({}, "stamps") << false << QList<qint64>{8, 0} << "";
        // 12 stamps fill all 8 circles and no more.
        QTest::newRow("more than needed") << stamps << member({{"stamps", 12}}) << false << QList<qint64>{8, 8} << "";
        // The points card shows 1234 points as "TSh 1,234".
        QTest::newRow("points") << points << member({{"points", 1234}}) << true << QList<qint64>{} << "TSh 1,234";
        QTest::newRow("points absent") << points << member() << true << QList<qint64>{} << "TSh 0";
    }
    void theStampsAndPoints()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QJsonObject, member);
        QFETCH(bool, pointsProgramme);
        QFETCH(QList<qint64>, circles);
        QFETCH(QString, points);
        open(list(pointsProgramme ? ::points : stamps));
        lookUp("0754318062", found(member, true, settings));
        auto *view = _screen->findChild<Stamps *>();
        QCOMPARE(view->isVisible(), !pointsProgramme);
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("points"))->isVisible(), pointsProgramme);
        if (pointsProgramme)
            QCOMPARE(text("points"), points);
        else
            QCOMPARE((QList<qint64>{view->needed(), view->filled()}), circles);
        // The progress line is the member's own text in every row, whatever the circles show.
        QCOMPARE(text("cardProgress"), QStringLiteral("3 of 8 stamps"));
    }

    // A number in "points" fills the discount with whole hundreds; anything
    // else leaves what the field holds.
    void thePointsPrefill_data()
    {
        QTest::addColumn<QJsonValue>("pointsSent");
        QTest::addColumn<QString>("discount");
        // 1234 points prefill 1200, the whole hundreds, and 99 prefills 0.
        QTest::newRow("1,234") << QJsonValue(1234) << "1200";
        QTest::newRow("99") << QJsonValue(99) << "0";
        // Points sent as text, or not sent, leave the 300 typed before the lookup.
        QTest::newRow("a text") << QJsonValue("500") << "300";
        QTest::newRow("none") << QJsonValue(QJsonValue::Undefined) << "300";
    }
    void thePointsPrefill()
    {
        QFETCH(QJsonValue, pointsSent);
        QFETCH(QString, discount);
        open(list(points));
        // Typed before the lookup so the rows that leave the field alone show 300.
        QTest::keyClicks(this->discount(), QStringLiteral("300"));
        QJsonObject shown = member();
        if (!pointsSent.isUndefined())
            shown.insert("points", pointsSent);
        lookUp("0754318062", found(shown, true, points));
        QCOMPARE(this->discount()->text(), discount);
    }

    void theRedeemButton_data()
    {
        QTest::addColumn<bool>("pointsProgramme");
        QTest::addColumn<QJsonObject>("member");
        QTest::addColumn<bool>("canRedeem");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("label");
        QTest::newRow("stamps, ready") << false << member({{"ready", true}}) << true << false << true << true << "Give the reward";
        QTest::newRow("stamps, not ready") << false << member() << true << false << true << false << "Give the reward";
        // A ready value of 1 is not true, so the button shows but stays disabled.
        QTest::newRow("stamps, ready 1, not true") << false << member({{"ready", 1}}) << true << false << true << false
                                                  << "Give the reward";
        // When the lookup says the member may not redeem, the button and the discount field are
        // hidden.
        QTest::newRow("stamps, ready, may not") << false << member({{"ready", true}}) << false << false << false << false << "";
        // While a second lookup runs, the redeem button shows but is disabled.
        QTest::newRow("stamps, ready, busy") << false << member({{"ready", true}}) << true << true << true << false
                                            << "Give the reward";
        QTest::newRow("points") << true << member({{"points", 500}}) << true << false << true << true << "Give the discount";
        QTest::newRow("points, busy") << true << member({{"points", 500}}) << true << true << true << false
                                      << "Give the discount";
        QTest::newRow("points, may not") << true << member({{"points", 500}}) << false << false << false << false << "";
    }
    void theRedeemButton()
    {
        QFETCH(bool, pointsProgramme);
        QFETCH(QJsonObject, member);
        QFETCH(bool, canRedeem);
        QFETCH(bool, busy);
        QFETCH(bool, shown);
        QFETCH(bool, enabled);
        QFETCH(QString, label);
        const QJsonObject settings = pointsProgramme ? points : stamps;
        open(list(settings));
        lookUp("0754318062", found(member, canRedeem, settings));
        if (busy) {
            // The repeat lookup answers after 300 ms, long enough to check the disabled state
            // while it runs.
            _f.reply("GET", lookupOf("0754318062"), found(member, canRedeem, settings), 200, 300ms);
            button("lookup")->click();
            QVERIFY(!button("lookup")->isEnabled());
        }
        QCOMPARE(button("redeem")->isVisible(), shown);
        // The discount field shows only with the button and only for a points programme.
        QCOMPARE(_screen->findChild<TextField *>(QStringLiteral("discount"))->isVisible(), shown && pointsProgramme);
        if (shown) {
            QCOMPARE(button("redeem")->isEnabled(), enabled);
            QCOMPARE(button("redeem")->text(), label);
        }
        if (busy) {
            QTRY_VERIFY(button("lookup")->isEnabled());
            // Once that lookup finishes, the button is enabled again.
            QCOMPARE(button("redeem")->isEnabled(), true);
        }
    }

    // The reward goes to the card on screen, whatever the field says by
    // then; that card is looked up again before the list reloads.
    void aRedeemGoesToTheCardOnScreen_data()
    {
        QTest::addColumn<bool>("pointsProgramme");
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<QString>("body");
        // A stamps reward sends an empty amount and note.
        QTest::newRow("stamps") << false << member({{"ready", true}})
                                << R"({"phone":"0754318062","amount":"","note":""})";
        // A stamps card that carries points still sends 1200, because the hidden discount field is
        // prefilled from them.
        QTest::newRow("stamps, the hidden field filled from points all the same")
            << false << member({{"ready", true}, {"points", 1234}}) << R"({"phone":"0754318062","amount":"1200","note":""})";
        QTest::newRow("points") << true << member({{"points", 1234}})
                                << R"({"phone":"0754318062","amount":"1200","note":""})";
    }
    void aRedeemGoesToTheCardOnScreen()
    {
        QFETCH(bool, pointsProgramme);
        QFETCH(QJsonObject, card);
        QFETCH(QString, body);
        const QJsonObject settings = pointsProgramme ? points : stamps;
        open(list(settings));
        _f.reply("POST", redeem, QStringLiteral(R"({"success":true,"message":"The reward was given."})"));
        // Looked up with spaces round the number; the redeem body carries the trimmed number.
        lookUp(" 0754318062 ", found(card, true, settings));
        // Changing the field after the lookup must not change which card gets the reward.
        phone()->setText(QStringLiteral("0713605447"));
        const std::size_t from = _f.service.requests().size();
        button("redeem")->click();
        // Three requests follow the click, in this order: the redeem, a fresh lookup of the card,
        // then the list reload.
        QTRY_COMPARE(asked(from).size(), 3);
        _f.settle();
        QCOMPARE(asked(from), QStringList({"POST loyalty/redeem", "GET loyalty/member?phone=0754318062",
                                           "GET loyalty?sort=recent"}));
        QCOMPARE(QString::fromStdString(_f.sent("POST", redeem).at(0).body), body);
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("The reward was given."));
        // The field keeps what was typed into it.
        QCOMPARE(phone()->text(), QStringLiteral("0713605447"));
    }

    // A reward without an answer, the card failing to load again too: the
    // member reads that it may have been given and that Velmora could not
    // be reached to check, never the look-up's "No connection" as its
    // outcome; nothing can give it again meanwhile.
    void aLostRewardIsNotTakenForNoConnection()
    {
        open();
        lookUp("0754318062", found(member({{"ready", true}})));
        // A 30 ms back-off makes the retries come quickly.
        Writes::instance()->backOff = {30ms};
        // Neither the redeem nor the card's fresh lookup is answered.
        _f.reply("POST", redeem, local::Reply::unanswered());
        _f.reply("GET", lookupOf("0754318062"), local::Reply::unanswered());
        button("redeem")->click();
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("outcome_unreachable"))));
        // Waits for at least five lookups of the card in all, so the retries have had time to run.
        QTRY_VERIFY(_f.sent("GET", lookupOf("0754318062")).size() >= 5);
        QVERIFY(!_f.toasts().contains(QStringLiteral("No connection. Check your internet.")));
        // The button may show but must not be usable while the reward's outcome is unknown.
        QVERIFY(!(button("redeem")->isVisible() && button("redeem")->isEnabled()));
        // The unanswered reward is posted once and never again.
        QCOMPARE(int(_f.sent("POST", redeem).size()), 1);
    }

    // A reward without an answer whose card fails to load again: the card
    // keeps what it showed, its reward held with the write's note; the page
    // opened again says it is being checked over its load error.
    void aCardBeingCheckedStaysHeld()
    {
        open();
        lookUp("0754318062", found(member({{"ready", true}})));
        Writes::instance()->backOff = {30ms};
        // The key of this phone's redeem write, used to read the write's phase.
        const QString key = WriteOf(QStringLiteral("loyalty/redeem"), QStringLiteral("0754318062")).key();
        _f.reply("GET", lookupOf("0754318062"), local::Reply::unanswered());
        _f.reply("POST", redeem, local::Reply::unanswered());
        button("redeem")->click();
        // With the post unanswered, the write moves to its checking phase.
        QTRY_COMPARE(Writes::instance()->phase(key), Writes::Phase::checking);
        QTRY_VERIFY(_f.sent("GET", lookupOf("0754318062")).size() >= 4);
        QVERIFY(card()->isVisible());
        QCOMPARE(text("cardName"), QStringLiteral("Juma Mwakyusa"));
        QVERIFY(button("redeem")->isVisible());
        QVERIFY(!button("redeem")->isEnabled());
        auto *note = _screen->findChild<QLabel *>(QStringLiteral("writeNote"));
        // The write's note shows on the card, and it is not empty.
        QTRY_VERIFY(note->isVisible());
        QVERIFY(!note->text().isEmpty());

        // Opened again over it, its own load failing at the gateway.
        _f.reply("GET", recent, serverDown, 503);
        // A second loyalty screen is pushed over the first, and its list load fails with 503.
        _screen = new LoyaltyScreen;
        _f.navigator()->push(_screen);
        auto *body = _screen->findChild<LoadView *>();
        QTRY_COMPARE(body->phase(), LoadView::Phase::error);
        QTRY_VERIFY(body->loadError()->noteLabel()->isVisibleTo(body));
        // Its load error carries the view_checking note, because the redeem write is still being
        // checked.
        QCOMPARE(body->loadError()->noteLabel()->text(), uiText(QStringLiteral("view_checking")));
        // Opening the screen again posts nothing more.
        QCOMPARE(int(_f.sent("POST", redeem).size()), 1);
    }

    void aRefusedRedeemKeepsTheCard()
    {
        open();
        // The refusal comes with status 422 and the service's message.
        _f.reply("POST", redeem, QStringLiteral(R"({"success":false,"message":"The reward is not ready yet."})"), 422);
        lookUp("0754318062", found(member({{"ready", true}})));
        const std::size_t from = _f.service.requests().size();
        button("redeem")->click();
        QTRY_VERIFY(_f.shownToast());
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("The reward is not ready yet."));
        _f.settle();
        // A refused reward neither looks the card up again nor reloads the list.
        QCOMPARE(asked(from), QStringList{"POST loyalty/redeem"});
        QVERIFY(card()->isVisible());
        // The card stays, and its button is usable again.
        QVERIFY(button("redeem")->isEnabled());
    }

    // While a lookup runs, Enter and a tap on a member send nothing, as the disabled button.
    void nothingOvertakesALookup()
    {
        open(list(stamps, {member({{"phone", "0713605447"}})}));
        // The lookup's reply is held, so the lookup stays running while Enter and a tap are tried.
        _f.reply("GET", lookupOf("0754318062"), found(member()), 200, ScreenFixture::untilReleased);
        const std::size_t from = _f.service.requests().size();
        QTest::keyClicks(phone(), QStringLiteral("0754318062"));
        QTest::keyClick(phone(), Qt::Key_Return);
        QTRY_COMPARE(int(_f.sent("GET", lookupOf("0754318062")).size()), 1);
        QTest::keyClick(phone(), Qt::Key_Return);
        QTest::mouseClick(members(), Qt::LeftButton, {}, members()->rowRect(0).center());
        // The tap does not put the member's number into the field.
        QCOMPARE(phone()->text(), QStringLiteral("0754318062"));
        _f.release();
        _f.settle();
        // Only the first lookup went out.
        QCOMPARE(asked(from), QStringList{"GET loyalty/member?phone=0754318062"});
        QVERIFY(card()->isVisible());
    }

    void aFailedLookupKeepsTheCard()
    {
        open();
        lookUp("0754318062", found(member()));
        // A reply with success false shows its message as an error and keeps the card already on
        // screen.
        lookUp("0713605447", QStringLiteral(R"({"success":false,"message":"Try again later."})"));
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Try again later."));
        QCOMPARE(text("cardName"), QStringLiteral("Juma Mwakyusa"));
        QVERIFY(card()->isVisible());
    }

    void theSortChipsKeepTheCard()
    {
        open(list(stamps, {member()}));
        lookUp("0754318062", found(member()));
        // The best sort answers with no members.
        _f.reply("GET", "loyalty?sort=best", list(stamps, {}));
        auto *chips = _screen->findChild<ChoiceChips *>();
        QTest::mouseClick(chips->chip("best"), Qt::LeftButton);
        QTRY_COMPARE(rows()->rowCount(), 0);
        QCOMPARE(_screen->sort(), QStringLiteral("best"));
        QVERIFY(chips->chip("best")->isChecked());
        // The sort change keeps the card.
        QVERIFY(card()->isVisible());
        QTest::mouseClick(chips->chip("best"), Qt::LeftButton); // the selected one loads again
        // Clicking the chip that is already checked loads its list once more.
        QTRY_COMPARE(int(_f.sent("GET", "loyalty?sort=best").size()), 2);
    }

    void aFailedFirstLoadOffersARetry()
    {
        // A 500 on the first load shows the load error, and the retry then loads the one-member
        // list.
        _f.reply("GET", recent, serverDown, 500);
        _screen = _f.open(new LoyaltyScreen);
        checkLoadFailed(_screen);
        auto *body = _screen->findChild<LoadView *>();
        _f.reply("GET", recent, list(stamps, {member()}));
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(rows()->rowCount(), 1);
        QCOMPARE(body->phase(), LoadView::Phase::content);
    }

    // Against the sample business: a ready stamp card gets its reward.
    void aSampleReadyCardGetsItsReward()
    {
        // The sample business answers every target that has no registered reply.
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
        _screen = _f.open(new LoyaltyScreen);
        QCOMPARE(text("reward_ready"), QStringLiteral("1"));
        // The number is typed with spaces and still finds the card.
        QTest::keyClicks(phone(), QStringLiteral("0713 605 447"));
        button("lookup")->click();
        QTRY_VERIFY(card()->isVisible());
        QCOMPARE(text("cardName"), QStringLiteral("Amina Said"));
        QTRY_VERIFY(button("redeem")->isEnabled());
        // The card is ready, with all 10 circles filled.
        QCOMPARE(_screen->findChild<Stamps *>()->filled(), qint64(10));
        // The page stays where it is: with the reward's button just in view,
        // its click (which takes the focus, as a member's does) and the card's
        // new state leave the card in its place, though the focus moves on to
        // a control below the fold once the button is disabled.
        _f.window()->resize(480, 560);
        auto *area = _screen->findChild<QScrollArea *>();
        // Each zero wait lets the resize and the scroll be laid out before the next step reads
        // positions.
        QTest::qWait(0);
        area->ensureWidgetVisible(button("redeem"), 0, 0);
        QTest::qWait(0);
        // The card's top in window coordinates, compared before and after the reward.
        const auto cardTop = [this] { return card()->mapTo(_f.window(), QPoint(0, 0)).y(); };
        const int before = cardTop();
        QTest::mouseClick(button("redeem"), Qt::LeftButton);
        QTRY_COMPARE(text("reward_ready"), QStringLiteral("0"));
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("The reward was given."));
        // The reward empties the card.
        QCOMPARE(_screen->findChild<Stamps *>()->filled(), qint64(0));
        QVERIFY(!button("redeem")->isEnabled());
        _f.settle();
        QTest::qWait(0);
        QCOMPARE(cardTop(), before);
    }

    void closedDuringTheRequest()
    {
        open();
        // The lookup's reply is held until after the screen closes.
        _f.reply("GET", lookupOf("0754318062"), found(member()), 200, ScreenFixture::untilReleased);
        QTest::keyClicks(phone(), QStringLiteral("0754318062"));
        button("lookup")->click();
        QTRY_COMPARE(int(_f.sent("GET", lookupOf("0754318062")).size()), 1);
        _f.closeTop();
        // Closing deletes the screen, so the QPointer is null.
        QVERIFY(_screen.isNull());
        // The held reply then arrives with no screen left. No check follows, so the case passes
        // only if handling that late reply raises no failure.
        _f.release();
        _f.settle();
        QTest::qWait(50);
    }

    void languageSwitchedWhileShown_data()
    {
        bothLayouts();
    }
    void languageSwitchedWhileShown()
    {
        QFETCH(bool, wide);
        relayOut(wide);
        // A points programme, so the redeem button reads as the discount.
        open(list(points, {member()}));
        lookUp("0754318062", found(member({{"points", 250}}), true, points));
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(text("programmeState"), QStringLiteral("Uaminifu umewashwa"));
        QCOMPARE(text("rule"), QStringLiteral("2% ya kila malipo inarudi kama pointi za kutumia kama punguzo."));
        QCOMPARE(text("cardLine"), QStringLiteral("0754318062 · 5 ziara · TSh 12,000"));
        QCOMPARE(button("redeem")->text(), QStringLiteral("Toa punguzo"));
        // The progress text is the member's own and stays English; only the visits word is
        // translated.
        QCOMPARE(rows()->index(0).data(MemberRows::SubtitleRole).toString(),
                 QStringLiteral("3 of 8 stamps\n0754318062 · 5 ziara · TSh 12,000"));
    }
};

QTEST_MAIN(TestLoyalty)
#include "tst_loyalty.moc"
