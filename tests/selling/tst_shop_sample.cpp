// The shop screen against the sample business, which keeps what is done to
// its shop: what a member does by hand, end to end.

#include "sample_business.h"
#include "selling/product_screen.h"
#include "selling/shop_orders.h"
#include "selling/shop_screen.h"
#include "support/await.h"
#include "support/pictures.h"
#include "support/screen_fixture.h"
#include "support/write_pass.h"
#include "ui/common/choice_chips.h"
#include "ui/common/floating_button.h"
#include "ui/common/picture_loader.h"
#include "ui/common/pill.h"
#include "ui/common/segmented.h"
#include "ui/common/switch_button.h"
#include "ui/common/tap_frame.h"
#include "ui/common/text_field.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"

#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace velmora;
using velmora::test::ScreenFixture;

// Each slot opens a ShopScreen through the fixture. init signs in and sets the sample business as
// the service's fallback before every test, and cleanup tears it down afterwards. _screen and _dir
// carry what one test needs between its helpers.
class TestShopSample : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // A QPointer becomes null once the screen is deleted, so a stale screen from an earlier test
    // is not left dangling.
    QPointer<ShopScreen> _screen;
    // Holds the pictures written during the run; initTestCase checks that it could be created.
    QTemporaryDir _dir;

    // Saves the handle through qr/save and waits for the reply. Most tests call this before
    // opening the screen so that the first load already has an address.
    void chooseAddress()
    {
        test::await(_f.state->api.post(test::TestPass(), QStringLiteral("qr/save"), {{QStringLiteral("handle"), QStringLiteral("mama.neema")}}));
    }
    // Finds a child of the current screen by its object name.
    QWidget *named(const char *name) const { return ScreenFixture::child(_screen, name); }
    // Clicks a card's painted button where it shows.
    void click(int index, const QString &name) const
    {
        auto *list = _screen->findChild<OrderList *>();
        // Where the page has laid the list out, not where a pending layout had it.
        QTRY_VERIFY(list->height() > 0 && list->height() == list->heightForWidth(list->width()));
        // An empty rect means the card at that index paints no button of that name, and the
        // failure message shows the name.
        const QRect button = list->buttonRect(index, name);
        QVERIFY2(!button.isEmpty(), qPrintable(name));
        // The rect is in the list's own coordinates, so its centre is clicked on the list itself.
        QTest::mouseClick(list, Qt::LeftButton, {}, button.center());
    }
    // The bar's buttons are keyed by the section's number, for example ShopScreen::products turned
    // into a string.
    void segment(int which) { _screen->findChild<SegmentedBar *>()->button(QString::number(which))->click(); }

private slots:
    void initTestCase()
    {
        // Starts the service once for the whole run, not once per test.
        QVERIFY(_f.startService());
        QVERIFY(_dir.isValid());
    }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("links.view")});
        // A fresh sampleBusiness() call for each test, so changes one test makes are not meant to
        // reach the next.
        _f.service.setFallback(local::sampleBusiness());
    }
    void cleanup()
    {
        _f.tearDown();
        // Cleared after tearDown so no fallback outlives the test.
        _f.service.setFallback(nullptr);
    }

    void withoutAnAddressThenWithOne()
    {
        _screen = _f.open(new ShopScreen);
        QVERIFY(named("noAddress")->isVisible());
        // The screen was opened without an address, so it only shows the change after the F5
        // refresh.
        chooseAddress();
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_VERIFY(named("top")->isVisible());
        QCOMPARE(ScreenFixture::child<QLabel>(_screen, "link")->text(),
                 QString::fromStdString(_f.service.baseUrl()).remove(QStringLiteral("http://")) +
                     QStringLiteral("@mama.neema/shop"));
    }

    void anOrderMarkedDeliveredLeavesToDeliver()
    {
        chooseAddress();
        _screen = _f.open(new ShopScreen);
        auto *chips = _screen->findChild<ChoiceChips *>();
        // The sample starts with two orders to deliver and one already done. Delivering card 0
        // (SH-1042) gives 1 and 2.
        QCOMPARE(chips->chip(QStringLiteral("paid"))->text(), QStringLiteral("To deliver 2"));
        click(0, QStringLiteral("fulfil"));
        QTRY_COMPARE(_f.toasts(), QStringList{"Order SH-1042 marked delivered."});
        QTRY_COMPARE(chips->chip(QStringLiteral("paid"))->text(), QStringLiteral("To deliver 1"));
        QCOMPARE(chips->chip(QStringLiteral("done"))->text(), QStringLiteral("Delivered / collected 2"));
    }

    void aProductAddedWithAPicture()
    {
        chooseAddress();
        _screen = _f.open(new ShopScreen);
        segment(ShopScreen::products);
        // Counted first so the check below only needs one more row, whatever the sample holds.
        const int before = int(_screen->findChildren<TapFrame *>(QStringLiteral("productRow")).size());
        _screen->findChild<FloatingButton *>()->click();
        QTRY_VERIFY(qobject_cast<ProductScreen *>(_f.navigator()->top()));
        auto *page = qobject_cast<ProductScreen *>(_f.navigator()->top());

        // Without a name the service refuses, and the editor stays.
        ScreenFixture::child<QPushButton>(page, "save")->click();
        // Waits for an error toast. The editor must still be on top afterwards.
        QTRY_VERIFY(_f.shownToast() && _f.shownToast()->isError());
        QCOMPARE(_f.navigator()->top(), page);

        // Written at 2400 by 1800, larger than the width the service serves back.
        const QString photo = test::writePicture(_dir.filePath(QStringLiteral("chai.png")), QSize(2400, 1800), "png");
        QVERIFY(!photo.isEmpty());
        // The fake platform's file picker returns this path.
        _f.platform->files.pictures = {photo};
        ScreenFixture::child<QPushButton>(page, "choose_photo")->click();
        QTRY_VERIFY(!page->picked().isEmpty());
        ScreenFixture::child<TextField>(page, "name")->edit()->setText(QStringLiteral("Chai ya Iringa"));
        ScreenFixture::child<TextField>(page, "price")->edit()->setText(QStringLiteral("2500"));
        ScreenFixture::child<QPushButton>(page, "save")->click();
        // The editor leaves the navigator only when the save succeeds.
        QTRY_VERIFY(!qobject_cast<ProductScreen *>(_f.navigator()->top()));
        QTRY_COMPARE(_f.toasts(), QStringList{"Product added."});

        QList<TapFrame *> rows;
        // The assignment sits inside QTRY_COMPARE so that rows holds the list from the last retry.
        // The new product is the last row.
        QTRY_COMPARE(int((rows = _screen->findChildren<TapFrame *>(QStringLiteral("productRow"))).size()), before + 1);
        TapFrame *added = rows.constLast();
        QCOMPARE(added->findChild<QLabel *>(QStringLiteral("name"))->text(), QStringLiteral("Chai ya Iringa"));
        // The service serves the picture it was sent: 1600 wide, so the box shows it.
        QTRY_COMPARE(added->findChild<PictureBox *>()->state(), PictureBox::State::shown);
    }

    void theSettingsSaved()
    {
        chooseAddress();
        _screen = _f.open(new ShopScreen);
        QCOMPARE(ScreenFixture::child<Pill>(_screen, "openPill")->label(), QStringLiteral("Open"));
        segment(ShopScreen::settings);
        // Toggling only changes the form. The pill turns Closed only after the save goes through.
        ScreenFixture::child<SwitchTile>(_screen, "shop_open")->toggle()->click();
        ScreenFixture::child<QPushButton>(_screen, "save_settings")->click();
        QTRY_COMPARE(_f.toasts(), QStringList{"Shop settings saved."});
        QTRY_COMPARE(ScreenFixture::child<Pill>(_screen, "openPill")->label(), QStringLiteral("Closed"));
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestShopSample)
#include "tst_shop_sample.moc"
