/*
 * Tests the customers screen against canned replies from a fixture service. Each test signs in
 * with only customers.view, queues a GET customers reply and opens a CustomersScreen. It then
 * reads results back through the CustomerRows model, the ModelRows band view, the search field,
 * the summary label and the sheet that a click on a row opens. The cases cover search by name and
 * phone digits, cells in narrow and wide layouts, phone links in the sheet, the status switch
 * gated by can_manage, held controls, refusals, failed and interrupted loads, and a language
 * switch.
 */
#include "billing/customer_rows.h"
#include "billing/customers_screen.h"
#include "billing/list_checks.h"
#include "sample_business.h"
#include "support/screen_fixture.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/glyph_view.h"
#include "ui/common/info_line.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/model_rows.h"
#include "ui/common/sheet.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using namespace velmora::test;

namespace {

// Builds one customer object whose key is "k-" followed by the name, so a customer named Juma gets
// the key "k-Juma" that the refused-change test expects in the posted body; more is raw JSON
// members appended after a comma, and an empty more adds nothing.
QString customer(const QString &name, const QString &phone, const QString &more = {})
{
    return QStringLiteral(R"({"key":"k-%1","name":"%1","phone":"%2"%3})")
        .arg(name, phone, more.isEmpty() ? QString() : QStringLiteral(",") + more);
}

// Wraps the items in a successful list reply with a fixed total_revenue of 1250000, which the
// summary shows as "TSh 1,250,000" whatever the items are; more defaults to granting can_manage,
// and an empty more drops the comma and the field altogether.
QString list(const QStringList &items, const QString &more = QStringLiteral(R"("can_manage":true)"))
{
    return QStringLiteral(R"({"success":true,"items":[%1],"total_revenue":1250000%2%3})")
        .arg(items.join(QLatin1Char(',')), more.isEmpty() ? QString() : QStringLiteral(","), more);
}

// Names and phones for the search: a name holding "07", phones with and
// without 255, with blanks, one of 8 digits, one customer without a name.
const QStringList searched = {
    customer("Juma Mwakyusa", "255712345678"),  customer("Amina Said", "0713 605 447"),
    customer("duka 07", "0786 220 194"),        customer("Rehema Kimaro", "+255 754 712 340"),
    customer("AMINA Juma", "0754 318 062"),     customer("", "0712 3056"),
};

} // namespace

// Each private slot is one Qt Test case, and a slot ending in _data feeds rows to the case of the
// same name; the fixture is set up and torn down around every case.
class TestCustomers : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // Held as a QPointer so it reads null once the screen is destroyed rather than dangling.
    QPointer<CustomersScreen> _screen;

    // Switches the window between the narrow and wide layouts through the shared helper, passing
    // this screen's permission.
    void relayOut(bool wide) { test::relayOut(_f, wide, QStringLiteral("customers.view")); }
    // The reply is queued before the screen is created, so the GET the screen sends as it opens is
    // answered with it.
    void open(const QString &reply)
    {
        _f.reply("GET", "customers", reply);
        _screen = _f.open(new CustomersScreen);
    }

    CustomerRows *rows() const { return _screen->findChild<CustomerRows *>(); }
    // Reads the customer column of the model as it stands after filtering, so the order is the
    // order of the reply minus the rows the search hides.
    QStringList names() const { return columnTexts(rows(), CustomerRows::customer); }
    QLineEdit *search() const { return ScreenFixture::child<QLineEdit>(_screen, "search"); }
    QString summary() const { return ScreenFixture::child<QLabel>(_screen, "summary")->text(); }
    ModelRows *bands() const { return _screen->findChild<ModelRows *>(); }
    // Counts the GET customers requests sent so far; tests compare it before and after an action
    // to wait for exactly one reload.
    int loads() const { return int(_f.sent("GET", "customers").size()); }

    // Opens the sheet of a listed row, as a click on it does.
    QWidget *openSheet(int row)
    {
        // Clicks the centre of the row's rectangle in the band view, as a user tapping a row
        // would.
        QTest::mouseClick(bands(), Qt::LeftButton, {}, bands()->rowRect(row).center());
        Sheet *sheet = nullptr;
        // QTRY_VERIFY returns from the function it sits in when it fails, so it is wrapped in a
        // lambda to let openSheet still return; on a timeout sheet stays null and the caller gets
        // nullptr.
        [&] { QTRY_VERIFY((sheet = _f.window()->findChild<Sheet *>())); }();
        return sheet ? sheet->findChild<QWidget *>(QStringLiteral("customerSheet")) : nullptr;
    }
    // Finds an action row of the sheet by object name; a null result means the sheet does not show
    // that row.
    static Tile *row(QWidget *sheet, const char *name) { return sheet->findChild<Tile *>(QLatin1String(name)); }

private slots:
    // The fake service is started once for the whole case, while sign-in and replies are redone
    // per test.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("customers.view")});
    }
    void cleanup()
    {
        _f.tearDown();
        // Clears the fallback that the sample-business test installs, so later tests only get the
        // replies they queue.
        _f.service.setFallback(nullptr);
    }

    // Expected lists keep the order of the reply. "07" has only two digits and matches the name
    // "duka 07" alone, although every phone holds 07. With the leading 0 dropped, "071" becomes
    // 71, found in three phones plus the nameless one. "0712" becomes 712, found in 255712345678,
    // 255754712340 and 07123056. "0712 34" ignores the blank and becomes 71234, which the nameless
    // 07123056 lacks. "255712" has no leading 0 and matches 255712345678 only. Letters ignore case
    // and surrounding blanks and never match phones.
    void theSearch_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("listed");
        const QStringList all{"Juma Mwakyusa", "Amina Said", "duka 07", "Rehema Kimaro", "AMINA Juma", ""};
        QTest::newRow("nothing: everyone, in order") << "" << all;
        QTest::newRow("only blanks") << "   " << all;
        QTest::newRow("07: two digits, names only") << "07" << QStringList{"duka 07"};
        QTest::newRow("071: phones holding 71") << "071" << QStringList{"Juma Mwakyusa", "Amina Said", "Rehema Kimaro", ""};
        QTest::newRow("0712: a 255 phone, others holding 712")
            << "0712" << QStringList{"Juma Mwakyusa", "Rehema Kimaro", ""};
        QTest::newRow("0712 34: digits across the blank") << "0712 34" << QStringList{"Juma Mwakyusa", "Rehema Kimaro"};
        QTest::newRow("255712: no leading 0 to drop") << "255712" << QStringList{"Juma Mwakyusa"};
        QTest::newRow("letters, any case") << "aMiNa" << QStringList{"Amina Said", "AMINA Juma"};
        QTest::newRow("blanks around the query") << "  juma " << QStringList{"Juma Mwakyusa", "AMINA Juma"};
        QTest::newRow("letters never by phone") << "mwa" << QStringList{"Juma Mwakyusa"};
        QTest::newRow("nobody") << "xyz 0" << QStringList{};
    }
    void theSearch()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, listed);
        open(list(searched));
        // Types the query one key at a time, so the filter runs on each keystroke as it would for
        // a user.
        QTest::keyClicks(search(), typed);
        QCOMPARE(names(), listed);
        // The summary counts every customer of the reply, not the listed ones.
        QCOMPARE(summary(), QStringLiteral("6 customers · TSh 1,250,000"));
        // The query lives on through a reload.
        QTest::keyClick(_screen, Qt::Key_F5);
        // The reload is asynchronous, so the test waits for the second GET and then settles the
        // event queue before reading the rebuilt rows.
        QTRY_COMPARE(loads(), 2);
        _f.settle();
        QCOMPARE(names(), listed);
    }

    // InitialRole holds the first letter of the name in upper case; an empty name or one of blanks
    // gives "?".
    void theBadgeLetter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::newRow("a name") << "duka 07" << "D";
        QTest::newRow("an empty name") << "" << "?";
        QTest::newRow("blanks only") << "  " << "?";
    }
    void theBadgeLetter()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        open(list({customer(name, "0754 318 062")}));
        QCOMPARE(rows()->index(0, CustomerRows::customer).data(CustomerRows::InitialRole).toString(), letter);
    }

    void theRowsInBothLayouts_data()
    {
        // Adds the bool column "wide" with one row named for each layout.
        bothLayouts("narrow card", "desktop table");
    }
    void theRowsInBothLayouts()
    {
        QFETCH(bool, wide);
        relayOut(wide);
        // Starts from an empty list. The wide layout has a DeskModelTable with its own empty
        // label, the narrow one a noCustomers label, and only the table's presence is checked
        // against wide.
        open(list({}));
        auto *table = _screen->findChild<DeskModelTable *>();
        QCOMPARE(table != nullptr, wide);
        auto *empty = _screen->findChild<QLabel *>(wide ? QStringLiteral("deskTableEmpty") : QStringLiteral("noCustomers"));
        QVERIFY(empty && empty->isVisible());
        QCOMPARE(empty->text(), QStringLiteral("No customers yet. They show here once they pay."));
        QCOMPARE(summary(), QStringLiteral("0 customers · TSh 1,250,000"));

        // Queued before F5 so the reload takes it. total_orders given as 3.0 shows as "3" and an
        // absent one as "0". total_spent 45000.5 shows as "TSh 45,000.50" and an absent one as
        // "TSh 0". An absent status reads Active, while "inactive" reads Inactive.
        _f.reply("GET", "customers",
                 list({customer("Juma", "255712345678", R"("total_orders":3.0,"total_spent":45000.5)"),
                       customer("Amina", "0713 605 447", R"("total_orders":1,"status":"inactive")"),
                       customer("Baraka", "0786 220 194")}));
        QTest::keyClick(_screen, Qt::Key_F5);
        QTRY_COMPARE(names(), QStringList({"Juma", "Amina", "Baraka"}));
        QTRY_VERIFY(bands()->isVisible());
        // The empty label found while the list was empty must hide once rows arrive.
        QVERIFY(!empty->isVisible());
        // Reads any role of one cell of the model, DisplayRole by default.
        const auto cell = [this](int row, int column, int role = Qt::DisplayRole) {
            return rows()->index(row, column).data(role);
        };
        QCOMPARE(cell(0, CustomerRows::timesPaid).toString(), QStringLiteral("3"));
        QCOMPARE(cell(2, CustomerRows::timesPaid).toString(), QStringLiteral("0"));
        QCOMPARE(cell(0, CustomerRows::totalPaid).toString(), QStringLiteral("TSh 45,000.50"));
        QCOMPARE(cell(2, CustomerRows::totalPaid).toString(), QStringLiteral("TSh 0"));
        QCOMPARE(cell(0, CustomerRows::status).toString(), QStringLiteral("Active"));
        // The status pill takes the done colour for Active and the cancelled colour for Inactive
        // through PillColorRole.
        QCOMPARE(cell(0, CustomerRows::status, DeskModelTable::PillColorRole).value<QColor>(), QColor(StatusColors::done));
        QCOMPARE(cell(1, CustomerRows::status).toString(), QStringLiteral("Inactive"));
        QCOMPARE(cell(1, CustomerRows::status, DeskModelTable::PillColorRole).value<QColor>(),
                 QColor(StatusColors::cancelled));
        // The subtitle joins phone and count with " · ": 3 orders give "3 times", while 1 gives
        // "once".
        QCOMPARE(cell(0, CustomerRows::phone, CustomerRows::SubtitleRole).toString(),
                 QStringLiteral("255712345678 · 3 times"));
        QCOMPARE(cell(1, CustomerRows::phone, CustomerRows::SubtitleRole).toString(), QStringLiteral("0713 605 447 · once"));
        // Column headers exist only in the wide table.
        if (wide) {
            QCOMPARE(headerTexts(table),
                     QStringList({"CUSTOMER", "PHONE", "TIMES PAID", "TOTAL PAID", "LAST PAYMENT", "STATUS"}));
        }
    }

    // The call and WhatsApp rows need 9 digits; each opens its link and the sheet stays.
    void theSheetsLinks_data()
    {
        // Every accepted format reduces to the same nine national digits prefixed with 255. "+255"
        // and blanks are stripped, a leading 0 or "00255" is dropped, and dashes are ignored. Nine
        // bare digits get 255 in front, while "7123 4567" has eight digits, so neither row exists.
        // Each expected list gives the call link first, then the chat link, in click order.
        QTest::addColumn<QString>("phone");
        QTest::addColumn<QStringList>("opened"); // none: no rows
        QTest::newRow("255 with blanks") << "+255 712 345 678"
                                         << QStringList{"external tel:+255712345678", "external https://wa.me/255712345678"};
        QTest::newRow("leading 0") << "0712 345 678"
                                   << QStringList{"external tel:+255712345678", "external https://wa.me/255712345678"};
        QTest::newRow("dashes") << "0712-345-678"
                                << QStringList{"external tel:+255712345678", "external https://wa.me/255712345678"};
        QTest::newRow("00255") << "00255 712 345 678"
                               << QStringList{"external tel:+255712345678", "external https://wa.me/255712345678"};
        QTest::newRow("9 digits") << "712 345 678"
                                  << QStringList{"external tel:+255712345678", "external https://wa.me/255712345678"};
        QTest::newRow("8 digits") << "7123 4567" << QStringList{};
    }
    void theSheetsLinks()
    {
        QFETCH(QString, phone);
        QFETCH(QStringList, opened);
        open(list({customer("Juma", phone, R"("total_orders":2,"total_spent":3000,"last_order":"2024-03-09T10:00:00")")}));
        QWidget *sheet = openSheet(0);
        QVERIFY(sheet);
        QCOMPARE(ScreenFixture::child<QLabel>(sheet, "name")->text(), QStringLiteral("Juma"));
        // The reach label shows the phone exactly as the reply gave it, not the normalised digits.
        QCOMPARE(ScreenFixture::child<QLabel>(sheet, "reach")->text(), phone);
        QCOMPARE(ScreenFixture::child<InfoLine>(sheet, "times_paid")->valueLabel()->text(), QStringLiteral("2"));
        QCOMPARE(ScreenFixture::child<InfoLine>(sheet, "last_payment")->valueLabel()->text(), QStringLiteral("9 Mar 2024"));
        // The reply has no first-payment field, so that line reports itself empty.
        QVERIFY(ScreenFixture::child<InfoLine>(sheet, "first_payment")->isEmpty());
        Tile *call = row(sheet, "call");
        Tile *whatsApp = row(sheet, "whatsapp");
        // Both link rows exist exactly when links are expected, which lets the eight-digit case
        // stop here.
        QCOMPARE(call != nullptr, !opened.isEmpty());
        QCOMPARE(whatsApp != nullptr, !opened.isEmpty());
        if (opened.isEmpty())
            return;
        QCOMPARE(call->titleLabel()->text(), QStringLiteral("Call"));
        QCOMPARE(whatsApp->titleLabel()->text(), QStringLiteral("WhatsApp"));
        QTest::mouseClick(call, Qt::LeftButton);
        QTest::mouseClick(whatsApp, Qt::LeftButton);
        // The fake platform records each URL it is asked to open. The sheet must still be up after
        // both clicks.
        QTRY_COMPARE(_f.platform->urls.opened, opened);
        QVERIFY(_f.window()->findChild<Sheet *>());
    }

    void theEmailFollowsThePhone()
    {
        // When the reply has an email, the reach label joins phone and email with " · ".
        open(list({customer("Amina", "0713 605 447", R"("email":"amina@example.com")")}));
        QCOMPARE(ScreenFixture::child<QLabel>(openSheet(0), "reach")->text(),
                 QStringLiteral("0713 605 447 · amina@example.com"));
    }

    void theStatusRowNeedsCanManage_data()
    {
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shown"); // "" for no row
        // An absent or false can_manage hides the status row; with it, any status other than
        // "inactive" is treated as active, so "blocked" offers "Mark as inactive".
        QTest::newRow("absent") << "" << "active" << "";
        QTest::newRow("false") << R"("can_manage":false)" << "active" << "";
        QTest::newRow("active") << R"("can_manage":true)" << "active" << "Mark as inactive";
        QTest::newRow("inactive") << R"("can_manage":true)" << "inactive" << "Mark as active";
        QTest::newRow("another word is active") << R"("can_manage":true)" << "blocked" << "Mark as inactive";
    }
    void theStatusRowNeedsCanManage()
    {
        QFETCH(QString, more);
        QFETCH(QString, status);
        QFETCH(QString, shown);
        // more replaces the default can_manage of list, and an empty more drops the field.
        open(list({customer("Juma", "0712 345 678", QStringLiteral(R"("status":"%1")").arg(status))}, more));
        Tile *switchRow = row(openSheet(0), "setStatus");
        QCOMPARE(switchRow != nullptr, !shown.isEmpty());
        if (switchRow)
            QCOMPARE(switchRow->titleLabel()->text(), shown);
    }

    // Against the sample business: found by phone, marked inactive, then
    // active again, the pill and the sheet's row following each reload.
    void aSampleCustomerFoundByPhoneAndMarked()
    {
        // The sample business answers every request that has no canned reply, the status POST
        // included, so marks persist across reloads.
        _f.service.setFallback(local::sampleBusiness(std::chrono::hours(24)));
        _screen = _f.open(new CustomersScreen);
        const int everyone = rows()->rowCount();
        // Needs enough customers to pick the fifth row and to check later that the total is
        // unchanged.
        QVERIFY(everyone >= 30);
        const QString phone = rows()->index(4, CustomerRows::phone).data().toString();
        const QString name = rows()->index(4, CustomerRows::customer).data().toString();
        // Searching by the last seven characters of that row's phone must leave exactly that
        // customer listed.
        QTest::keyClicks(search(), phone.right(7));
        QCOMPARE(names(), QStringList{name});
        const auto status = [this] { return rows()->index(0, CustomerRows::status).data().toString(); };
        QCOMPARE(status(), QStringLiteral("Active"));

        // Marks the customer inactive, then active again. Each click closes the sheet, posts once
        // and triggers one reload, after which the pill, InactiveRole and the toast follow the new
        // status. The search still filters to the same single name, and total() still counts
        // everyone.
        for (const char *to : {"inactive", "active"}) {
            const bool inactive = QLatin1String(to) == QLatin1String("inactive");
            Tile *switchRow = row(openSheet(0), "setStatus");
            QCOMPARE(switchRow->titleLabel()->text(), inactive ? QStringLiteral("Mark as inactive") : QStringLiteral("Mark as active"));
            const int before = loads();
            QTest::mouseClick(switchRow, Qt::LeftButton);
            QTRY_VERIFY(!_f.window()->findChild<Sheet *>());
            QTRY_COMPARE(loads(), before + 1);
            QTRY_COMPARE(status(), inactive ? QStringLiteral("Inactive") : QStringLiteral("Active"));
            QCOMPARE(_f.shownToast()->message(), name + (inactive ? " is now inactive." : " is active again."));
            QVERIFY(!_f.shownToast()->isError());
            QCOMPARE(rows()->index(0, CustomerRows::customer).data(CustomerRows::InactiveRole).toBool(), inactive);
            QCOMPARE(names(), QStringList{name});
            QCOMPARE(rows()->total(), everyone);
        }
        // Two posts in all, and the first carries the row's key with status "inactive".
        const auto posted = _f.sent("POST", "customers/status");
        QCOMPARE(int(posted.size()), 2);
        QCOMPARE(QString::fromStdString(posted.front().body),
                 QStringLiteral(R"({"key":"%1","status":"inactive"})").arg(rows()->item(0).value("key").toString()));
    }

    // A held status row looks off as every held control does: neither its
    // title nor its icon keep their colour until the change is through.
    void aHeldStatusRowLooksOff_data()
    {
        // tone is the title's "tone" property for the offered action: "failed" when marking
        // inactive, "done" when marking active.
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("tone");
        QTest::newRow("mark as inactive") << "active" << "failed";
        QTest::newRow("mark as active") << "inactive" << "done";
    }
    void aHeldStatusRowLooksOff()
    {
        QFETCH(QString, status);
        QFETCH(QString, tone);
        open(list({customer("Juma", "0712 345 678", QStringLiteral(R"("status":"%1")").arg(status))}));
        // The status POST is held until release(), so the change stays in flight while the sheet
        // is reopened.
        _f.reply("POST", "customers/status", QStringLiteral(R"({"success":true,"message":"Done."})"), 200,
                 ScreenFixture::untilReleased);
        Tile *switchRow = row(openSheet(0), "setStatus");
        // Records the glyph's normal colour so it can be compared after the change completes.
        const QColor colour = qobject_cast<GlyphView *>(switchRow->leading())->color();
        QCOMPARE(switchRow->titleLabel()->property("tone").toString(), tone);
        QTest::mouseClick(switchRow, Qt::LeftButton);
        QTRY_VERIFY(!_f.window()->findChild<Sheet *>());
        QTRY_COMPARE(int(_f.sent("POST", "customers/status").size()), 1);

        switchRow = row(openSheet(0), "setStatus");
        const auto *glyph = qobject_cast<GlyphView *>(switchRow->leading());
        // While the post is held, the reopened row is disabled, its title loses its tone and the
        // glyph takes the palette's disabled WindowText colour.
        QVERIFY(!switchRow->isEnabled());
        QCOMPARE(switchRow->titleLabel()->property("tone").toString(), QString());
        QCOMPARE(glyph->color(), switchRow->palette().color(QPalette::Disabled, QPalette::WindowText));
        // Releasing the held reply lets the change finish; the row is enabled again and tone and
        // glyph colour return to their recorded values.
        _f.release();
        QTRY_VERIFY(switchRow->isEnabled());
        QCOMPARE(switchRow->titleLabel()->property("tone").toString(), tone);
        QCOMPARE(glyph->color(), colour);
    }

    void aRefusedChangeToastsRedAndKeepsTheList()
    {
        // A 403 refusal. The customer has no status, so the row offers marking inactive and the
        // body carries "inactive".
        _f.reply("POST", "customers/status", QStringLiteral(R"({"success":false,"message":"Not allowed"})"), 403);
        open(list({customer("Juma", "0712 345 678")}));
        QTest::mouseClick(row(openSheet(0), "setStatus"), Qt::LeftButton);
        QTRY_VERIFY(_f.shownToast());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Not allowed"));
        QVERIFY(_f.shownToast()->isError());
        _f.settle();
        // Settling and a short wait give any reload a chance to be sent, so a count of one shows
        // the refusal caused none.
        QTest::qWait(50);
        QCOMPARE(loads(), 1);
        QCOMPARE(QString::fromStdString(_f.sent("POST", "customers/status").front().body),
                 QStringLiteral(R"({"key":"k-Juma","status":"inactive"})"));
    }

    void aFailedFirstLoadOffersARetry()
    {
        // serverDown makes the first GET fail, and checkLoadFailed checks the screen's error
        // state.
        open(serverDown);
        checkLoadFailed(_screen);
        auto *body = _screen->findChild<LoadView *>();
        // The good reply is queued before Retry is clicked, so the retried GET gets it.
        _f.reply("GET", "customers", list({customer("Juma", "0712 345 678")}));
        body->loadError()->retryButton()->click();
        QTRY_COMPARE(names(), QStringList{"Juma"});
        QCOMPARE(body->phase(), LoadView::Phase::content);
    }

    void closedDuringTheRequest()
    {
        // The reply is delayed by 150 ms so the screen can be closed while its GET is still
        // pending.
        _f.reply("GET", "customers", list({customer("Juma", "0712 345 678")}), 200, 150ms);
        closeWhileLoading(_f, new CustomersScreen, "customers");
    }

    void languageSwitchedWhileShown_data()
    {
        bothLayouts();
    }
    void languageSwitchedWhileShown()
    {
        QFETCH(bool, wide);
        // The search is filled before the switch to check the query and filtered rows survive
        // retranslation.
        relayOut(wide);
        open(list({customer("Juma", "0712 345 678", R"("total_orders":1,"status":"inactive")")}));
        QTest::keyClicks(search(), QStringLiteral("ju"));
        _f.switchLanguage(QStringLiteral("sw"));
        // The summary, placeholder, status text and, in the wide layout, the first header label
        // all change to Swahili in place without a reload.
        QCOMPARE(summary(), QStringLiteral("Wateja 1 · TSh 1,250,000"));
        QCOMPARE(search()->placeholderText(), QStringLiteral("Tafuta jina au simu"));
        QCOMPARE(names(), QStringList{"Juma"});
        QCOMPARE(rows()->index(0, CustomerRows::status).data().toString(), QStringLiteral("Si hai"));
        if (wide) {
            QCOMPARE(_screen->findChild<DeskModelTable *>()->header()->findChildren<QLabel *>().first()->text(),
                     QStringLiteral("MTEJA"));
        }
    }
};

// A Q_OBJECT class in a .cpp file needs its moc output included after it, as the next line does.
QTEST_MAIN(TestCustomers)
#include "tst_customers.moc"
