/*
 * Tests the shop screen: its header and figures, the filter chips, OrderList's painted order
 * cards, and the actions on them, including how Writes holds and checks writes to orders. Replies
 * are queued on the fixture's local service before open() pushes a ShopScreen, which loads the
 * paid list. Tests then click painted buttons through the window, read each card's texts from its
 * face, and count the requests the fixture recorded. Replies that are delayed, held until
 * _f.release(), or never answered set the order of events in the tests of double clicks, late
 * answers, reopening and sign-outs. The card layout is also checked directly through OrderLayout
 * at fixed widths in both languages.
 */
#include "core/translations.h"
#include "core/writes.h"
#include "ui/common/ui_text.h"
#include "selling/shop_orders.h"
#include "selling/shop_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/floating_button.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/overlays.h"
#include "ui/common/pill.h"
#include "ui/common/segmented.h"
#include "ui/common/toast.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QMouseEvent>
#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// The first load of every ShopScreen; loads() counts it by default.
const std::string paidList = "shop?show=paid";

// Returns a paid delivery order with id 4101 and code SH-1042. Each key of more replaces a
// default, so a test sets only the fields it is about.
QJsonObject order(const QJsonObject &more = {})
{
    QJsonObject out{{"id", 4101},
                    {"code", "SH-1042"},
                    {"status", "paid"},
                    {"status_label", "Paid"},
                    {"total", 14900},
                    {"item_count", 5},
                    {"items", QJsonArray{QJsonObject{{"name", "Sukari"}, {"qty", 2}, {"price", 3200}}}},
                    {"delivery", "delivery"},
                    {"address", "Mbezi Beach"},
                    {"customer_name", "Amina Said"},
                    {"customer_phone", "0713 605 447"},
                    {"whatsapp", "255713605447"}};
    for (auto it = more.begin(); it != more.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

// A shop reply with a link, open, one paid order unless told otherwise.
QString shop(const QJsonObject &more = {})
{
    // The counts (paid 1, all 4, sales 52000) and the single product give the figures
    // theHeaderAndFigures expects: 1, 1 and TSh 52,000.
    QJsonObject reply{{"success", true},
                      {"can_manage", true},
                      {"link", "https://pay.velmora.co.tz/@mama/shop"},
                      {"settings", QJsonObject{{"enabled", true}}},
                      {"counts", QJsonObject{{"paid", 1}, {"all", 4}, {"sales_month", 52000}}},
                      {"products", QJsonArray{QJsonObject{{"id", "p1"}, {"name", "Sukari"}, {"price", 3200}}}},
                      {"orders", QJsonArray{order()}}};
    for (auto it = more.begin(); it != more.end(); ++it)
        reply.insert(it.key(), it.value());
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

} // namespace

class TestShop : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<ShopScreen> _screen;

    // The default argument is evaluated at each call, so every open() without a reply builds a
    // fresh default shop.
    void open(const QString &reply = shop())
    {
        _f.reply("GET", paidList, reply);
        _screen = _f.open(new ShopScreen);
    }
    OrderList *orders() const { return _screen->findChild<OrderList *>(); }
    // Whether the page has laid the list out: a pending layout still has it at
    // the height of the cards before (a point on a card may lie outside it)
    // and maybe without the scroll bar that narrows it.
    static bool laidOut(const OrderList *list)
    {
        // The height equals heightForWidth at the current width only once layout has caught up.
        // The zero check rejects a list that has not been sized yet.
        return list->height() > 0 && list->height() == list->heightForWidth(list->width());
    }
    // Every text card `index` shows, in its order: the code first.
    QStringList texts(int index) const { return orders()->orders()->face(index).texts(); }
    // Button texts in card order, compared against lists such as {"Call", "WhatsApp", ...}.
    QStringList buttons(int index) const { return orders()->buttonTexts(index); }
    // Clicks a card's painted button where it shows, scrolled into view, as
    // a member does: through the window (a dialog over it takes the click).
    void click(int index, const QString &name) const
    {
        OrderList *list = orders();
        // Waits for layout first, since a button rectangle from a stale layout could lie outside
        // the list.
        QTRY_VERIFY(laidOut(list));
        const QRect button = list->buttonRect(index, name);
        // An empty rectangle means the card shows no button by that name; the name is printed on
        // failure.
        QVERIFY2(!button.isEmpty(), qPrintable(name));
        auto *scroll = ScreenFixture::child<QScrollArea>(_screen, "shopList");
        // Mapped into the scroll area's widget, so ensureVisible can scroll that point into view
        // before the click.
        const QPoint centre = list->mapTo(scroll->widget(), button.center());
        scroll->ensureVisible(centre.x(), centre.y());
        QWidget *top = list->window();
        // The click goes to the window handle at the mapped point, so whatever lies on top there,
        // a dialog included, receives it.
        QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, list->mapTo(top, button.center()));
    }
    QWidget *named(const char *name) const { return ScreenFixture::child(_screen, name); }
    int loads(const std::string &target = paidList) const { return int(_f.sent("GET", target).size()); }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("links.view")});
    }
    void cleanup() { _f.tearDown(); }

    void noAddressShowsOnlyTheWayToChooseOne()
    {
        // An empty link is the case with no address.
        open(shop({{"link", ""}}));
        QVERIFY(named("noAddress")->isVisible());
        QVERIFY(!named("top")->isVisible()); // no figures, no segments, no orders
        QVERIFY(!_screen->findChild<FloatingButton *>()->isVisible());
        // Even on segment "1" the floating button stays hidden when there is no address.
        _screen->findChild<SegmentedBar *>()->button(QStringLiteral("1"))->click();
        QVERIFY(!_screen->findChild<FloatingButton *>()->isVisible());
    }

    void chooseMyAddressGoesToTheQrTab()
    {
        open(shop({{"link", ""}}));
        // Depth 2 puts the shop above a first screen. Choosing an address must pop back to depth 1
        // on the scan tab.
        QCOMPARE(_f.navigator()->depth(), 2);
        static_cast<QPushButton *>(named("choose_my_address"))->click();
        QCOMPARE(_f.navigator()->depth(), 1);
        QCOMPARE(_f.state->tab, QStringLiteral("scan"));
    }

    void theHeaderAndFigures()
    {
        open();
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "link")->text(), QStringLiteral("pay.velmora.co.tz/@mama/shop"));
        QCOMPARE(ScreenFixture::child<Pill>(_screen, "openPill")->label(), QStringLiteral("Open"));
        QStringList figures;
        // Figures are gathered in this fixed order by each tile's figure property, so the
        // comparison checks their order as well as their values.
        for (const char *name : {"to_deliver", "products", "sales_this_month"})
            for (QFrame *tile : _screen->findChildren<QFrame *>())
                if (tile->property("figure").toString() == QLatin1String(name))
                    figures << ScreenFixture::child<QLabel>(tile, "value")->text();
        QCOMPARE(figures, QStringList({"1", "1", "TSh 52,000"}));
        QCOMPARE(_screen->findChild<ChoiceChips *>()->chip(QStringLiteral("paid"))->text(), QStringLiteral("To deliver 1"));
        // The reply has no closed count, so the closed chip reads 0.
        QCOMPARE(_screen->findChild<ChoiceChips *>()->chip(QStringLiteral("closed"))->text(),
                 QStringLiteral("Cancelled / expired 0"));

        // The whole link, with its scheme, is what is copied.
        static_cast<QPushButton *>(named("copy"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://pay.velmora.co.tz/@mama/shop"));
        // Copying also toasts "Copied".
        QCOMPARE(_f.toasts(), QStringList{"Copied"});
    }

    void aSlowChipReplyOvertakenIsDropped()
    {
        open();
        // The pending reply is delayed 400 ms, so it arrives after the later all reply and must be
        // dropped.
        _f.reply("GET", "shop?show=pending", shop({{"orders", QJsonArray{order({{"code", "SLOW"}})}}}), 200, 400ms);
        _f.reply("GET", "shop?show=all", shop({{"orders", QJsonArray{order({{"code", "ALL"}})}}}));
        auto *chips = _screen->findChild<ChoiceChips *>();
        chips->chip(QStringLiteral("pending"))->click();
        chips->chip(QStringLiteral("all"))->click();
        _f.settle();
        // The pending request was still sent once, yet the filter stays all and the first card is
        // ALL, not SLOW.
        QCOMPARE(loads("shop?show=pending"), 1);
        QCOMPARE(_screen->filter(), QStringLiteral("all"));
        QCOMPARE(texts(0).first(), QStringLiteral("ALL"));

        // The chosen chip once more reloads, and stays chosen.
        chips->chip(QStringLiteral("all"))->click();
        _f.settle();
        // A second load of all shows that clicking the chosen chip reloads rather than being
        // ignored.
        QCOMPARE(loads("shop?show=all"), 2);
        QVERIFY(chips->chip(QStringLiteral("all"))->isChecked());
    }

    void theEmptyOrderTexts_data()
    {
        QTest::addColumn<QJsonObject>("counts");
        QTest::addColumn<QString>("text");
        // With no counts, or with all at 0, the first-time text shows. A nonzero all means there
        // are orders under other filters, so the shorter text shows.
        QTest::newRow("no counts") << QJsonObject{} << "No orders yet. Add products, open the shop and share its link.";
        QTest::newRow("all 0") << QJsonObject{{"all", 0}} << "No orders yet. Add products, open the shop and share its link.";
        QTest::newRow("orders elsewhere") << QJsonObject{{"all", 3}} << "No orders here.";
    }
    void theEmptyOrderTexts()
    {
        QFETCH(QJsonObject, counts);
        QFETCH(QString, text);
        open(shop({{"orders", QJsonArray{}}, {"counts", counts}}));
        QVERIFY(named("noOrders")->isVisible());
        // The expected text is the last label inside noOrders.
        QCOMPARE(named("noOrders")->findChildren<QLabel *>().constLast()->text(), text);
    }

    void theActionTable_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QStringList>("buttons");
        // Paid offers a mark button whose text follows the delivery kind, pending offers only
        // Cancel, and fulfilled or expired offer none. A non-manager gets only the two links.
        QTest::newRow("paid, delivered") << true << QJsonObject{{"status", "paid"}}
                                         << QStringList{"Call", "WhatsApp", "Mark delivered", "Cancel"};
        QTest::newRow("paid, collected") << true << QJsonObject{{"status", "paid"}, {"delivery", "pickup"}}
                                         << QStringList{"Call", "WhatsApp", "Mark collected", "Cancel"};
        QTest::newRow("pending") << true << QJsonObject{{"status", "pending"}}
                                 << QStringList{"Call", "WhatsApp", "Cancel"};
        QTest::newRow("fulfilled") << true << QJsonObject{{"status", "fulfilled"}} << QStringList{"Call", "WhatsApp"};
        QTest::newRow("expired") << true << QJsonObject{{"status", "expired"}} << QStringList{"Call", "WhatsApp"};
        QTest::newRow("not a manager") << false << QJsonObject{{"status", "paid"}} << QStringList{"Call", "WhatsApp"};
    }
    void theActionTable()
    {
        QFETCH(bool, manager);
        QFETCH(QJsonObject, fields);
        QFETCH(QStringList, buttons);
        open(shop({{"can_manage", manager}, {"orders", QJsonArray{order(fields)}}}));
        // this-> is needed because the fetched local named buttons hides the member function.
        QCOMPARE(this->buttons(0), buttons);
    }

    void theCardShowsTheOrder()
    {
        // The first order has a fee, one item and a note; the second is a pickup with an empty
        // address.
        open(shop({{"orders", QJsonArray{order({{"delivery_fee", 3000}, {"item_count", 1}, {"note", "Getini"}}),
                                         order({{"delivery", "pickup"}, {"address", ""}})}}}));
        const QStringList first = texts(0);
        // 2 × Sukari at 3200 gives the item amount TSh 6,400, and item_count 1 gives the singular
        // "1 item".
        for (const char *text : {"SH-1042", "TSh 14,900", "1 item", "2 × Sukari", "TSh 6,400", "Delivery fee",
                                 "TSh 3,000", "Amina Said · 0713 605 447", "Deliver to", "Mbezi Beach", "Getini"})
            QVERIFY2(first.contains(QString::fromUtf8(text)), text);
        const QStringList second = texts(1);
        // The second card keeps the default item_count of 5 and, as a pickup, has no delivery fee
        // line.
        QVERIFY(second.contains(QStringLiteral("5 items")));
        QVERIFY(second.contains(QStringLiteral("The customer collects")));
        QVERIFY(!second.contains(QStringLiteral("Delivery fee")));
    }

    void theLinksOfAnOrder_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QJsonObject>("member");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("chat");
        // The percent-encoded greeting every row shares; the rows differ in the business name and
        // the number.
        const QString greeting = QStringLiteral("Habari%20Amina%20Said%2C%20kuhusu%20oda%20yako%20SH-1042%20kutoka%20");
        QTest::newRow("Swahili in English too")
            << "en" << QJsonObject{} << QJsonObject{} << "tel:+255713605447"
            << "https://wa.me/255713605447?text=" + greeting + "Duka%20la%20Mama%20Neema%3A";
        // The tab inside the phone is dropped like the spaces. With the business name removed, the
        // message ends in just the encoded colon.
        QTest::newRow("no business name")
            << "sw" << QJsonObject{{"customer_phone", "0712 345\t678"}} << QJsonObject{{"business_name", QJsonValue()}}
            << "tel:+255712345678" << "https://wa.me/255713605447?text=" + greeting + "%3A";
        // The & must go out as %26, so it cannot start a new query parameter.
        QTest::newRow("an & in the name") << "sw" << QJsonObject{} << QJsonObject{{"business_name", "Mama & Co"}}
                                          << "tel:+255713605447"
                                          << "https://wa.me/255713605447?text=" + greeting + "Mama%20%26%20Co%3A";
        // Every special character of the whatsapp field is encoded, so it stays in the path and
        // text is the only query.
        QTest::newRow("a number holding a query")
            << "en" << QJsonObject{{"whatsapp", "255?text=x#y/z"}} << QJsonObject{} << "tel:+255713605447"
            << "https://wa.me/255%3Ftext%3Dx%23y%2Fz?text=" + greeting + "Duka%20la%20Mama%20Neema%3A";
        // An empty number leaves wa.me/ followed only by the query.
        QTest::newRow("no number") << "en" << QJsonObject{{"whatsapp", ""}} << QJsonObject{} << "tel:+255713605447"
                                   << "https://wa.me/?text=" + greeting + "Duka%20la%20Mama%20Neema%3A";
    }
    void theLinksOfAnOrder()
    {
        QFETCH(QString, lang);
        QFETCH(QJsonObject, fields);
        QFETCH(QJsonObject, member);
        QFETCH(QString, call);
        QFETCH(QString, chat);
        // A null business_name means removing that key from the signed-in user. Any other
        // non-empty member object signs in again with it.
        if (member.contains(QStringLiteral("business_name")) && member.value(QStringLiteral("business_name")).isNull()) {
            QJsonObject user = *_f.state->user;
            user.remove(QStringLiteral("business_name"));
            _f.state->signedInAs(user);
        } else if (!member.isEmpty()) {
            _f.signIn({QStringLiteral("links.view")}, member);
        }
        // The API language is set before opening, so the links are built under it.
        _f.state->api.lang = lang;
        open(shop({{"orders", QJsonArray{order(fields)}}}));
        click(0, QStringLiteral("call"));
        click(0, QStringLiteral("whatsapp"));
        // Each URL is recorded with an "external " prefix, and both must open in click order.
        QTRY_COMPARE(_f.platform->urls.opened, QStringList({"external " + call, "external " + chat}));
    }

    void fulfilAsksNothingAndSendsTheIdAsSent_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QString>("sent");
        // The id is sent back with the JSON type it came with: 4101 stays a number, and "A-7"
        // stays a string.
        QTest::newRow("a number") << QJsonValue(4101) << R"({"id":4101,"action":"fulfil"})";
        QTest::newRow("a text") << QJsonValue("A-7") << R"({"id":"A-7","action":"fulfil"})";
    }
    void fulfilAsksNothingAndSendsTheIdAsSent()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QString, sent);
        open(shop({{"orders", QJsonArray{order({{"id", id}})}}}));
        _f.reply("POST", "shop/order", R"({"success":true,"message":"Order SH-1042 marked delivered."})");
        click(0, QStringLiteral("fulfil"));
        QCOMPARE(buttons(0), QStringList({"Call", "WhatsApp", "Mark delivered", "Cancel"})); // still offered while it runs
        // Fulfil asks no question.
        QVERIFY(!_f.dialog());
        QTRY_COMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(_f.sent("POST", "shop/order").at(0).body), sent);
        QTRY_COMPARE(_f.toasts(), QStringList{"Order SH-1042 marked delivered."});
        // Two loads: the first open plus one reload after the answer.
        QTRY_COMPARE(loads(), 2);
    }

    void cancelAsksFirst_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("confirm");
        // A paid order gets the longer question about a refund; a pending one gets the short one.
        const QString paid = QStringLiteral("Cancel this paid order? The customer paid: give the money back with a refund afterwards.");
        QTest::newRow("paid, confirmed") << "paid" << paid << true;
        QTest::newRow("paid, declined") << "paid" << paid << false;
        QTest::newRow("pending, confirmed") << "pending" << "Cancel this order?" << true;
        QTest::newRow("pending, declined") << "pending" << "Cancel this order?" << false;
    }
    void cancelAsksFirst()
    {
        QFETCH(QString, status);
        QFETCH(QString, question);
        QFETCH(bool, confirm);
        open(shop({{"orders", QJsonArray{order({{"status", status}})}}}));
        _f.reply("POST", "shop/order", R"({"success":true,"message":"Cancelled."})");
        click(0, QStringLiteral("cancel"));
        QTRY_VERIFY(_f.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        QCOMPARE(ScreenFixture::child<QLabel>(_f.dialog(), "message")->text(), question);
        QCOMPARE(ScreenFixture::child<QPushButton>(_f.dialog(), "confirm")->text(), QStringLiteral("Cancel order"));
        QVERIFY(_f.clickInDialog(confirm ? QStringLiteral("confirm") : QStringLiteral("cancel")));
        // settle runs once before waiting for the dialog to close and once after, so any post or
        // reload the choice starts has run before counting.
        _f.settle();
        QTRY_VERIFY(!_f.dialog());
        _f.settle();
        QCOMPARE(_f.sent("POST", "shop/order").size(), std::size_t(confirm ? 1 : 0));
        if (confirm)
            QCOMPARE(_f.sent("POST", "shop/order").at(0).body, std::string(R"({"id":4101,"action":"cancel"})"));
        // Only a confirmed cancel reloads.
        QCOMPARE(loads(), confirm ? 2 : 1);
    }

    // The issue's case: a double click on an order's action posted twice, the
    // second refused. One action runs at a time, from its question to its answer.
    void aDoubleClickPostsOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("fulfil") << "fulfil";
        QTest::newRow("cancel: one question") << "cancel";
    }
    void aDoubleClickPostsOnce()
    {
        QFETCH(QString, action);
        open();
        // The answer is delayed 200 ms, so the second click lands while the first action is still
        // running.
        _f.reply("POST", "shop/order", R"({"success":true,"message":"Done."})", 200, 200ms);
        click(0, action);
        click(0, action);
        if (action == QLatin1String("cancel")) {
            QTRY_VERIFY(_f.dialog());
            QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
            // For cancel, the second click must not stack a second question: exactly one dialog.
            QCOMPARE(_f.window()->findChildren<QDialog *>().size(), 1);
            QVERIFY(_f.clickInDialog(QStringLiteral("confirm")));
        }
        QTRY_COMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
        QTRY_COMPARE(_f.toasts(), QStringList{"Done."});
        _f.settle();
        // After settling there is still one post, and the toast is not an error, so no refused
        // second post happened.
        QCOMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
        QVERIFY(!_f.shownToast()->isError());
        QVERIFY(!_f.dialog());
    }

    void aFailedActionToastsRedAndKeepsTheOrder()
    {
        open();
        _f.reply("POST", "shop/order", R"({"success":false,"message":"This order cannot be changed that way."})", 422);
        click(0, QStringLiteral("fulfil"));
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("This order cannot be changed that way."));
        QVERIFY(_f.shownToast()->isError());
        _f.settle();
        // A failed action reloads nothing, and the card keeps showing SH-1042.
        QCOMPARE(loads(), 1);
        QCOMPARE(texts(0).first(), QStringLiteral("SH-1042"));
    }

    void aFailedFirstLoadThenAFailedReload()
    {
        // The first load fails with 500, so the load error shows instead of the shop.
        _f.reply("GET", paidList, R"({"success":false,"message":"Hitilafu"})", 500);
        _screen = _f.open(new ShopScreen);
        QVERIFY(_screen->findChild<LoadError *>()->isVisible());
        _f.reply("GET", paidList, shop());
        _screen->findChild<LoadError *>()->retryButton()->click();
        QTRY_VERIFY(named("top")->isVisible());
        _f.reply("GET", paidList, R"({"success":false,"message":"Hitilafu"})", 500);
        // F5 reloads, and this time the reload fails too.
        QTest::keyClick(_screen, Qt::Key_F5);
        _f.settle();
        QVERIFY(named("top")->isVisible()); // a failed reload changes nothing on screen
        // The failed reload shows no toast either.
        QVERIFY(_f.toasts().isEmpty());
    }

    void manyOrdersScrolledToTheLast()
    {
        QJsonArray many;
        for (int i = 0; i < 80; ++i)
            many.append(order({{"id", i}, {"code", QStringLiteral("SH-%1").arg(i)}}));
        open(shop({{"orders", many}}));
        OrderList *list = orders();
        QCOMPARE(list->rowCount(), 80);
        // Every card sits below the one before it, as wide as the list, and the list holds them all.
        for (int i = 1; i < 80; ++i)
            QVERIFY(list->rowRect(i).top() > list->rowRect(i - 1).bottom());
        QCOMPARE(list->rowRect(79).width(), list->width());
        // Waits because the list's height catches up only once layout settles.
        QTRY_VERIFY(list->height() > list->rowRect(79).bottom());
        QCOMPARE(texts(79).first(), QStringLiteral("SH-79"));

        // Scrolled to its end, the last card's button acts on the last order.
        auto *scroll = ScreenFixture::child<QScrollArea>(_screen, "shopList");
        // Scrolls to the end first; click() also scrolls the button into view.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        _f.reply("POST", "shop/order", R"({"success":true,"message":"Done."})");
        click(79, QStringLiteral("fulfil"));
        QTRY_COMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
        // Id 79 in the body shows the button acted on the last order.
        QCOMPARE(_f.sent("POST", "shop/order").at(0).body, std::string(R"({"id":79,"action":"fulfil"})"));
    }

    // The keyboard reaches every button: Left and Right choose it on the
    // current card, Enter presses it.
    void theKeyboardPressesAButton()
    {
        open(shop({{"orders", QJsonArray{order({{"code", "A"}}), order({{"id", 4102}, {"code", "B"}})}}}));
        _f.reply("POST", "shop/order", R"({"success":true,"message":"Done."})");
        OrderList *list = orders();
        list->setFocus();
        // Down moves the current card from 0 to 1.
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentRow(), 1);
        // The buttons are Call, WhatsApp, Mark delivered, Cancel. Starting at 0, Right, Right,
        // Right reach 3 and Left returns to 2, Mark delivered, so Return fulfils order 4102.
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left})
            QTest::keyClick(list, key);
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
        QCOMPARE(_f.sent("POST", "shop/order").at(0).body, std::string(R"({"id":4102,"action":"fulfil"})"));
        // Another card starts from its first button.
        QTest::keyClick(list, Qt::Key_Up);
        // Space presses too. Card A starts on Call, so its tel: link opens.
        QTest::keyClick(list, Qt::Key_Space);
        QTRY_COMPARE(_f.platform->urls.opened, QStringList({"external tel:+255713605447"}));
    }

    // A press that began on a card's button and ends after the cards changed
    // under the pointer, or on another button, runs nothing: whatever lies
    // under the release now may be another order's button or another action.
    void aPressRunsOnlyTheButtonItBeganOn_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("startButton");
        QTest::addColumn<QString>("endButton");
        // A reload puts B first, so the same spot shows another order's fulfil. Filter, language
        // and resize put cancel under the pointer, and slide moves from call onto whatsapp.
        QTest::newRow("reloaded: another order first") << "reload" << "fulfil" << "fulfil";
        QTest::newRow("another filter") << "filter" << "fulfil" << "cancel";
        QTest::newRow("another language") << "language" << "fulfil" << "cancel";
        QTest::newRow("narrower") << "resize" << "fulfil" << "cancel";
        QTest::newRow("slid onto the next button") << "slide" << "call" << "whatsapp";
    }
    void aPressRunsOnlyTheButtonItBeganOn()
    {
        QFETCH(QString, change);
        QFETCH(QString, startButton);
        QFETCH(QString, endButton);
        const QJsonObject other = order({{"id", 4102}, {"code", "B"}, {"customer_phone", "0755 000 111"}});
        open(shop({{"orders", QJsonArray{order({{"code", "A"}}), other}}}));
        _f.reply("POST", "shop/order", R"({"success":true,"message":"Done."})");
        OrderList *list = orders();
        QTRY_VERIFY(laidOut(list));
        const QRect start = list->buttonRect(0, startButton);
        // For slide, the press is 2 pixels inside call's right edge and the release 2 pixels
        // inside whatsapp's left edge.
        const QPoint pressAt = change == QLatin1String("slide") ? QPoint(start.right() - 2, start.center().y())
                                                                : start.center();
        // The global position is kept, so for every change but slide the release reports the
        // pointer where it was pressed.
        const QPoint pressGlobal = list->mapToGlobal(pressAt);
        // Only the press goes through QTest. The release is built and sent by hand below, after
        // the change.
        QTest::mousePress(list, Qt::LeftButton, {}, pressAt);

        if (change == QLatin1String("reload")) {
            _f.reply("GET", paidList, shop({{"orders", QJsonArray{other}}}));
            QTest::keyClick(_screen, Qt::Key_F5);
            QTRY_COMPARE(texts(0).first(), QStringLiteral("B"));
        } else if (change == QLatin1String("filter")) {
            _f.reply("GET", "shop?show=pending",
                     shop({{"orders", QJsonArray{order({{"id", 4103}, {"code", "C"}, {"status", "pending"}})}}}));
            _screen->findChild<ChoiceChips *>()->chip(QStringLiteral("pending"))->click();
            QTRY_COMPARE(texts(0).first(), QStringLiteral("C"));
        } else if (change == QLatin1String("language")) {
            _f.switchLanguage(QStringLiteral("sw"));
        } else if (change == QLatin1String("resize")) {
            _f.window()->resize(_f.window()->width() - 300, _f.window()->height());
            // Waits until the fulfil button has really moved after the window narrows by 300
            // pixels.
            QTRY_VERIFY(list->buttonRect(0, QStringLiteral("fulfil")) != start);
        }
        QTRY_VERIFY(laidOut(list));
        // The pointer stayed put (or slid a few pixels): the release is where
        // the ending button lies now.
        const QRect end = list->buttonRect(0, endButton);
        QVERIFY(!end.isEmpty());
        const QPoint releaseAt = change == QLatin1String("slide") ? QPoint(end.left() + 2, end.center().y()) : end.center();
        const QPoint releaseGlobal = change == QLatin1String("slide") ? list->mapToGlobal(releaseAt) : pressGlobal;
        // A left-button release with no buttons still held, at the end button's local point.
        QMouseEvent release(QEvent::MouseButtonRelease, releaseAt, releaseGlobal, Qt::LeftButton, Qt::NoButton, {});
        QApplication::sendEvent(list, &release);
        _f.settle();
        QVERIFY(!_f.dialog());
        QVERIFY(_f.sent("POST", "shop/order").empty());
        // No dialog, no post and no link came from that release.
        QVERIFY(_f.platform->urls.opened.isEmpty());

        // The next press and release on one button runs it, on the order shown.
        click(0, QStringLiteral("call"));
        QTRY_COMPARE(_f.platform->urls.opened.size(), qsizetype(1));
        // A fresh press and release on call opens a tel: link for whichever order is now first.
        QVERIFY(_f.platform->urls.opened.first().startsWith(QStringLiteral("external tel:")));
    }

    // The keyboard's choice of a button belongs to its card: after a reload
    // the current card, whatever order it holds now, starts from its first
    // button again.
    void theKeyboardChoiceEndsWithAReload()
    {
        const QJsonObject other = order({{"id", 4102}, {"code", "B"}, {"customer_phone", "0755 000 111"}});
        open(shop({{"orders", QJsonArray{order({{"code", "A"}}), other}}}));
        OrderList *list = orders();
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Right);
        // Two Rights leave the choice on the third button of card A.
        QTest::keyClick(list, Qt::Key_Right); // fulfil of A
        _f.reply("GET", paidList, shop({{"orders", QJsonArray{other}}}));
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(texts(0).first(), QStringLiteral("B"));
        // Return after the reload presses B's first button, Call, so B's phone 0755 000 111 opens
        // as +255755000111.
        QTest::keyClick(list, Qt::Key_Return);
        QTRY_COMPARE(_f.platform->urls.opened, QStringList({"external tel:+255755000111"}));
        _f.settle();
        // A's fulfil was never sent.
        QVERIFY(_f.sent("POST", "shop/order").empty());
    }

    // While a write of an order is held, its own actions ("fulfil" and
    // "cancel" together) are painted in the disabled colour with its note
    // under them, also on the cards of a reload meanwhile; a press on them
    // sends nothing and says why. Another order's actions and the links stay
    // as they are. Once the page has loaded the answer, they are back.
    void anOrdersActionsAreHeldWithItsNote()
    {
        open(shop({{"orders", QJsonArray{order({{"code", "A"}}), order({{"id", 4102}, {"code", "B"}})}}}));
        OrderList *list = orders();
        QTRY_VERIFY(laidOut(list));
        // Whether the button shows in its own green anywhere (its icon, its text).
        const auto green = [list](int row, const char *name) {
            const QImage shot = list->grab(list->buttonRect(row, QLatin1String(name))).toImage();
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x) {
                    const QColor c = shot.pixelColor(x, y);
                    if (qAbs(c.red() - 0x17) + qAbs(c.green() - 0x7D) + qAbs(c.blue() - 0x48) < 30)
                        return true;
                }
            return false;
        };
        QVERIFY(green(0, "fulfil"));
        // untilReleased holds the answer until _f.release(), so the write stays in flight while
        // the cards are inspected.
        _f.reply("POST", "shop/order", R"({"success":true,"message":"Done."})", 200, ScreenFixture::untilReleased);
        click(0, QStringLiteral("fulfil"));
        QTRY_COMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
        const QString sending = uiText(QStringLiteral("write_sending"));
        QTRY_VERIFY(!green(0, "fulfil"));
        // The held note is the card's last text.
        QCOMPARE(texts(0).last(), sending);
        QVERIFY(green(0, "whatsapp"));
        // Order B, id 4102, keeps its green fulfil and shows no note.
        QVERIFY(green(1, "fulfil"));
        QVERIFY(!texts(1).contains(sending));
        // Cancel on the same order asks nothing, sends nothing and says why.
        click(0, QStringLiteral("cancel"));
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("write_held_sending"))));
        QVERIFY(!_f.dialog());
        // Also on the cards of a reload meanwhile.
        _f.reply("GET", "shop?show=all", shop({{"orders", QJsonArray{order({{"code", "C"}}), order({{"id", 4102}, {"code", "D"}})}}}));
        _screen->findChild<ChoiceChips *>()->chip(QStringLiteral("all"))->click();
        QTRY_COMPARE(texts(1).first(), QStringLiteral("D"));
        QVERIFY(!green(0, "fulfil"));
        QVERIFY(green(1, "fulfil"));
        _f.release();
        QTRY_VERIFY(_f.toasts().contains(QStringLiteral("Done.")));
        QTRY_VERIFY(green(0, "fulfil"));
        QVERIFY(!texts(0).contains(sending));
        _f.settle();
        // Still one post: the held cancel sent nothing.
        QCOMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
    }

    // The shop opened again while an order's write without an answer is
    // being checked, its own load failing too: it says the shop is being
    // checked over its load error, not only that Velmora could not be reached.
    void openedAgainDuringTheCheck()
    {
        // Sets Writes' back-off to a single 30 ms step.
        Writes::instance()->backOff = {30ms};
        open();
        _f.reply("POST", "shop/order", local::Reply::unanswered());
        // The list of every order too: else the check may settle on it while no shop shows.
        for (const std::string &load : {paidList, std::string("shop?show=all")})
            _f.reply("GET", load, local::Reply::unanswered());
        click(0, QStringLiteral("fulfil"));
        QTRY_COMPARE(Writes::instance()->phase(QStringLiteral("shop/*")), Writes::Phase::checking);
        // Closed and pushed again without a new paid-list reply, so the new screen's load meets
        // the unanswered reply.
        _f.closeTop();
        auto *again = new ShopScreen;
        _f.navigator()->push(again);
        auto *view = again->findChild<LoadView *>();
        QTRY_COMPARE(view->phase(), LoadView::Phase::error);
        QTRY_VERIFY(view->loadError()->noteLabel()->isVisibleTo(view));
        QCOMPARE(view->loadError()->noteLabel()->text(), uiText(QStringLiteral("view_checking")));
        // Reopening sent no second post.
        QCOMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
    }

    // An order marked delivered without an answer, while the shop's own
    // load fails and the list of every order answers: never "checked" over
    // the order still shown as paid. Its card is held with its note from the
    // press, also on the shop opened again meanwhile; Fulfil and Cancel on it
    // send nothing and say why. Once the shop's own load answers, the order
    // shows as the service has it, and only then is it said to be checked.
    void anOrdersWriteIsCheckedByTheShopsOwnLoad()
    {
        Writes::instance()->backOff = {30ms};
        open();
        local::Reply lost = local::Reply::unanswered();
        // Unanswered and also held, so it waits for _f.release().
        lost.held = true;
        _f.reply("POST", "shop/order", lost);
        click(0, QStringLiteral("fulfil"));
        QTRY_COMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));

        // Back, and the shop opened again while it is on its way: held there too.
        _f.closeTop();
        _f.reply("GET", paidList, shop());
        _screen = _f.open(new ShopScreen);
        // The reopened shop shows the held note as the order card's last text.
        QTRY_COMPARE(texts(0).last(), uiText(QStringLiteral("write_sending")));
        click(0, QStringLiteral("cancel"));
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("write_held_sending"))));
        QVERIFY(!_f.dialog());

        // A 504 with an HTML body, relabelled text/html.
        local::Reply gateway = local::Reply::json(
            "<html><head><title>504 Gateway Time-out</title></head><body><h1>504 Gateway Time-out</h1></body></html>", 504);
        gateway.contentType = "text/html";
        const QString delivered =
            shop({{"counts", QJsonObject{{"paid", 0}, {"all", 4}}},
                  {"orders", QJsonArray{order({{"status", "fulfilled"}, {"status_label", "Delivered"}})}}});
        local::Reply answer = local::Reply::json(delivered.toStdString());
        answer.held = true;
        _f.reply("GET", "shop?show=all", delivered);
        // The paid list answers in turn with two gateway failures, then the answer held until the
        // second release, then the answer again for any later load.
        _f.replies("GET", paidList, {gateway, gateway, answer, local::Reply::json(delivered.toStdString())});
        _f.release();
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("outcome_unreachable"))));
        // Both shops' first loads, two failures, and the answer held.
        QTRY_VERIFY(_f.sent("GET", paidList).size() >= 5);
        // Until the shop's own load answers there is no checked message, and the card still reads
        // Paid with the unreachable note last.
        QVERIFY(!_f.toasts().contains(uiText(QStringLiteral("outcome_checked"))));
        QVERIFY(texts(0).contains(QStringLiteral("Paid")));
        QCOMPARE(texts(0).last(), uiText(QStringLiteral("outcome_unreachable")));
        const QString why = uiText(QStringLiteral("write_held_unreachable"));
        for (const char *action : {"fulfil", "cancel"}) {
            // Closes any overlay left by the previous pass, so the click reaches the card.
            closeOverlays(_f.window());
            click(0, QLatin1String(action));
            QTRY_VERIFY(_f.toasts().contains(why));
            QVERIFY(!_f.dialog());
        }

        // The second release frees the held answer. The order then shows Delivered with only the
        // links.
        _f.release();
        QTRY_VERIFY(_f.toasts().contains(uiText(QStringLiteral("outcome_checked"))));
        QVERIFY(texts(0).contains(QStringLiteral("Delivered")));
        QCOMPARE(buttons(0), QStringList({"Call", "WhatsApp"}));
        _f.settle();
        // One post over the whole test.
        QCOMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
    }

    // Signed out while an order's action is on its way, and another member
    // signed in before its answer comes, done: nothing of it is told to her,
    // and nothing is loaded for it in her session.
    void aDoneAnswerAfterASignOutIsToldToNobody()
    {
        open();
        _f.reply("POST", "shop/order", R"({"success":true,"message":"Order SH-1042 marked delivered."})", 200,
                 ScreenFixture::untilReleased);
        click(0, QStringLiteral("fulfil"));
        QTRY_COMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
        // The sign-out and the new member's sign-in both happen while the post is held.
        _f.state->signedOut();
        _f.state->signedInAs(QJsonObject{{"first_name", "Juma"}, {"role", "owner"}});
        // Loads are counted here; the late answer must add none.
        const int shown = loads();
        _f.release();
        _f.settle();
        QVERIFY(!_f.toasts().contains(QStringLiteral("Order SH-1042 marked delivered.")));
        QCOMPARE(loads(), shown);
        // Nor is the all list loaded in the new session.
        QVERIFY(_f.sent("GET", "shop?show=all").empty());
    }

    // A value is painted, and becomes a selectable label where the pointer comes to it.
    void aValueIsSelectableWhereThePointerIs()
    {
        open(shop({{"orders", QJsonArray{order({{"note", "Getini, karibu na duka la dawa"}})}}}));
        OrderList *list = orders();
        // No label is lifted before the pointer moves.
        QVERIFY(!list->liftedValue());
        QTRY_VERIFY(laidOut(list));
        const QRect row = list->rowRect(0);
        const OrderLayout layout = OrderLayout::of(list->orders()->face(0), row.width());
        // This card has three values, and the note is the third.
        QCOMPARE(layout.values.size(), qsizetype(3));
        // Layout rectangles are relative to the card, so they are moved by the row's top-left
        // corner into list coordinates.
        const QPoint note = layout.values.at(2).translated(row.topLeft()).center();
        QMouseEvent move(QEvent::MouseMove, note, list->mapToGlobal(note), Qt::NoButton, {}, {});
        QApplication::sendEvent(list, &move);
        QLabel *lifted = list->liftedValue();
        QVERIFY(lifted && lifted->isVisible());
        QCOMPARE(lifted->text(), QStringLiteral("Getini, karibu na duka la dawa"));
        QVERIFY(lifted->textInteractionFlags() & Qt::TextSelectableByMouse);
        QVERIFY(lifted->geometry().contains(note));
        // Off the values, with nothing selected, it goes.
        const QPoint away = list->buttonRect(0, QStringLiteral("call")).center();
        QMouseEvent off(QEvent::MouseMove, away, list->mapToGlobal(away), Qt::NoButton, {}, {});
        QApplication::sendEvent(list, &off);
        // The same label is hidden rather than replaced.
        QVERIFY(!lifted->isVisible());
    }

    // At any width and in both languages every piece stays inside its card,
    // the buttons side by side or wrapped, never over one another.
    void theCardAtAnyWidth_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<int>("width");
        // 2 languages × 4 widths = 8 rows.
        for (const char *lang : {"en", "sw"})
            for (const int width : {260, 420, 868, 1888})
                QTest::addRow("%s %d", lang, width) << QString::fromLatin1(lang) << width;
    }
    void theCardAtAnyWidth()
    {
        QFETCH(QString, lang);
        QFETCH(int, width);
        _f.switchLanguage(lang);
        // The fee, a total of 1250000000, a long item name and a long note push each piece to its
        // widest.
        const OrderFace face = OrderFace::of(
            order({{"delivery_fee", 3000},
                   {"total", 1250000000},
                   {"note", "Nipigie nikifika getini, karibu na kituo cha mabasi cha Mbezi Mwisho."},
                   {"items", QJsonArray{QJsonObject{{"name", "Mchele wa Kyela kilo tano, mfuko mkubwa"}, {"qty", 2}, {"price", 32000}}}}}),
            true);
        const OrderLayout layout = OrderLayout::of(face, width);
        // A paid delivery order shows four buttons.
        QCOMPARE(layout.buttons.size(), qsizetype(4));
        QList<QRect> pieces = layout.buttons + layout.values + layout.labels + layout.itemTexts + layout.amounts;
        pieces << layout.code << layout.time << layout.pill << layout.total << layout.count << layout.itemBox;
        for (const QRect &piece : std::as_const(pieces))
            QVERIFY2(layout.card.contains(piece), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(piece.x()).arg(piece.y()).arg(piece.width()).arg(piece.height())));
        // Every pair is compared once: six pairs for four buttons.
        for (qsizetype i = 0; i < layout.buttons.size(); ++i)
            for (qsizetype j = i + 1; j < layout.buttons.size(); ++j)
                QVERIFY(!layout.buttons.at(i).intersects(layout.buttons.at(j)));
        // The item's amount starts right of the item's text.
        QVERIFY(layout.amounts.first().left() > layout.itemTexts.first().right());
        // A large total is shown whole wherever the app lays a card out.
        if (width >= 420)
            QVERIFY(layout.total.width() >= face.totalAdvance);
        QVERIFY(layout.values.first().left() > layout.labels.first().left());
        // The layout's height is the card's plus 12.
        QCOMPARE(layout.height, layout.card.height() + 12);
    }

    void closedDuringTheRequest()
    {
        // Delayed 300 ms, so the screen is closed before the answer arrives.
        _f.reply("GET", paidList, shop(), 200, 300ms);
        auto *screen = new ShopScreen;
        _f.navigator()->push(screen);
        _f.closeTop();
        _f.settle(); // the late answer touches nothing
    }

    void languageSwitchedWhileShown()
    {
        open();
        _f.switchLanguage(QStringLiteral("sw"));
        // The first button, Call, is translated on the open screen without a reload.
        QCOMPARE(buttons(0).first(), velmora::tr(QStringLiteral("sw"), QStringLiteral("call")));
        QCOMPARE(_screen->findChild<ChoiceChips *>()->chip(QStringLiteral("paid"))->text(),
                 QString(velmora::tr(QStringLiteral("sw"), QStringLiteral("orders_paid")) + QStringLiteral(" 1")));
        QCOMPARE(ScreenFixture::child<Pill>(_screen, "openPill")->label(),
                 velmora::tr(QStringLiteral("sw"), QStringLiteral("shop_open")));
    }
};

QTEST_MAIN(TestShop)
#include "tst_shop.moc"
