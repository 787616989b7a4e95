/*
 * Tests the shop's product list and its product editor against ScreenFixture's local service. Each
 * test queues replies with _f.reply, and open() loads a ShopScreen on the paid list and switches
 * it to segment "1", where the product rows live. Widgets are then read by object name, and the
 * requests the service recorded are read through _f.sent. Editor tests tap the first row and wait
 * until a ProductScreen is the navigator's top, and sentParts reads uploads back as multipart
 * parts. Counting GETs of the paid list tells whether a save, delete, refusal or back reloaded the
 * shop.
 */
#include "core/translations.h"
#include "selling/product_screen.h"
#include "selling/shop_screen.h"
#include "support/pictures.h"
#include "support/screen_fixture.h"
#include "ui/common/floating_button.h"
#include "ui/common/pages.h"
#include "ui/common/picture_loader.h"
#include "ui/common/pill.h"
#include "ui/common/segmented.h"
#include "ui/common/switch_button.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"

#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <map>

using namespace velmora;
using velmora::test::ScreenFixture;

namespace {

// The one shop load every test queues. loads() counts GETs of it, so 1 means only the first open
// and 2 means one reload.
const std::string paidList = "shop?show=paid";

// Builds a successful shop reply as compact JSON. manage becomes can_manage, which the tests
// expect to decide the delete buttons, the floating button and whether a row opens the editor.
QString shop(const QJsonArray &products, bool manage = true)
{
    const QJsonObject reply{{"success", true},
                            {"can_manage", manage},
                            {"link", "https://pay.velmora.co.tz/@mama/shop"},
                            {"products", products},
                            {"orders", QJsonArray{}}};
    return QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact));
}

// Returns a base product p1 priced 3200, with each key of more inserted over it. A key in more
// replaces the base value, so {"price", QJsonValue()} gives a null price; new keys are added.
QJsonObject product(const QJsonObject &more = {})
{
    QJsonObject out{{"id", "p1"}, {"name", "Sukari kilo 1"}, {"price", 3200}, {"description", "Nyeupe"}};
    for (auto it = more.begin(); it != more.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}

} // namespace

class TestProduct : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer reads as null once the screen is destroyed, instead of dangling across tearDown.
    QPointer<ShopScreen> _screen;
    // Holds the photos written for picking. It is created once for the whole run and checked valid
    // in initTestCase.
    QTemporaryDir _dir;

    // Built from the service's base URL, so a row's picture points at the local service and its
    // GET can be answered and counted.
    QString picture() const { return QString::fromStdString(_f.service.baseUrl()) + QStringLiteral("pictures/p1.png"); }
    void open(const QString &reply)
    {
        _f.reply("GET", paidList, reply);
        _screen = _f.open(new ShopScreen);
        // Every open lands on segment "1" before rows are read.
        _screen->findChild<SegmentedBar *>()->button(QStringLiteral("1"))->click();
    }
    // Rows are found by the object name productRow, in child order.
    QList<TapFrame *> rows() const { return _screen->findChildren<TapFrame *>(QStringLiteral("productRow")); }
    // The texts a row shows, its pill last.
    QStringList rowTexts(int index) const
    {
        QStringList out;
        TapFrame *row = rows().at(index);
        // A label that a row lacks is skipped, so the list only holds what the row shows.
        for (const char *name : {"name", "price", "stock"})
            if (auto *label = row->findChild<QLabel *>(QLatin1String(name)))
                out << label->text();
        for (Pill *pill : row->findChildren<Pill *>())
            out << pill->label();
        return out;
    }
    // Null whenever the top screen is not a ProductScreen; that is how tests tell whether the
    // editor opened or closed.
    ProductScreen *editor() const { return qobject_cast<ProductScreen *>(_f.navigator()->top()); }
    // Clicks at half the row's width, 12 pixels below its top.
    void tap(QWidget *row) { QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, 12)); }
    ProductScreen *openEditor(const QJsonObject &item)
    {
        open(shop({item}));
        tap(rows().at(0));
        (void)QTest::qWaitFor([this] { return editor() != nullptr; }, 2000);
        return editor();
    }
    QString photo(QSize size)
    {
        // The file name carries the width, so photos of different widths get separate files in the
        // one directory.
        return test::writePicture(_dir.filePath(QStringLiteral("photo-%1.jpg").arg(size.width())), size);
    }
    void click(const char *name) { ScreenFixture::child<QPushButton>(editor(), name)->click(); }
    // Reads the first POST to shop/product as name to content. A file part stores "file " plus its
    // filename instead of its bytes, and a repeated name keeps the last part.
    std::map<std::string, std::string> sentParts() const
    {
        std::map<std::string, std::string> out;
        const auto sent = _f.sent("POST", "shop/product");
        for (const local::Part &part : sent.at(0).parts)
            out[part.name] = part.filename.empty() ? part.content : "file " + part.filename;
        return out;
    }
    int loads() const { return int(_f.sent("GET", paidList).size()); }

private slots:
    void initTestCase()
    {
        QVERIFY(_f.startService());
        QVERIFY(_dir.isValid());
    }
    void init()
    {
        _f.setUp();
        // Each test starts signed in with the links.view permission.
        _f.signIn({QStringLiteral("links.view")});
    }
    void cleanup() { _f.tearDown(); }

    void theRowTable_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QStringList>("texts");
        // Without a stock key the row reads "No stock limit"; stock 5 reads "5 in stock", and
        // stock 0 reads "Sold out".
        QTest::newRow("no stock") << QJsonObject{} << QStringList{"Sukari kilo 1", "TSh 3,200", "No stock limit"};
        QTest::newRow("stock 5") << QJsonObject{{"stock", 5}} << QStringList{"Sukari kilo 1", "TSh 3,200", "5 in stock"};
        QTest::newRow("stock 0") << QJsonObject{{"stock", 0}} << QStringList{"Sukari kilo 1", "TSh 3,200", "Sold out"};
        // Hidden with stock 0 expects only "Hidden" after the price, with no sold-out text. Hidden
        // without stock keeps "No stock limit" and adds Hidden as the last text.
        QTest::newRow("hidden with 0") << QJsonObject{{"stock", 0}, {"status", "hidden"}}
                                       << QStringList{"Sukari kilo 1", "TSh 3,200", "Hidden"};
        QTest::newRow("hidden without stock") << QJsonObject{{"status", "hidden"}}
                                              << QStringList{"Sukari kilo 1", "TSh 3,200", "No stock limit", "Hidden"};
        // A null price is expected to read TSh 0.
        QTest::newRow("no price") << QJsonObject{{"price", QJsonValue()}, {"stock", 2}}
                                  << QStringList{"Sukari kilo 1", "TSh 0", "2 in stock"};
    }
    void theRowTable()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QStringList, texts);
        open(shop({product(fields)}));
        QCOMPARE(rowTexts(0), texts);
    }

    void aManagerEditsAndDeletes_data()
    {
        QTest::addColumn<bool>("manager");
        QTest::newRow("manager") << true;
        QTest::newRow("not a manager") << false;
    }
    void aManagerEditsAndDeletes()
    {
        QFETCH(bool, manager);
        open(shop({product(), product({{"id", "p2"}})}, manager));
        QCOMPARE(rows().size(), 2);
        // Only the first row's delete button is checked; its presence must follow can_manage.
        QCOMPARE(rows().at(0)->findChild<QToolButton *>(QStringLiteral("delete")) != nullptr, manager);
        QCOMPARE(_screen->findChild<FloatingButton *>()->isVisible(), manager);
        tap(rows().at(1));
        // A fixed 50 ms wait, because for a non-manager nothing opens and there is no state to
        // wait for.
        QTest::qWait(50);
        QCOMPARE(editor() != nullptr, manager);
    }

    void theEditorStartsFromTheProduct_data()
    {
        QTest::addColumn<QJsonObject>("fields");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<bool>("shown");
        // 12.5 is expected to show as 13, and a missing stock shows an empty field.
        QTest::newRow("12.5 rounds to 13") << QJsonObject{{"price", 12.5}} << "13" << "" << true;
        QTest::newRow("a whole price") << QJsonObject{{"stock", 7}} << "3200" << "7" << true;
        // A null price gives an empty field, and status hidden leaves the show-in-shop switch off.
        QTest::newRow("no price, hidden") << QJsonObject{{"price", QJsonValue()}, {"status", "hidden"}} << "" << ""
                                          << false;
    }
    void theEditorStartsFromTheProduct()
    {
        QFETCH(QJsonObject, fields);
        QFETCH(QString, price);
        QFETCH(QString, stock);
        QFETCH(bool, shown);
        ProductScreen *page = openEditor(product(fields));
        QCOMPARE(page->findChild<PageBar *>()->titleLabel()->text(), QStringLiteral("Edit product"));
        QCOMPARE(ScreenFixture::child<QPushButton>(page, "save")->text(), QStringLiteral("Save product"));
        QCOMPARE(ScreenFixture::child<TextField>(page, "name")->text(), QStringLiteral("Sukari kilo 1"));
        QCOMPARE(ScreenFixture::child<TextField>(page, "price")->text(), price);
        QCOMPARE(ScreenFixture::child<TextField>(page, "stock")->text(), stock);
        QCOMPARE(ScreenFixture::child<SwitchTile>(page, "show_in_shop")->toggle()->isChecked(), shown);
    }

    void theUploadParts_data()
    {
        QTest::addColumn<bool>("withPicture"); // the product has a picture of its own
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("parts");
        // An untouched edit sends neither an image part nor a remove_image part.
        QTest::newRow("edit") << true << QStringList{}
                              << QStringList{"product", "name", "price", "description", "stock", "status"};
        QTest::newRow("remove then save") << true << QStringList{"remove"}
                                          << QStringList{"product", "name", "price", "description", "stock", "status",
                                                         "remove_image"};
        // Picking after removing replaces the removal, so image is sent and remove_image is not.
        QTest::newRow("pick after remove") << true << QStringList{"remove", "pick"}
                                           << QStringList{"product", "name", "price", "description", "stock", "status",
                                                          "image"};
        // Without a picture of its own, a pick undone by remove sends neither part.
        QTest::newRow("pick then remove without a picture")
            << false << QStringList{"pick", "remove"}
            << QStringList{"product", "name", "price", "description", "stock", "status"};
    }
    void theUploadParts()
    {
        QFETCH(bool, withPicture);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, parts);
        // Serves a 40×40 PNG at the product's picture address, so the editor has a picture to
        // load.
        _f.reply("GET", "/pictures/p1.png", local::Reply{200, test::pictureBytes(QSize(40, 40)).toStdString(), "image/png"});
        ProductScreen *page = openEditor(product(withPicture ? QJsonObject{{"image", picture()}} : QJsonObject{}));
        // The platform's picker hands back this one 4000×3000 photo whenever choose_photo is
        // clicked.
        _f.platform->files.pictures = {photo(QSize(4000, 3000))};
        for (const QString &step : std::as_const(steps)) {
            click(step == QLatin1String("pick") ? "choose_photo" : "remove_photo");
            if (step == QLatin1String("pick"))
                QTRY_VERIFY(!page->picked().isEmpty());
        }
        _f.reply("POST", "shop/product", R"({"success":true,"message":"Product saved."})");
        click("save");
        // Waits for the post. The names are then compared in the order the parts were sent.
        QTRY_COMPARE(_f.sent("POST", "shop/product").size(), std::size_t(1));
        const auto uploads = _f.sent("POST", "shop/product");
        QStringList names;
        for (const local::Part &part : uploads.at(0).parts)
            names << QString::fromStdString(part.name);
        QCOMPARE(names, parts);
        const auto sent = sentParts();
        QCOMPARE(sent.at("product"), std::string("p1"));
        QCOMPARE(sent.at("status"), std::string("active"));
        if (parts.contains(QStringLiteral("remove_image")))
            QCOMPARE(sent.at("remove_image"), std::string("1"));
        if (parts.contains(QStringLiteral("image"))) {
            // The 4000-px photo arrives 1600 wide, as a JPEG.
            const local::Part &image = uploads.at(0).parts.back();
            QByteArray bytes = QByteArray::fromStdString(image.content);
            QBuffer buffer(&bytes);
            QImageReader reader(&buffer);
            QCOMPARE(reader.format(), QByteArray("jpeg"));
            // 4000×3000 scaled to 1600 wide keeps the ratio: 3000 × 1600 / 4000 = 1200.
            QCOMPARE(reader.size(), QSize(1600, 1200));
        }
        // After a good save the editor closes, the service's message is toasted and the shop
        // reloads once, which makes two loads.
        QTRY_VERIFY(!editor());
        QTRY_COMPARE(_f.toasts(), QStringList{"Product saved."});
        QTRY_COMPARE(loads(), 2);
    }

    void aNewProduct()
    {
        open(shop({}));
        _screen->findChild<FloatingButton *>()->click();
        QTRY_VERIFY(editor());
        ProductScreen *page = editor();
        QCOMPARE(page->findChild<PageBar *>()->titleLabel()->text(), QStringLiteral("Add product"));
        QCOMPARE(ScreenFixture::child<QPushButton>(page, "save")->text(), QStringLiteral("Add product"));
        // A new product has no picture, so the remove button is hidden.
        QVERIFY(!ScreenFixture::child<QPushButton>(page, "remove_photo")->isVisible());
        // The surrounding spaces typed here must be trimmed: the sent name is "Chai ya Iringa".
        QTest::keyClicks(ScreenFixture::child<TextField>(page, "name")->edit(), QStringLiteral("  Chai ya Iringa "));
        // A paste gives the number it writes: grouping and decimals of zeros go.
        QGuiApplication::clipboard()->setText(QStringLiteral("1,500.00"));
        ScreenFixture::child<TextField>(page, "price")->edit()->paste();
        ScreenFixture::child<QPlainTextEdit>(page, "description")->setPlainText(QStringLiteral(" Majani \n"));
        // One click from the new product's starting state sends status hidden, so a new product
        // starts shown.
        ScreenFixture::child<SwitchTile>(page, "show_in_shop")->toggle()->click();
        _f.reply("POST", "shop/product", R"({"success":true,"message":"Product added."})");
        click("save");
        QTRY_COMPARE(_f.sent("POST", "shop/product").size(), std::size_t(1));
        const auto sent = sentParts();
        // No product part is sent for a new product, the description is trimmed, and an empty
        // stock is sent as an empty string.
        const std::map<std::string, std::string> expected{{"name", "Chai ya Iringa"}, {"price", "1500"},
                                                          {"description", "Majani"}, {"stock", ""},
                                                          {"status", "hidden"}};
        QCOMPARE(sent, expected);
    }

    // A refusal, the service's or a gateway's that found the picture too
    // large (it never reached the service), keeps the editor with what was
    // typed and the picture picked, and says why in red.
    void aRefusalKeepsTheEditor_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("said");
        // For 422 the service's own message is shown. The 413 body is HTML with no message, so the
        // app's own text is expected instead.
        QTest::newRow("the service's") << 422 << R"({"success":false,"message":"Enter the name of the product."})"
                                       << "Enter the name of the product.";
        QTest::newRow("a gateway's 413 to the picture")
            << 413 << "<html><head><title>413 Request Entity Too Large</title></head><body>nginx</body></html>"
            << "Too large for Velmora: choose a smaller picture.";
    }
    void aRefusalKeepsTheEditor()
    {
        QFETCH(int, status);
        QFETCH(QString, body);
        QFETCH(QString, said);
        ProductScreen *page = openEditor(product());
        ScreenFixture::child<TextField>(page, "name")->edit()->setText(QStringLiteral("Sukari ya Kilombero"));
        _f.platform->files.pictures = {photo(QSize(4000, 3000))};
        click("choose_photo");
        QTRY_VERIFY(!page->picked().isEmpty());
        // The HTML reply is labelled text/html rather than application/json. The two empty braces
        // leave the remaining Reply fields at their defaults.
        local::Reply refused{status, body.toStdString(), status == 413 ? "text/html" : "application/json", {}, {}};
        _f.reply("POST", "shop/product", refused);
        click("save");
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), said);
        QVERIFY(_f.shownToast()->isError());
        // settle lets pending events run, so the checks below see the state after any close or
        // reload would have happened.
        _f.settle();
        QCOMPARE(editor(), page);
        QTRY_VERIFY(ScreenFixture::child<QPushButton>(page, "save")->isEnabled());
        QCOMPARE(ScreenFixture::child<TextField>(page, "name")->text(), QStringLiteral("Sukari ya Kilombero"));
        QCOMPARE(ScreenFixture::child<TextField>(page, "price")->text(), QStringLiteral("3200"));
        QVERIFY(!page->picked().isEmpty());
        // One load and one post: a refusal neither reloads the shop nor sends again.
        QCOMPARE(loads(), 1);
        QCOMPARE(_f.sent("POST", "shop/product").size(), std::size_t(1));
    }

    void backNeitherToastsNorReloads()
    {
        ProductScreen *page = openEditor(product());
        page->findChild<PageBar *>()->backButton()->click();
        QTRY_VERIFY(!editor());
        _f.settle();
        QVERIFY(_f.toasts().isEmpty());
        // Going back without saving leaves the load count at 1 and shows no toast.
        QCOMPARE(loads(), 1);
    }

    void thePictureByAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<PictureBox::State>("state");
        // Only the address on the service's picture path is fetched. A file address is expected
        // broken without any request, and an empty one shows the empty state.
        QTest::newRow("from the picture host") << "pictures/p1.png" << PictureBox::State::shown;
        QTest::newRow("a file address") << "file:///etc/hosts" << PictureBox::State::broken;
        QTest::newRow("none") << "" << PictureBox::State::empty;
    }
    void thePictureByAddress()
    {
        QFETCH(QString, address);
        QFETCH(PictureBox::State, state);
        _f.reply("GET", "/pictures/p1.png", local::Reply{200, test::pictureBytes(QSize(120, 80)).toStdString(), "image/png"});
        // Only the pictures/ row is made absolute against the service's base URL; the others are
        // used as they stand.
        const QString link = address.startsWith(QLatin1String("pictures/"))
                                 ? QString::fromStdString(_f.service.baseUrl()) + address : address;
        open(shop({product({{"image", link}})}));
        auto *box = rows().at(0)->findChild<PictureBox *>();
        QTRY_COMPARE(box->state(), state);
        _f.settle();
        const auto fetched = _f.sent("GET", "/pictures/p1.png");
        QCOMPARE(fetched.size(), std::size_t(state == PictureBox::State::shown ? 1 : 0));
        if (!fetched.empty())
            QVERIFY(!fetched.front().header("X-Velmora-Token")); // the device token stays with the service
        // Nothing but the shop itself and the picture went out.
        QCOMPARE(_f.service.requests().size(), std::size_t(1) + fetched.size());
    }

    void deleteAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("confirmed") << true;
        QTest::newRow("declined") << false;
    }
    void deleteAsksFirst()
    {
        QFETCH(bool, confirm);
        open(shop({product()}));
        _f.reply("POST", "shop/product_delete", R"({"success":true,"message":"Product deleted."})");
        rows().at(0)->findChild<QToolButton *>(QStringLiteral("delete"))->click();
        QTRY_VERIFY(_f.dialog());
        QVERIFY(QTest::qWaitForWindowExposed(_f.dialog()));
        QCOMPARE(ScreenFixture::child<QLabel>(_f.dialog(), "message")->text(),
                 QStringLiteral("Delete this product? Past orders keep their details."));
        // clickInDialog presses the dialog button with the given object name.
        QVERIFY(_f.clickInDialog(confirm ? QStringLiteral("confirm") : QStringLiteral("cancel")));
        QTRY_VERIFY(!_f.dialog());
        _f.settle();
        const auto posts = _f.sent("POST", "shop/product_delete");
        // Declining sends nothing; confirming sends exactly one post whose body is the product's
        // id.
        QCOMPARE(posts.size(), std::size_t(confirm ? 1 : 0));
        if (confirm) {
            QCOMPARE(posts.at(0).body, std::string(R"({"id":"p1"})"));
            QTRY_COMPARE(_f.toasts(), QStringList{"Product deleted."});
        }
        // Only a confirmed delete reloads.
        QTRY_COMPARE(loads(), confirm ? 2 : 1);
    }

    void closedDuringTheUpload()
    {
        openEditor(product());
        // The answer is delayed 300 ms, so the editor can be closed while the post is in flight.
        _f.reply("POST", "shop/product", local::Reply{200, R"({"success":true,"message":"x"})", "application/json", {},
                                                      std::chrono::milliseconds(300)});
        click("save");
        _f.closeTop();
        // The late answer is still told, over the window.
        QTRY_COMPARE(_f.toasts(), QStringList{"x"});
    }

    void languageSwitchedWhileShown()
    {
        ProductScreen *page = openEditor(product());
        _f.switchLanguage(QStringLiteral("sw"));
        // The label is expected to be the translated "stock" followed by the translated "optional"
        // in parentheses. It is rebuilt on the open editor without reopening it.
        QCOMPARE(ScreenFixture::child<TextField>(page, "stock")->label()->text(),
                 velmora::tr(QStringLiteral("sw"), QStringLiteral("stock")) + QStringLiteral(" (") +
                     velmora::tr(QStringLiteral("sw"), QStringLiteral("optional")) + QStringLiteral(")"));
    }
};

QTEST_MAIN(TestProduct)
#include "tst_product.moc"
