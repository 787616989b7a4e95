/*
 * Drives the shop settings card on ShopScreen against the ScreenFixture's scripted service. Each
 * test scripts the reply to the paid-orders load, opens the screen on its settings segment, works
 * the card's switches and fields, and then checks the POSTed body, the toasts, how many loads went
 * out and the open pill. The fixture is set up and signed in before each test and torn down after
 * it, so scripted replies and the sent log start empty every time. The helpers look widgets up by
 * object name under whichever card exists now. Leaving a segment and coming back builds a new
 * card, so results must be fetched again afterwards, not kept.
 */
#include "core/writes.h"
#include "selling/shop_screen.h"
#include "selling/shop_settings.h"
#include "support/screen_fixture.h"
#include "ui/common/pill.h"
#include "ui/common/segmented.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_field.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// The request the screen loads its shop from; loads() counts GETs of it, so each reload adds one.
const std::string paidList = "shop?show=paid";

// Builds the compact JSON the shop load answers with. `manage` becomes can_manage, which one test
// sets false to lock the card, and the orders list is always empty.
QString shop(const QJsonObject &settings, bool manage = true)
{
    const QJsonObject reply{{"success", true},
                            {"can_manage", manage},
                            {"link", "https://pay.velmora.co.tz/@mama/shop"},
                            {"settings", settings},
                            {"orders", QJsonArray{}}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// An open shop with pickup on and a note, and delivery off with no fee key. The first data row
// shows that a missing fee is sent as "0".
const QJsonObject someSettings{{"enabled", true}, {"intro", "Karibu"}, {"pickup", true}, {"pickup_note", "Sinza"},
                               {"delivery", false}};

} // namespace

class TestShopSettings : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer, so it reads null once the screen is destroyed.
    QPointer<ShopScreen> _screen;

    // The reply must be scripted before the screen is made, because its first load goes out when
    // it opens. Selecting the settings segment afterwards is what makes card() find a card.
    void open(const QString &reply)
    {
        _f.reply("GET", paidList, reply);
        _screen = _f.open(new ShopScreen);
        segment(ShopScreen::settings);
    }
    // Segment buttons are looked up by the segment's number as text.
    void segment(int which) { _screen->findChild<SegmentedBar *>()->button(QString::number(which))->click(); }
    ShopSettings *card() const { return _screen->findChild<ShopSettings *>(); }
    // Both helpers go through card(), so they only work while the settings segment is shown; with
    // no card they dereference null.
    SwitchButton *toggle(const char *name) const { return ScreenFixture::child<SwitchTile>(card(), name)->toggle(); }
    QLineEdit *edit(const char *name) const { return ScreenFixture::child<TextField>(card(), name)->edit(); }
    QPushButton *save() const { return card()->findChild<QPushButton *>(QStringLiteral("save_settings")); }
    // 1 right after open(), 2 after one reload.
    int loads() const { return int(_f.sent("GET", paidList).size()); }

private slots:
    // The local service starts once for the whole case; setUp() and tearDown() run around each
    // test.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("links.view")});
    }
    void cleanup() { _f.tearDown(); }

    void theBodyInOrderWithJsonBooleans_data()
    {
        QTest::addColumn<QJsonObject>("settings");
        QTest::addColumn<QStringList>("flip");
        QTest::addColumn<QString>("body");
        // Pickup switched off still sends its note text, and delivery switched on with an empty
        // fee field sends "0".
        QTest::newRow("pickup off keeps its text; no fee gives 0")
            << someSettings << QStringList{"pickup", "delivery"}
            << R"({"shop_enabled":true,"shop_intro":"Karibu","shop_pickup":false,"shop_pickup_note":"Sinza",)"
               R"("shop_delivery":true,"shop_delivery_fee":"0"})";
        // An "enabled" of 1, which is not a JSON boolean, is read as closed. The fee stays in the
        // body as the string "2500" although its switch is flipped off.
        QTest::newRow("closed, a fee hidden by its switch")
            << QJsonObject{{"enabled", 1}, {"delivery", true}, {"delivery_fee", 2500}} << QStringList{"delivery"}
            << R"({"shop_enabled":false,"shop_intro":"","shop_pickup":false,"shop_pickup_note":"",)"
               R"("shop_delivery":false,"shop_delivery_fee":"2500"})";
    }
    void theBodyInOrderWithJsonBooleans()
    {
        QFETCH(QJsonObject, settings);
        QFETCH(QStringList, flip);
        QFETCH(QString, body);
        open(shop(settings));
        // toggle() takes a const char*, hence the Latin-1 conversion.
        for (const QString &name : std::as_const(flip))
            toggle(name.toLatin1().constData())->click();
        // Each text field is visible exactly while its switch is on.
        QCOMPARE(edit("pickup_note")->isVisible(), toggle("pickup")->isChecked());
        QCOMPARE(edit("fee")->isVisible(), toggle("delivery")->isChecked());
        _f.reply("POST", "shop/settings", R"({"success":true,"message":"Shop settings saved."})");
        // The reload after the save answers closed, so the pill check at the end shows that the
        // reload's reply was applied.
        _f.reply("GET", paidList, shop(QJsonObject{{"enabled", false}}));
        save()->click();
        // QTRY because the save is sent asynchronously after the click.
        QTRY_COMPARE(_f.sent("POST", "shop/settings").size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(_f.sent("POST", "shop/settings").at(0).body), body);
        QTRY_COMPARE(_f.toasts(), QStringList{"Shop settings saved."});
        QTRY_COMPARE(loads(), 2);
        _f.settle();
        // Still 2 after settling, so the save caused exactly one reload.
        QCOMPARE(loads(), 2); // once
        QCOMPARE(ScreenFixture::child<Pill>(_screen, "openPill")->label(), QStringLiteral("Closed"));
    }

    // An F5 reload keeps what was typed or switched on the current card. Only a card built anew
    // takes the server's values.
    void typedTextStaysOverAReload()
    {
        open(shop(someSettings));
        edit("intro")->setText(QStringLiteral("Karibu sana"));
        toggle("shop_open")->click();
        // The reload's reply deliberately differs from the edits, so that keeping them is visible.
        _f.reply("GET", paidList, shop(QJsonObject{{"enabled", true}, {"intro", "Kutoka kwa seva"}}));
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(loads(), 2);
        _f.settle();
        QCOMPARE(edit("intro")->text(), QStringLiteral("Karibu sana"));
        QVERIFY(!toggle("shop_open")->isChecked());

        // Another segment and back: a fresh card from the reply shown now.
        segment(ShopScreen::orders);
        // Switching segments destroys the card; card() is null until settings is shown again.
        QTRY_VERIFY(!card());
        segment(ShopScreen::settings);
        QCOMPARE(edit("intro")->text(), QStringLiteral("Kutoka kwa seva"));
        QVERIFY(toggle("shop_open")->isChecked());
    }

    void aMemberWhoMayNotManage()
    {
        open(shop(someSettings, false));
        // Either no save button at all or a hidden one is accepted.
        QVERIFY(!save() || !save()->isVisible());
        for (const char *name : {"shop_open", "pickup", "delivery"})
            QVERIFY2(!toggle(name)->isEnabled(), name);
        for (const char *name : {"intro", "pickup_note"})
            QVERIFY2(!edit(name)->isEnabled(), name);
        // Locked fields still show the loaded values.
        QCOMPARE(edit("pickup_note")->text(), QStringLiteral("Sinza"));
        ScreenFixture::child<SwitchTile>(card(), "pickup")->setFocus();
        // Space on the focused tile must not flip its disabled switch, so pickup stays on as
        // loaded.
        QTest::keyClick(ScreenFixture::child<SwitchTile>(card(), "pickup"), Qt::Key_Space);
        QVERIFY(toggle("pickup")->isChecked());
    }

    // The shop opened by a save without an answer, while the shop's own load
    // fails and the list of every order answers: the pill still says
    // "Closed" and nothing is said to be checked; the save stays held with
    // its note, also on the card made again. Once the shop's own load
    // answers, the pill shows the shop open, then "checked".
    void aSaveIsCheckedByTheShopsOwnLoad()
    {
        // A short back-off keeps the repeated checking loads within the QTRY waits.
        Writes::instance()->backOff = {std::chrono::milliseconds(30)};
        open(shop(QJsonObject{{"enabled", false}}));
        toggle("shop_open")->click();
        // The save's POST never gets a reply.
        _f.reply("POST", "shop/settings", local::Reply::unanswered());
        // An HTML 502 page is not an answer from the service itself.
        local::Reply gateway = local::Reply::json("<html><body><h1>502 Bad Gateway</h1></body></html>", 502);
        gateway.contentType = "text/html";
        const QString opened = shop(QJsonObject{{"enabled", true}});
        local::Reply answer = local::Reply::json(opened.toStdString());
        // The third checking load is held until release(), so the test can inspect the state while
        // it is pending.
        answer.held = true;
        // The all-orders list answers "open" straight away; the pill staying "Closed" shows that
        // this reply is not taken as the check.
        _f.reply("GET", "shop?show=all", opened);
        // Paid-list replies are used in order: two gateway pages, the held open answer, then a
        // plain one.
        _f.replies("GET", paidList, {gateway, gateway, answer, local::Reply::json(opened.toStdString())});
        save()->click();
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("outcome_unreachable"))));
        // The open's load plus the three scripted checks have gone out, the last one still held.
        QTRY_VERIFY(_f.sent("GET", paidList).size() >= 4);
        QVERIFY(!_f.toasts().contains(uiText(QStringLiteral("outcome_checked"))));
        QCOMPARE(ScreenFixture::child<Pill>(_screen, "openPill")->label(), QStringLiteral("Closed"));
        segment(ShopScreen::orders);
        QTRY_VERIFY(!card());
        segment(ShopScreen::settings);
        // A card made again while the write is unsettled keeps save disabled and shows the same
        // note.
        QVERIFY(!save()->isEnabled());
        QTRY_COMPARE(ScreenFixture::child<QLabel>(card(), "writeNote")->text(), uiText(QStringLiteral("outcome_unreachable")));

        _f.release();
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("outcome_checked"))));
        QCOMPARE(ScreenFixture::child<Pill>(_screen, "openPill")->label(), QStringLiteral("Open"));
        QTRY_VERIFY(save()->isEnabled());
        _f.settle();
        // The save was never resent.
        QCOMPARE(int(_f.sent("POST", "shop/settings").size()), 1);
    }

    void aRefusalToastsRedAndKeepsTheCard()
    {
        open(shop(someSettings));
        edit("intro")->setText(QStringLiteral("Habari"));
        // A 422 refusal carrying the service's message.
        _f.reply("POST", "shop/settings", R"({"success":false,"message":"The settings could not be read."})", 422);
        save()->click();
        QTRY_VERIFY(_f.shownToast());
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("The settings could not be read."));
        QTRY_VERIFY(save()->isEnabled());
        QCOMPARE(edit("intro")->text(), QStringLiteral("Habari"));
        // A refusal causes no reload; only the open's load was sent.
        QCOMPARE(loads(), 1);
    }
};

QTEST_MAIN(TestShopSettings)
#include "tst_shop_settings.moc"
