// The payment request screen: the amount's grouping, the phone filter,
// creating, the prompt card, the paid view, and the till action in both
// layouts.

#include "core/screens.h"
#include "core/translations.h"
#include "getpaid/request_screen.h"
#include "getpaid/sale_replies.h"
#include "getpaid/sale_session.h"
#include "getpaid/till_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/qr_view.h"
#include "ui/common/toast.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using namespace velmora::test;

namespace {

// Types `text` into the field, or pastes it when it starts with "paste:".
void enter(QLineEdit *field, const QString &text)
{
    field->setFocus();
    if (text.startsWith(QLatin1String("paste:"))) {
        QApplication::clipboard()->setText(text.mid(6));
        field->paste();
    } else {
        QTest::keyClicks(field, text);
    }
}

} // namespace

class TestRequest : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<RequestScreen> _screen;

    void open()
    {
        _screen = _f.open(new RequestScreen);
        _screen->session()->setPeriod(40ms);
    }
    template <typename T = QWidget>
    T *find(const char *name) const
    {
        return ScreenFixture::child<T>(_screen, name);
    }
    bool shown(const char *name) const { return find(name)->isVisibleTo(_screen); }
    // Continues with `amount` and waits for the sale `created`.
    void create(const QJsonObject &created, const QString &amount = QStringLiteral("1500"))
    {
        _f.reply("POST", createPath, saleReply(created));
        enter(find<QLineEdit>("requestAmount"), amount);
        find<QPushButton>("requestContinue")->click();
        QTRY_VERIFY(_screen->session()->sale().has_value());
    }
    void relayOut(ScreenFixture::Layout layout)
    {
        _f.tearDown();
        _f.setUp(layout);
        _f.signIn({QStringLiteral("payments.request")});
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("payments.request")});
    }
    void cleanup() { _f.tearDown(); }

    // The amount field keeps only digits, grouped by thousands, typed or
    // pasted, with the caret at the end.
    void amountIsGrouped_data()
    {
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("shown");
        QTest::newRow("1234567") << QStringList{"1234567"} << "1,234,567";
        QTest::newRow("1000") << QStringList{"1000"} << "1,000";
        QTest::newRow("999") << QStringList{"999"} << "999";
        QTest::newRow("a letter typed") << QStringList{"12a3"} << "123";
        QTest::newRow("a paste after digits") << QStringList{"9", "paste:000"} << "9,000";
        // A paste is read as the number it writes, or refused whole.
        QTest::newRow("a paste with letters") << QStringList{"12", "paste:1 2a34,5x"} << "12";
        QTest::newRow("a paste with grouping") << QStringList{"paste:TSh 25,000"} << "25,000";
        QTest::newRow("a paste of zero decimals") << QStringList{"paste:20,000.00"} << "20,000";
        QTest::newRow("a paste with decimals") << QStringList{"5", "paste:12,500.75"} << "5";
        QTest::newRow("a paste past 12 digits") << QStringList{"paste:12345678901234567890123456"} << "";
        QTest::newRow("a 13th digit typed") << QStringList{"1234567890123"} << "123,456,789,012";
        QTest::newRow("every digit removed") << QStringList{"1234", "\b\b\b\b\b"} << "";
    }
    void amountIsGrouped()
    {
        QFETCH(QStringList, edits);
        QFETCH(QString, shown);
        open();
        auto *amount = find<QLineEdit>("requestAmount");
        QTRY_VERIFY(amount->hasFocus()); // the form gives it the keyboard
        for (const QString &edit : edits) {
            if (edit.startsWith(QLatin1Char('\b'))) {
                for (qsizetype i = 0; i < edit.size(); ++i)
                    QTest::keyClick(amount, Qt::Key_Backspace);
            } else {
                enter(amount, edit);
            }
        }
        QCOMPARE(amount->text(), shown);
        QCOMPARE(amount->cursorPosition(), int(shown.size()));
    }

    // Only digits, "+" and blanks reach the phone field, typed or pasted;
    // the number goes out trimmed, otherwise as typed.
    void phoneKeepsItsCharacters_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plus and blanks") << "+255 712 345 678 " << "+255 712 345 678 ";
        QTest::newRow("letters typed") << "07a1b2" << "0712";
        QTest::newRow("a paste with letters") << "paste:tel: 0712-345" << " 0712345";
    }
    void phoneKeepsItsCharacters()
    {
        QFETCH(QString, edit);
        QFETCH(QString, shown);
        _f.reply("GET", status7, saleReply(sale(7, "open")), 200, 500ms);
        _f.reply("POST", promptPath, saleReply(sale(7, "waiting")));
        open();
        create(sale(7, "open"));
        auto *phone = find<QLineEdit>("requestPhone");
        enter(phone, edit);
        QCOMPARE(phone->text(), shown);
        find<QPushButton>("requestSend")->click();
        QTRY_COMPARE(int(_f.sent("POST", promptPath).size()), 1);
        QCOMPARE(_f.sent("POST", promptPath).at(0).body,
                 "{\"id\":7,\"phone\":\"" + shown.trimmed().toStdString() + "\"}");
    }

    // Continue sends the amount's digits and the trimmed note; without a
    // digit it asks for the amount and sends nothing.
    void continueSends_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("sent"); // none: nothing sent
        QTest::newRow("nothing typed") << "" << "Sukari" << QString();
        QTest::newRow("0") << "0" << "" << "{\"amount\":\"0\",\"note\":\"\"}";
        QTest::newRow("grouped, note trimmed") << "12500" << "  Sukari kilo 2 " << "{\"amount\":\"12500\",\"note\":\"Sukari kilo 2\"}";
    }
    void continueSends()
    {
        QFETCH(QString, amount);
        QFETCH(QString, note);
        QFETCH(QString, sent);
        _f.reply("POST", createPath, body({{"message", "Too small"}}, false), 422);
        open();
        enter(find<QLineEdit>("requestAmount"), amount);
        enter(find<QLineEdit>("requestNote"), note);
        find<QPushButton>("requestContinue")->click();
        _f.settle();
        if (sent.isNull()) {
            QVERIFY(_f.sent("POST", createPath).empty());
            QCOMPARE(find<QLabel>("requestFormError")->text(), QStringLiteral("Type the amount."));
        } else {
            QCOMPARE(_f.sent("POST", createPath).at(0).body, sent.toStdString());
            QTRY_COMPARE(find<QLabel>("requestFormError")->text(), QStringLiteral("Too small"));
            QCOMPARE(find<QLineEdit>("requestNote")->text(), note);
        }
        // The note's label stays above it while it holds a note.
        QVERIFY(shown("requestNoteLabel"));
        QCOMPARE(find<QLabel>("requestNoteLabel")->text(), QStringLiteral("Note (optional)"));
        QVERIFY(shown("requestFormError"));
        QVERIFY(shown("requestContinue"));
    }

    // While the customer enters their PIN, Send is disabled and the blue
    // line names the phone; a reply saying "failed" shows the sale's word in
    // red and enables Send again.
    void sendWaitsForThePin()
    {
        _f.replies("GET", status7,
                   {local::Reply::json(saleReply(sale(7, "waiting", {{"phone", "0712 345 678"}})).toStdString()),
                    local::Reply::json(saleReply(sale(7, "waiting", {{"phone", "0712 345 678"}})).toStdString()),
                    local::Reply::json(saleReply(sale(7, "failed", {{"message", "No answer"}})).toStdString())});
        open();
        create(sale(7, "open", {{"note", "Sukari"}, {"fee_on_top", true}, {"charge", 1530}}));
        QCOMPARE(find<QLabel>("requestCharge")->text(), QStringLiteral("TSh 1530"));
        QCOMPARE(find<QLabel>("requestSaleNote")->text(), QStringLiteral("Sukari"));
        QCOMPARE(find<QLabel>("requestFeeNote")->text(), QStringLiteral("You get TSh 1500; the fee is added for the customer."));
        QVERIFY(!shown("requestStatus"));
        QVERIFY(!shown("tillMode"));
        QCOMPARE(_screen->findChild<QrView *>()->text(), QStringLiteral("https://pay.example/s/7"));

        QTRY_COMPARE(_screen->session()->state(), QStringLiteral("waiting"));
        QVERIFY(!find<QPushButton>("requestSend")->isEnabled());
        QCOMPARE(find("requestStatus")->findChild<QLabel *>()->text(),
                 QStringLiteral("Waiting for the customer (0712 345 678) to enter their PIN..."));
        QTRY_COMPARE(_screen->session()->state(), QStringLiteral("failed"));
        QVERIFY(find<QPushButton>("requestSend")->isEnabled());
        QCOMPARE(find("requestStatus")->findChild<QLabel *>()->text(), QStringLiteral("No answer"));
        QVERIFY(shown("requestCancel"));
    }

    // A refused prompt shows its message in the prompt card while the
    // failed sale it carries shows its own line above.
    void refusedPromptShowsBoth()
    {
        _f.reply("GET", status7, saleReply(sale(7, "open")), 200, 1s);
        _f.reply("POST", promptPath,
                 body({{"message", "Phone off"}, {"sale", sale(7, "failed", {{"message", "Unreachable"}})}}, false), 422);
        open();
        create(sale(7, "open"));
        find<QPushButton>("requestSend")->click();
        QCOMPARE(find<QLabel>("requestPromptError")->text(), QStringLiteral("Type a phone number, e.g. 0712 345 678."));
        enter(find<QLineEdit>("requestPhone"), QStringLiteral("0712345678"));
        find<QPushButton>("requestSend")->click();
        QTRY_COMPARE(find<QLabel>("requestPromptError")->text(), QStringLiteral("Phone off"));
        QCOMPARE(find("requestStatus")->findChild<QLabel *>()->text(), QStringLiteral("Unreachable"));
        QVERIFY(shown("requestPromptError"));
        QVERIFY(shown("requestStatus"));
    }

    // A prompt without an answer while a poll is on its way: the "open"
    // that poll reads is older than the failure and brings Send back
    // neither by a click nor by Enter; the status asked after it shows the
    // sale waiting. The service gets one prompt.
    void promptWithoutAnAnswerWhileAPollRuns()
    {
        const QString waiting = saleReply(sale(7, "waiting", {{"phone", "0712 345 678"}}));
        std::vector<local::Reply> statuses{local::Reply::json(saleReply(sale(7, "open")).toStdString()),
                                           local::Reply::json(waiting.toStdString())};
        for (local::Reply &reply : statuses)
            reply.held = true;
        statuses.push_back(local::Reply::json(waiting.toStdString()));
        _f.replies("GET", status7, statuses);
        _f.reply("POST", promptPath, local::Reply::unanswered());
        open();
        create(sale(7, "open"));
        QTRY_COMPARE(int(_f.sent("GET", status7).size()), 1);
        auto *send = find<QPushButton>("requestSend");
        enter(find<QLineEdit>("requestPhone"), QStringLiteral("0712345678"));
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_COMPARE(find<QLabel>("requestPromptError")->text(),
                     QStringLiteral("No answer came from Velmora. It may have been done: what Velmora has shows here once it has been checked."));
        _f.release();
        QTRY_COMPARE(int(_f.sent("GET", status7).size()), 2);
        QVERIFY(!send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        QTest::keyClick(find("requestPhone"), Qt::Key_Return);
        _f.release();
        QTRY_COMPARE(_screen->session()->state(), QStringLiteral("waiting"));
        QVERIFY(!shown("requestPromptError"));
        QVERIFY(!send->isEnabled());
        _f.settle();
        QCOMPARE(int(_f.sent("POST", promptPath).size()), 1);
    }

    // The paid view on green: the phone line only with a phone, the receipt
    // button only with a receipt address, which it copies.
    void paidView_data()
    {
        QTest::addColumn<QJsonObject>("more");
        QTest::addColumn<bool>("phoneLine");
        QTest::addColumn<bool>("receipt");
        QTest::newRow("phone and receipt")
            << QJsonObject{{"phone", "0712 345 678"}, {"paid_at", "Leo, 10:05"},
                           {"receipt", QJsonObject{{"url", "https://pay.example/r/7"}}}}
            << true << true;
        QTest::newRow("neither") << QJsonObject{{"phone", ""}, {"paid_at", "Leo, 10:05"}} << false << false;
        QTest::newRow("a receipt without its address")
            << QJsonObject{{"receipt", QJsonObject{}}} << false << false;
    }
    void paidView()
    {
        QFETCH(QJsonObject, more);
        QFETCH(bool, phoneLine);
        QFETCH(bool, receipt);
        _f.reply("GET", status7, saleReply(sale(7, "paid", more)));
        open();
        create(sale(7, "open"));
        QTRY_COMPARE(_screen->session()->state(), QStringLiteral("paid"));
        QVERIFY(shown("requestPaidCharge"));
        QVERIFY(!shown("requestSend"));
        QCOMPARE(find<QLabel>("requestPaidCharge")->text(), QStringLiteral("TSh 1500"));
        QCOMPARE(shown("requestPaidLine"), phoneLine);
        if (phoneLine)
            QCOMPARE(find<QLabel>("requestPaidLine")->text(), QStringLiteral("0712 345 678 · Leo, 10:05"));
        QCOMPARE(shown("requestShareReceipt"), receipt);
        QCOMPARE(_screen->grab().toImage().pixelColor(3, 300), QColor::fromRgb(0xFF177D48));
        QCOMPARE(_f.platform->journal.with(QStringLiteral("haptics")), QStringList{"haptics.heavy"});
        if (receipt) {
            find<QPushButton>("requestShareReceipt")->click();
            QTRY_COMPARE(QApplication::clipboard()->text(), QStringLiteral("https://pay.example/r/7"));
        }

        find<QPushButton>("requestPaidNewSale")->click();
        QVERIFY(shown("requestContinue"));
        QVERIFY(shown("tillMode"));
        QCOMPARE(find<QLineEdit>("requestAmount")->text(), QString());
        QCOMPARE(_screen->grab().toImage().pixelColor(3, 300) == QColor::fromRgb(0xFF177D48), false);
    }

    // A state the screen does not know shows the amount and New sale only,
    // and stays polled; a sale without an address has no QR to scan.
    void unknownStateAndNoAddress()
    {
        QJsonObject created = sale(7, "held_by_bank");
        created.remove(QStringLiteral("url"));
        _f.reply("GET", status7, saleReply(created));
        open();
        create(created);
        QVERIFY(shown("requestCharge"));
        QVERIFY(shown("requestNewSale"));
        QVERIFY(!shown("requestSend"));
        QVERIFY(!shown("requestCancel"));
        QVERIFY(!shown("requestStatus"));
        QTRY_VERIFY(_f.sent("GET", status7).size() >= 2);

        QJsonObject opened = created;
        opened.insert(QStringLiteral("state"), QStringLiteral("open"));
        _f.reply("GET", status7, saleReply(opened));
        QTRY_COMPARE(_screen->session()->state(), QStringLiteral("open"));
        QVERIFY(shown("requestSend"));
        QVERIFY(!_screen->findChild<QrView *>()->isVisibleTo(_screen));
        QVERIFY(!shown("requestShareLink"));
    }

    // The till action: before a sale only. In the tabs the till takes the
    // request's place, and both the request and the till tell the state when
    // they end; in the shell the till goes over the whole window and the
    // request stays.
    void tillAction_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void tillAction()
    {
        QFETCH(bool, wide);
        if (wide)
            relayOut(ScreenFixture::Layout::wide);
        QWidget *first = _f.navigator()->top();
        bool requestEnded = false;
        QCoro::connect(openRequest(first), this, [&requestEnded] { requestEnded = true; });
        _screen = qobject_cast<RequestScreen *>(_f.navigator()->top());
        QVERIFY(_screen);
        enter(find<QLineEdit>("requestAmount"), QStringLiteral("700"));
        const int version = _f.state->version;

        find<QToolButton>("tillMode")->click();
        QPointer<TillScreen> till = qobject_cast<TillScreen *>(_f.root->top());
        QVERIFY(till);
        QCOMPARE(till->digits(), QString()); // what was typed stays behind
        if (wide) {
            QCOMPARE(_f.navigator()->top(), _screen.data());
            QCOMPARE(_f.root->depth(), 2);
        } else {
            QCOMPARE(_f.root->pages(), (QList<QWidget *>{first, till.data()}));
            QTRY_VERIFY(requestEnded);
            QVERIFY(!_screen);
            QCOMPARE(_f.state->version, version + 1);
        }

        till->findChild<QToolButton *>(QStringLiteral("tillClose"))->click();
        QTRY_COMPARE(_f.state->version, version + (wide ? 1 : 2));
        QVERIFY(!till);
        QCOMPARE(_f.navigator()->top(), wide ? static_cast<QWidget *>(_screen.data()) : first);
        QCOMPARE(requestEnded, !wide);
        if (!wide)
            return;
        // The action goes while a sale exists and comes back after New sale.
        _f.reply("POST", cancelPath, saleReply(sale(7, "cancelled")));
        _screen->session()->setPeriod(1s);
        create(sale(7, "open"));
        QVERIFY(!shown("tillMode"));
        find<QPushButton>("requestCancel")->click();
        QTRY_VERIFY(shown("requestNewSale"));
        QCOMPARE(find("requestStatus")->findChild<QLabel *>()->text(), QStringLiteral("This sale was cancelled."));
        find<QPushButton>("requestNewSale")->click();
        QVERIFY(shown("tillMode"));
        _f.closeTop();
        QTRY_VERIFY(requestEnded);
    }

    // A create on its way is this page's own: Till mode is not offered
    // meanwhile (its sale would be made and never shown), and another
    // screen's sale made at the same time is not held by it.
    void aCreateOnItsWayIsThisPagesOwn()
    {
        open();
        _f.reply("POST", createPath, saleReply(sale(7, "open")), 200, ScreenFixture::untilReleased);
        enter(find<QLineEdit>("requestAmount"), QStringLiteral("1500"));
        find<QPushButton>("requestContinue")->click();
        QTRY_COMPARE(int(_f.sent("POST", createPath).size()), 1);
        QVERIFY(!shown("tillMode"));

        QWidget till;
        SaleSession other(&till, 1s);
        other.create(QStringLiteral("900"), QString());
        QTRY_COMPARE(int(_f.sent("POST", createPath).size()), 2);
        _f.release();
        QTRY_VERIFY(other.sale().has_value());
        QVERIFY(!other.error());
        QTRY_VERIFY(_screen->session()->sale().has_value());
        QVERIFY(!shown("tillMode"));
        QVERIFY(!_screen->session()->error());
    }

    void closedDuringTheRequest()
    {
        _f.reply("POST", createPath, saleReply(sale(7, "paid")), 200, 200ms);
        open();
        enter(find<QLineEdit>("requestAmount"), QStringLiteral("1500"));
        find<QPushButton>("requestContinue")->click();
        _f.closeTop();
        QVERIFY(!_screen);
        _f.settle();
        QTest::qWait(100);
        QVERIFY(_f.sent("GET", status7).empty());
        QVERIFY(_f.platform->journal.with(QStringLiteral("haptics")).isEmpty());
    }

    void languageSwitchedWhileShown()
    {
        _f.reply("GET", status7, saleReply(sale(7, "waiting", {{"phone", "0712"}})));
        open();
        create(sale(7, "open", {{"fee_on_top", true}}));
        QTRY_VERIFY(shown("requestStatus"));
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(find("requestStatus")->findChild<QLabel *>()->text(),
                 QStringLiteral("Tunasubiri mteja (0712) aweke PIN yake..."));
        QCOMPARE(find<QLabel>("requestFeeNote")->text(), QStringLiteral("Unapokea TSh 1500; ada inaongezwa kwa mteja."));
        QCOMPARE(find<QPushButton>("requestSend")->text(), velmora::tr("sw", "send"));
    }
};

QTEST_MAIN(TestRequest)
#include "tst_request.moc"
