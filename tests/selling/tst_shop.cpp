#include "core/translations.h"
#include "selling/shop_orders.h"
#include "selling/shop_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/floating_button.h"
#include "ui/common/growing_column.h"
#include "ui/common/load_error.h"
#include "ui/common/pick_chips.h"
#include "ui/common/pill.h"
#include "ui/common/segmented.h"
#include "ui/common/toast.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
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

const std::string paidList = "shop?show=paid";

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

    void open(const QString &reply = shop())
    {
        _f.reply("GET", paidList, reply);
        _screen = _f.open(new ShopScreen);
    }
    OrderCard *card(int index) const
    {
        auto *column = _screen->findChild<GrowingColumn *>();
        (void)QTest::qWaitFor([&] { return column->made() > index; }, 2000);
        return static_cast<OrderCard *>(column->card(index));
    }
    QStringList buttons(int index) const
    {
        QStringList out;
        for (const char *name : {"call", "whatsapp", "fulfil", "cancel"})
            if (QPushButton *button = card(index)->button(QLatin1String(name)))
                out << button->text();
        return out;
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
        open(shop({{"link", ""}}));
        QVERIFY(named("noAddress")->isVisible());
        QVERIFY(!named("top")->isVisible()); // no figures, no segments, no orders
        QVERIFY(!_screen->findChild<FloatingButton *>()->isVisible());
        _screen->findChild<SegmentedBar *>()->button(QStringLiteral("1"))->click();
        QVERIFY(!_screen->findChild<FloatingButton *>()->isVisible());
    }

    void chooseMyAddressGoesToTheQrTab()
    {
        open(shop({{"link", ""}}));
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
        for (const char *name : {"to_deliver", "products", "sales_this_month"})
            for (QFrame *tile : _screen->findChildren<QFrame *>())
                if (tile->property("figure").toString() == QLatin1String(name))
                    figures << ScreenFixture::child<QLabel>(tile, "value")->text();
        QCOMPARE(figures, QStringList({"1", "1", "TSh 52,000"}));
        QCOMPARE(_screen->findChild<PickChips *>()->chip(QStringLiteral("paid"))->text(), QStringLiteral("To deliver 1"));
        QCOMPARE(_screen->findChild<PickChips *>()->chip(QStringLiteral("closed"))->text(),
                 QStringLiteral("Cancelled / expired 0"));

        // The whole link, with its scheme, is what is copied.
        static_cast<QPushButton *>(named("copy"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("https://pay.velmora.co.tz/@mama/shop"));
        QCOMPARE(_f.toasts(), QStringList{"Copied"});
    }

    void aSlowChipReplyOvertakenIsDropped()
    {
        open();
        _f.reply("GET", "shop?show=pending", shop({{"orders", QJsonArray{order({{"code", "SLOW"}})}}}), 200, 400ms);
        _f.reply("GET", "shop?show=all", shop({{"orders", QJsonArray{order({{"code", "ALL"}})}}}));
        auto *chips = _screen->findChild<PickChips *>();
        chips->chip(QStringLiteral("pending"))->click();
        chips->chip(QStringLiteral("all"))->click();
        _f.settle();
        QCOMPARE(loads("shop?show=pending"), 1);
        QCOMPARE(_screen->filter(), QStringLiteral("all"));
        QCOMPARE(ScreenFixture::child<QLabel>(card(0), "code")->text(), QStringLiteral("ALL"));

        // The chosen chip once more reloads, and stays chosen.
        chips->chip(QStringLiteral("all"))->click();
        _f.settle();
        QCOMPARE(loads("shop?show=all"), 2);
        QVERIFY(chips->chip(QStringLiteral("all"))->isChecked());
    }

    void theEmptyOrderTexts_data()
    {
        QTest::addColumn<QJsonObject>("counts");
        QTest::addColumn<QString>("text");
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
        QCOMPARE(named("noOrders")->findChildren<QLabel *>().constLast()->text(), text);
    }

    void theActionTable_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QStringList>("buttons");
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
        QCOMPARE(this->buttons(0), buttons);
    }

    void theCardShowsTheOrder()
    {
        open(shop({{"orders", QJsonArray{order({{"delivery_fee", 3000}, {"item_count", 1}, {"note", "Getini"}}),
                                         order({{"delivery", "pickup"}, {"address", ""}})}}}));
        const auto texts = [](QWidget *card) {
            QStringList out;
            for (QLabel *label : card->findChildren<QLabel *>())
                if (label->isVisibleTo(card) && !label->text().isEmpty())
                    out << label->text();
            return out;
        };
        const QStringList first = texts(card(0)) + card(0)->itemTexts();
        for (const char *text : {"SH-1042", "TSh 14,900", "1 item", "2 × Sukari", "TSh 6,400", "Delivery fee",
                                 "TSh 3,000", "Amina Said · 0713 605 447", "Deliver to", "Mbezi Beach", "Getini"})
            QVERIFY2(first.contains(QString::fromUtf8(text)), text);
        const QStringList second = texts(card(1)) + card(1)->itemTexts();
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
        const QString greeting = QStringLiteral("Habari%20Amina%20Said%2C%20kuhusu%20oda%20yako%20SH-1042%20kutoka%20");
        QTest::newRow("Swahili in English too")
            << "en" << QJsonObject{} << QJsonObject{} << "tel:0713605447"
            << "https://wa.me/255713605447?text=" + greeting + "Duka%20la%20Mama%20Neema%3A";
        QTest::newRow("no business name")
            << "sw" << QJsonObject{{"customer_phone", "0712 345\t678"}} << QJsonObject{{"business_name", QJsonValue()}}
            << "tel:0712345678" << "https://wa.me/255713605447?text=" + greeting + "%3A";
        QTest::newRow("an & in the name") << "sw" << QJsonObject{} << QJsonObject{{"business_name", "Mama & Co"}}
                                          << "tel:0713605447"
                                          << "https://wa.me/255713605447?text=" + greeting + "Mama%20%26%20Co%3A";
        QTest::newRow("a number holding a query")
            << "en" << QJsonObject{{"whatsapp", "255?text=x#y/z"}} << QJsonObject{} << "tel:0713605447"
            << "https://wa.me/255%3Ftext%3Dx%23y%2Fz?text=" + greeting + "Duka%20la%20Mama%20Neema%3A";
        QTest::newRow("no number") << "en" << QJsonObject{{"whatsapp", ""}} << QJsonObject{} << "tel:0713605447"
                                   << "https://wa.me/?text=" + greeting + "Duka%20la%20Mama%20Neema%3A";
    }
    void theLinksOfAnOrder()
    {
        QFETCH(QString, lang);
        QFETCH(QJsonObject, fields);
        QFETCH(QJsonObject, member);
        QFETCH(QString, call);
        QFETCH(QString, chat);
        if (member.contains(QStringLiteral("business_name")) && member.value(QStringLiteral("business_name")).isNull()) {
            QJsonObject user = *_f.state->user;
            user.remove(QStringLiteral("business_name"));
            _f.state->signedInAs(user);
        } else if (!member.isEmpty()) {
            _f.signIn({QStringLiteral("links.view")}, member);
        }
        _f.state->api.lang = lang;
        open(shop({{"orders", QJsonArray{order(fields)}}}));
        card(0)->button(QStringLiteral("call"))->click();
        card(0)->button(QStringLiteral("whatsapp"))->click();
        QTRY_COMPARE(_f.platform->urls.opened, QStringList({"external " + call, "external " + chat}));
    }

    void fulfilAsksNothingAndSendsTheIdAsSent_data()
    {
        QTest::addColumn<QJsonValue>("id");
        QTest::addColumn<QString>("sent");
        QTest::newRow("a number") << QJsonValue(4101) << R"({"id":4101,"action":"fulfil"})";
        QTest::newRow("a text") << QJsonValue("A-7") << R"({"id":"A-7","action":"fulfil"})";
    }
    void fulfilAsksNothingAndSendsTheIdAsSent()
    {
        QFETCH(QJsonValue, id);
        QFETCH(QString, sent);
        open(shop({{"orders", QJsonArray{order({{"id", id}})}}}));
        _f.reply("POST", "shop/order", R"({"success":true,"message":"Order SH-1042 marked delivered."})");
        QPushButton *fulfil = card(0)->button(QStringLiteral("fulfil"));
        fulfil->click();
        QVERIFY(fulfil->isEnabled()); // the buttons stay enabled while it runs
        QVERIFY(!_f.dialog());
        QTRY_COMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(_f.sent("POST", "shop/order").at(0).body), sent);
        QTRY_COMPARE(_f.toasts(), QStringList{"Order SH-1042 marked delivered."});
        QTRY_COMPARE(loads(), 2);
    }

    void cancelAsksFirst_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("confirm");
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
        card(0)->button(QStringLiteral("cancel"))->click();
        QTRY_VERIFY(_f.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        QCOMPARE(ScreenFixture::child<QLabel>(_f.dialog(), "message")->text(), question);
        QCOMPARE(ScreenFixture::child<QPushButton>(_f.dialog(), "confirm")->text(), QStringLiteral("Cancel order"));
        QVERIFY(_f.clickInDialog(confirm ? QStringLiteral("confirm") : QStringLiteral("cancel")));
        _f.settle();
        QTRY_VERIFY(!_f.dialog());
        _f.settle();
        QCOMPARE(_f.sent("POST", "shop/order").size(), std::size_t(confirm ? 1 : 0));
        if (confirm)
            QCOMPARE(_f.sent("POST", "shop/order").at(0).body, std::string(R"({"id":4101,"action":"cancel"})"));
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
        _f.reply("POST", "shop/order", R"({"success":true,"message":"Done."})", 200, 200ms);
        QPushButton *button = card(0)->button(action);
        button->click();
        button->click();
        if (action == QLatin1String("cancel")) {
            QTRY_VERIFY(_f.dialog());
            QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
            QCOMPARE(_f.window()->findChildren<QDialog *>().size(), 1);
            QVERIFY(_f.clickInDialog(QStringLiteral("confirm")));
        }
        QTRY_COMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
        QTRY_COMPARE(_f.toasts(), QStringList{"Done."});
        _f.settle();
        QCOMPARE(_f.sent("POST", "shop/order").size(), std::size_t(1));
        QVERIFY(!_f.shownToast()->isError());
        QVERIFY(!_f.dialog());
    }

    void aFailedActionToastsRedAndKeepsTheOrder()
    {
        open();
        _f.reply("POST", "shop/order", R"({"success":false,"message":"This order cannot be changed that way."})", 422);
        card(0)->button(QStringLiteral("fulfil"))->click();
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("This order cannot be changed that way."));
        QVERIFY(_f.shownToast()->isError());
        _f.settle();
        QCOMPARE(loads(), 1);
        QCOMPARE(ScreenFixture::child<QLabel>(card(0), "code")->text(), QStringLiteral("SH-1042"));
    }

    void aFailedFirstLoadThenAFailedReload()
    {
        _f.reply("GET", paidList, R"({"success":false,"message":"Hitilafu"})", 500);
        _screen = _f.open(new ShopScreen);
        QVERIFY(_screen->findChild<LoadError *>()->isVisible());
        _f.reply("GET", paidList, shop());
        _screen->findChild<LoadError *>()->retryButton()->click();
        QTRY_VERIFY(named("top")->isVisible());
        _f.reply("GET", paidList, R"({"success":false,"message":"Hitilafu"})", 500);
        QTest::keyClick(_screen, Qt::Key_F5);
        _f.settle();
        QVERIFY(named("top")->isVisible()); // a failed reload changes nothing on screen
        QVERIFY(_f.toasts().isEmpty());
    }

    void manyOrdersAreMadeAsTheyScrollIntoView()
    {
        QJsonArray many;
        for (int i = 0; i < 80; ++i)
            many.append(order({{"id", i}, {"code", QStringLiteral("SH-%1").arg(i)}}));
        open(shop({{"orders", many}}));
        auto *column = _screen->findChild<GrowingColumn *>();
        QTRY_VERIFY(column->made() > 0);
        QCOMPARE(column->count(), 80);
        QVERIFY2(column->made() < 20, qPrintable(QString::number(column->made())));
        auto *scroll = ScreenFixture::child<QScrollArea>(_screen, "shopList");
        for (int turn = 0; turn < 400 && column->made() < 80; ++turn) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            QTest::qWait(1);
        }
        QCOMPARE(column->made(), 80);
        QCOMPARE(ScreenFixture::child<QLabel>(column->card(79), "code")->text(), QStringLiteral("SH-79"));
        // Every card sits below the one before it, as wide as the column.
        for (int i = 1; i < 80; ++i)
            QVERIFY(column->card(i)->geometry().top() > column->card(i - 1)->geometry().bottom());
        QCOMPARE(column->card(79)->width(), column->width());
    }

    void closedDuringTheRequest()
    {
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
        QCOMPARE(card(0)->button(QStringLiteral("call"))->text(), velmora::tr(QStringLiteral("sw"), QStringLiteral("call")));
        QCOMPARE(_screen->findChild<PickChips *>()->chip(QStringLiteral("paid"))->text(),
                 QString(velmora::tr(QStringLiteral("sw"), QStringLiteral("orders_paid")) + QStringLiteral(" 1")));
        QCOMPARE(ScreenFixture::child<Pill>(_screen, "openPill")->label(),
                 velmora::tr(QStringLiteral("sw"), QStringLiteral("shop_open")));
    }
};

QTEST_MAIN(TestShop)
#include "tst_shop.moc"
