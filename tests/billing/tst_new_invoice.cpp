/*
 * Qt Test cases drive NewInvoiceScreen through a ScreenFixture, each test opening a fresh screen
 * after init has signed in with "invoices.view". Helpers find widgets by object name, type into
 * the item cards and flip the switch tiles. The tests then check the shown total, the exact JSON
 * body posted to the create path, the due-date dialog, and what happens when a save is refused,
 * when the screen is closed mid-request and when the app language changes. A canned reply must be
 * registered with _f.reply before the save click, and cleanup closes overlays before tearing the
 * fixture down.
 */
#include "billing/new_invoice_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/overlays.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_field.h"
#include "ui/common/tile.h"

#include <QCalendarWidget>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Path that canned replies are registered for and sent requests are looked up by.
const std::string create = "invoices/create";

// One line item as typed: description, quantity (typed over the first "1"), price.
struct Typed {
    // An empty string types nothing; since type clears the quantity first, an empty quantity
    // leaves that field blank.
    QString description, quantity, price;
};

} // namespace

// Lets addColumn and QFETCH carry a list of Typed rows in the data-driven totals test.
Q_DECLARE_METATYPE(QList<Typed>)

class TestNewInvoice : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // QPointer becomes null once the screen is deleted, which is how the tests see that a save or
    // close removed it.
    QPointer<NewInvoiceScreen> _form;

    // Passes the minimum to the screen's constructor; every test here uses the default of 1000.
    void open(double minimum = 1000) { _form = _f.open(new NewInvoiceScreen(minimum)); }
    // Dereferences the lookup directly, so a missing or renamed field crashes the test rather than
    // failing it.
    QLineEdit *field(const char *name) const { return _form->findChild<TextField *>(QLatin1String(name))->edit(); }
    // The item cards in their order, once added and removed ones are settled.
    QList<QFrame *> items() const
    {
        // Delivers pending events and then deferred deletions, so a card removed by its button is
        // really gone before counting.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QFrame *> out;
        // Cards come back in findChildren order, which the last-card check after a removal relies
        // on.
        for (QFrame *frame : _form->findChildren<QFrame *>())
            if (frame->property("item").toBool())
                out << frame;
        return out;
    }
    static QLineEdit *in(QWidget *item, const char *name) { return item->findChild<TextField *>(QLatin1String(name))->edit(); }
    QPushButton *button(const char *name) const { return _form->findChild<QPushButton *>(QLatin1String(name)); }
    SwitchButton *toggle(const char *name) const { return _form->findChild<SwitchTile *>(QLatin1String(name))->toggle(); }
    QString total() const { return _form->findChild<QLabel *>(QStringLiteral("total"))->text(); }
    void type(const QList<Typed> &rows)
    {
        // A fresh form already has one card, so an empty row list adds none and types nothing.
        while (items().size() < rows.size())
            button("add_item")->click();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            QFrame *item = items().at(i);
            QTest::keyClicks(in(item, "description"), rows[i].description);
            // The quantity starts as "1"; without clearing it, typing "2" would give "12".
            in(item, "qty")->clear();
            QTest::keyClicks(in(item, "qty"), rows[i].quantity);
            QTest::keyClicks(in(item, "price"), rows[i].price);
        }
    }
    // 604800 seconds is seven days, formatted the way due_date appears in the posted body.
    static QString inAWeek() { return QDateTime::currentDateTime().addSecs(604800).date().toString("yyyy-MM-dd"); }

private slots:
    // The fixture's service must start once before any test runs.
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("invoices.view")});
    }
    void cleanup()
    {
        closeOverlays(_f.window());
        _f.tearDown();
    }

    // Adds cards until the add button hides at kMaxItems, then removes the fourth card; the text
    // typed into the thirtieth card must end up on the new last card, so removal drops exactly the
    // card clicked.
    void itemsComeAndGoUpToThirty()
    {
        open();
        QCOMPARE(items().size(), 1);
        QVERIFY(!items().at(0)->findChild<QToolButton *>(QStringLiteral("remove"))->isVisible());
        QCOMPARE(in(items().at(0), "qty")->text(), QStringLiteral("1"));
        button("add_item")->click();
        QCOMPARE(items().size(), 2);
        for (QFrame *item : items())
            QVERIFY(item->findChild<QToolButton *>(QStringLiteral("remove"))->isVisible());

        while (button("add_item")->isVisible())
            button("add_item")->click();
        QCOMPARE(items().size(), NewInvoiceScreen::kMaxItems);
        QTest::keyClicks(in(items().at(29), "description"), QStringLiteral("Last"));
        items().at(3)->findChild<QToolButton *>(QStringLiteral("remove"))->click();
        QCOMPARE(items().size(), NewInvoiceScreen::kMaxItems - 1);
        QVERIFY(button("add_item")->isVisible());
        QCOMPARE(in(items().last(), "description")->text(), QStringLiteral("Last"));
    }

    // The large rows overflow 64 bits: 9999999999 × 9999999999 = 99,999,999,980,000,000,001, and
    // two of those plus 3 × 7 = 21 give 199,999,999,960,000,000,023.
    void theTotals_data()
    {
        QTest::addColumn<QList<Typed>>("rows");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a fresh form") << QList<Typed>{} << "Total: TSh 0";
        QTest::newRow("2 × 1500") << QList<Typed>{{"Rice", "2", "1500"}} << "Total: TSh 3,000";
        QTest::newRow("no quantity") << QList<Typed>{{"Rice", "", "1500"}} << "Total: TSh 0";
        QTest::newRow("no price") << QList<Typed>{{"Rice", "2", ""}} << "Total: TSh 0";
        QTest::newRow("ten digits in each, past 64 bits")
            << QList<Typed>{{"A", "9999999999", "9999999999"}} << "Total: TSh 99,999,999,980,000,000,001";
        QTest::newRow("two such lines and a small one")
            << QList<Typed>{{"A", "9999999999", "9999999999"}, {"B", "9999999999", "9999999999"}, {"C", "3", "7"}}
            << "Total: TSh 199,999,999,960,000,000,023";
        // Letters are dropped as typed, leaving 15 and 200, so 15 × 200 = 3,000.
        QTest::newRow("letters are not typed") << QList<Typed>{{"A", "1a5", "2x00"}} << "Total: TSh 3,000";
        // A quantity with a point is no number and counts nothing; a comma at a thousands place groups.
        QTest::newRow("a quantity of 2.5") << QList<Typed>{{"A", "2.5", "1,500"}, {"B", "2", "1,500"}}
                                           << "Total: TSh 3,000";
    }
    // Each data row opens its own screen, so totals never carry over between rows.
    void theTotals()
    {
        QFETCH(QList<Typed>, rows);
        QFETCH(QString, shown);
        open();
        type(rows);
        QCOMPARE(total(), shown);
    }

    void theBodyInItsOrder_data()
    {
        QTest::addColumn<QString>("choices");
        QTest::addColumn<QString>("tail");
        // Leading and trailing spaces are trimmed, and an all-blank item is still sent in its
        // place with empty strings. The first %1 is filled with the language here; the %1 in each
        // tail is left for the due date at comparison time.
        const QString start = QStringLiteral(
            R"({"customer_name":"Juma Ali","customer_phone":"0712 345 678","customer_email":"","language":"%1",)"
            R"("items":[{"description":"Rice","quantity":"2","price":"1500"},)"
            R"({"description":"","quantity":"","price":""},)"
            R"({"description":"Oil","quantity":"1","price":"8000"}],)");
        // Defaults as opened: English, part payments off, reminders and sending on.
        QTest::newRow("as it opens") << ""
                                     << start.arg("en") + R"("due_date":"%1","notes":"Pay by Friday",)"
                                                          R"("allow_partial":0,"min_partial":"","reminders":1,"send_now":1})";
        QTest::newRow("part payments on, reminders and sending off, Swahili")
            << "part,min,reminders,send,sw"
            << start.arg("sw") + R"("due_date":"%1","notes":"Pay by Friday",)"
                                 R"("allow_partial":1,"min_partial":"5000","reminders":0,"send_now":0})";
        // Turning part payments off hides the minimum field, but its typed value is still posted.
        QTest::newRow("part payments on and off again: the hidden field still goes")
            << "part,min,part"
            << start.arg("en") + R"("due_date":"%1","notes":"Pay by Friday",)"
                                 R"("allow_partial":0,"min_partial":"5000","reminders":1,"send_now":1})";
    }
    void theBodyInItsOrder()
    {
        QFETCH(QString, choices);
        QFETCH(QString, tail);
        // Registered before saving so the POST gets this reply.
        _f.reply("POST", create, QStringLiteral(R"({"success":true,"message":"Saved"})"));
        open();
        QTest::keyClicks(field("name"), QStringLiteral("  Juma Ali "));
        QTest::keyClicks(field("phone"), QStringLiteral("0712 345 678"));
        type({{"Rice", "2", "1500"}, {" ", "", " "}, {"Oil ", "1", "8000"}});
        QTest::keyClicks(_form->findChild<QPlainTextEdit *>(QStringLiteral("notes")), QStringLiteral("Pay by Friday  "));
        // Choices apply in the listed order; any token not matched by the branches clicks the
        // Swahili language segment.
        for (const QString &choice : choices.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            if (choice == QLatin1String("part"))
                toggle("part_payments")->click();
            else if (choice == QLatin1String("min"))
                QTest::keyClicks(field("min_part"), QStringLiteral("5000"));
            else if (choice == QLatin1String("reminders"))
                toggle("reminders")->click();
            else if (choice == QLatin1String("send"))
                toggle("send_now_sms")->click();
            else
                _form->findChild<QToolButton *>(QStringLiteral("segment_sw"))->click();
        }
        // The minimum field is shown exactly while part payments is switched on.
        QCOMPARE(field("min_part")->isVisible(), toggle("part_payments")->isChecked());
        button("save_invoice")->click();
        QTRY_COMPARE(int(_f.sent("POST", create).size()), 1);
        QCOMPARE(QString::fromStdString(_f.sent("POST", create).at(0).body), tail.arg(inAWeek()));
        // A successful save closes and deletes the screen.
        QTRY_VERIFY(!_form);
    }

    void theDatePicker()
    {
        _f.reply("POST", create, QStringLiteral(R"({"success":true})"));
        open();
        auto *due = _form->findChild<Tile *>(QStringLiteral("due"));
        // The default due date is seven days ahead, shown as day and short month.
        QCOMPARE(due->subtitleLabel()->text(), QDateTime::currentDateTime().addSecs(604800).date().toString("d MMM"));

        // Cancelled: nothing changes.
        QTest::mouseClick(due, Qt::LeftButton);
        QTRY_VERIFY(_f.dialog());
        QVERIFY(_f.clickInDialog(QStringLiteral("cancel")));
        QTRY_VERIFY(!_f.dialog());
        QCOMPARE(_form->dueDate(), QDateTime::currentDateTime().addSecs(604800).date());

        QTest::mouseClick(due, Qt::LeftButton);
        QTRY_VERIFY(_f.dialog());
        auto *calendar = _f.dialog()->findChild<QCalendarWidget *>();
        const QDate today = QDate::currentDate();
        QCOMPARE(calendar->minimumDate(), today);
        // 31536000 seconds is 365 days, the latest date the picker allows.
        QCOMPARE(calendar->maximumDate(), QDateTime::currentDateTime().addSecs(31536000).date());
        QCOMPARE(calendar->selectedDate(), _form->dueDate());
        calendar->setSelectedDate(today.addDays(-3)); // before the first day: it stays on the first
        QCOMPARE(calendar->selectedDate(), today);
        QVERIFY(_f.clickInDialog(QStringLiteral("ok")));
        // Picking today shows the word "Today" instead of a date.
        QTRY_COMPARE(due->subtitleLabel()->text(), QStringLiteral("Today"));
        QCOMPARE(_form->dueDate(), today);
        button("save_invoice")->click();
        QTRY_COMPARE(int(_f.sent("POST", create).size()), 1);
        QVERIFY(QString::fromStdString(_f.sent("POST", create).at(0).body)
                    .contains(QStringLiteral("\"due_date\":\"") + today.toString("yyyy-MM-dd") + QStringLiteral("\"")));
    }

    void aRefusalKeepsEveryField()
    {
        // The 150 ms delay keeps the request open long enough to see the save button disabled
        // while it runs.
        _f.reply("POST", create, QStringLiteral(R"({"success":false,"message":"Enter the name of the customer."})"), 422,
                 150ms);
        open();
        QTest::keyClicks(field("phone"), QStringLiteral("0712345678"));
        type({{"Rice", "2", "1500"}, {"Oil", "1", "8000"}});
        toggle("part_payments")->click();
        QTest::keyClicks(field("min_part"), QStringLiteral("2000"));
        auto *error = _form->findChild<QLabel *>(QStringLiteral("error"));
        QVERIFY(!error->isVisible());
        button("save_invoice")->click();
        QVERIFY(!button("save_invoice")->isEnabled());
        QTRY_VERIFY(error->isVisible());
        QCOMPARE(error->text(), QStringLiteral("Enter the name of the customer."));
        // The error label sits above the save button.
        QVERIFY(error->geometry().bottom() < button("save_invoice")->geometry().top());
        QVERIFY(button("save_invoice")->isEnabled());
        // A refused save leaves the screen on top of the navigator with all its input intact.
        QCOMPARE(_f.navigator()->top(), _form.data());
        QCOMPARE(field("phone")->text(), QStringLiteral("0712345678"));
        QCOMPARE(items().size(), 2);
        QCOMPARE(in(items().at(1), "price")->text(), QStringLiteral("8000"));
        QCOMPARE(field("min_part")->text(), QStringLiteral("2000"));
        QVERIFY(toggle("part_payments")->isChecked());
        QCOMPARE(total(), QStringLiteral("Total: TSh 11,000"));

        // Saved again: the error goes while it runs.
        button("save_invoice")->click();
        QTRY_VERIFY(!error->isVisible());
        // The same refusal reply answers the second save, so two POSTs are recorded.
        QTRY_COMPARE(int(_f.sent("POST", create).size()), 2);
    }

    void closedDuringTheRequest()
    {
        // The reply is held back until release is called, so the screen can be closed while the
        // request is open.
        _f.reply("POST", create, QStringLiteral(R"({"success":true,"message":"Saved"})"),
                 200, ScreenFixture::untilReleased);
        open();
        button("save_invoice")->click();
        QTRY_COMPARE(int(_f.sent("POST", create).size()), 1);
        // Closing deletes the screen at once, since the next check does not wait.
        _f.closeTop();
        QVERIFY(!_form);
        _f.release();
        // The member still learns how it went, over the window.
        QTRY_COMPARE(_f.toasts(), QStringList{"Saved"});
    }

    void languageSwitchedWhileShown()
    {
        open();
        type({{"Rice", "2", "1500"}});
        _f.switchLanguage(QStringLiteral("sw"));
        // Labels and the total follow the app language, while the invoice's own language keeps its
        // earlier choice.
        QCOMPARE(_form->findChild<TextField *>(QStringLiteral("email"))->label()->text(), QStringLiteral("Barua pepe (si lazima)"));
        QCOMPARE(total(), QStringLiteral("Jumla: TSh 3,000"));
        QCOMPARE(button("add_item")->text(), QStringLiteral("Ongeza kitu"));
        // The customer's language stays as it was chosen.
        QCOMPARE(_form->language(), QStringLiteral("en"));
    }
};

QTEST_MAIN(TestNewInvoice)
#include "tst_new_invoice.moc"
