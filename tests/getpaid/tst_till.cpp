// The counter till: the keypad and the keyboard, charging, the sale, the
// paid announcement, the voice switch, the wake lock and openTill.

#include "alerts/voice.h"
#include "core/screens.h"
#include "core/translations.h"
#include "getpaid/sale_replies.h"
#include "getpaid/sale_session.h"
#include "getpaid/till_screen.h"
#include "support/await.h"
#include "support/focus_marks.h"
#include "support/layout_faults.h"
#include "support/member_input.h"
#include "support/screen_fixture.h"
#include "ui/common/fit_label.h"
#include "ui/common/qr_view.h"
#include "ui/common/toast.h"
#include "ui/common/wake_hold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <chrono>
#include <memory>

using namespace velmora;
using namespace std::chrono_literals;
using namespace velmora::test;

class TestTill : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    std::unique_ptr<Voice> _voice;
    QPointer<TillScreen> _till;

    void open()
    {
        _till = _f.open(new TillScreen);
        _till->session()->setPeriod(40ms);
    }
    template <typename T = QWidget>
    T *find(const char *name) const
    {
        return ScreenFixture::child<T>(_till, name);
    }
    QPushButton *key(const QString &name) const { return find<QPushButton>(("key_" + name.toStdString()).c_str()); }
    QString amountShown() const { return find<FitLabel>("tillAmount")->text(); }
    QString view() const { return static_cast<QStackedWidget *>(find("tillEntry")->parentWidget())->currentWidget()->objectName(); }
    QStringList journal(const char *prefix) const { return _f.platform->journal.with(QLatin1String(prefix)); }

    // Presses `keys` on the keypad ("back" the backspace key), or on the
    // keyboard for the ones written "#5" and "#back".
    void press(const QStringList &keys)
    {
        for (const QString &name : keys) {
            if (!name.startsWith(QLatin1Char('#'))) {
                key(name)->click();
                continue;
            }
            const QString typed = name.mid(1);
            if (typed == QLatin1String("back"))
                QTest::keyClick(find("tillEntry"), Qt::Key_Backspace);
            else
                QTest::keyClicks(find("tillEntry"), typed);
        }
    }
    void charge(const QJsonObject &created)
    {
        _f.reply("POST", createPath, saleReply(created));
        press({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("0"), QStringLiteral("0")});
        find<QPushButton>("tillCharge")->click();
        QTRY_VERIFY(_till->session()->sale().has_value());
    }
    // Sends one key event to the entry view; whether the till took it.
    bool type(int key, const QString &text, bool autoRepeat = false)
    {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text, autoRepeat);
        QApplication::sendEvent(find("tillEntry"), &event);
        return event.isAccepted();
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("payments.request")});
        _voice = std::make_unique<Voice>(_f.state->storage, &_f.platform->speech);
    }
    void cleanup()
    {
        _f.settle();
        _voice.reset();
        _f.tearDown();
    }

    void keypad_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sent"); // the amount Charge sends; none when it is disabled
        QTest::newRow("0, 5, 0") << QStringList{"0", "5", "0"} << "50" << "TSh 50" << "50";
        QTest::newRow("00 on nothing") << QStringList{"00"} << "" << "TSh 0" << QString();
        QTest::newRow("0 on nothing") << QStringList{"0"} << "" << "TSh 0" << QString();
        QTest::newRow("nine digits and a key") << QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "4"}
                                               << "123456789" << "TSh 123,456,789" << "123456789";
        QTest::newRow("eight digits and 00") << QStringList{"9", "8", "7", "6", "5", "4", "3", "2", "00"}
                                             << "9876543200" << "TSh 9,876,543,200" << "9876543200";
        QTest::newRow("backspace on nothing") << QStringList{"back"} << "" << "TSh 0" << QString();
        QTest::newRow("backspace on 5") << QStringList{"5", "back"} << "" << "TSh 0" << QString();
        QTest::newRow("typed 0, 5, 0, 0 and backspace") << QStringList{"#0", "#5", "#00", "#back"} << "50" << "TSh 50"
                                                        << "50";
    }
    void keypad()
    {
        QFETCH(QStringList, keys);
        QFETCH(QString, digits);
        QFETCH(QString, shown);
        QFETCH(QString, sent);
        open();
        QTRY_VERIFY(find("tillEntry")->hasFocus());
        press(keys);
        QCOMPARE(_till->digits(), digits);
        QCOMPARE(amountShown(), shown);
        qsizetype presses = 0; // "#00" is two presses of the keyboard's 0
        for (const QString &name : keys)
            presses += name.startsWith(QLatin1Char('#')) && name != QLatin1String("#back") ? name.size() - 1 : 1;
        QCOMPARE(journal("haptics.selection").size(), presses);
        auto *chargeButton = find<QPushButton>("tillCharge");
        QCOMPARE(chargeButton->isEnabled(), !sent.isNull());
        if (sent.isNull())
            return;
        _f.reply("POST", createPath, saleReply(sale(7, "open")));
        chargeButton->click();
        QTRY_COMPARE(int(_f.sent("POST", createPath).size()), 1);
        QCOMPARE(_f.sent("POST", createPath).at(0).body, "{\"amount\":\"" + sent.toStdString() + "\",\"note\":\"\"}");
    }

    // The entry view's keyboard: what it takes and what passes on.
    void keyboard_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<bool>("handled");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<int>("creates");
        QTest::newRow("Enter with nothing typed") << QStringList{} << int(Qt::Key_Return) << "\r" << false << true << ""
                                                  << 0;
        QTest::newRow("Enter") << QStringList{"1", "5"} << int(Qt::Key_Return) << "\r" << false << true << "15" << 1;
        QTest::newRow("pad Enter") << QStringList{"1", "5"} << int(Qt::Key_Enter) << "\r" << false << true << "15"
                                   << 1;
        QTest::newRow("a letter") << QStringList{"1", "5"} << int(Qt::Key_A) << "a" << false << false << "15" << 0;
        QTest::newRow("Escape") << QStringList{"1"} << int(Qt::Key_Escape) << "\x1b" << false << false << "1" << 0;
        QTest::newRow("an arrow") << QStringList{"1"} << int(Qt::Key_Left) << "" << false << false << "1" << 0;
        QTest::newRow("a held digit") << QStringList{"1"} << int(Qt::Key_2) << "2" << true << true << "12" << 0;
        QTest::newRow("backspace") << QStringList{"1", "5"} << int(Qt::Key_Backspace) << "\b" << false << true << "1"
                                   << 0;
    }
    void keyboard()
    {
        QFETCH(QStringList, before);
        QFETCH(int, key);
        QFETCH(QString, text);
        QFETCH(bool, repeat);
        QFETCH(bool, handled);
        QFETCH(QString, digits);
        QFETCH(int, creates);
        _f.reply("POST", createPath, saleReply(sale(7, "open")), 200, 200ms);
        open();
        press(before);
        QCOMPARE(type(key, text, repeat), handled);
        QCOMPARE(_till->digits(), digits);
        if (creates > 0) // a second Enter while the first create runs does nothing
            QCOMPARE(type(key, text), true);
        _f.settle();
        QCOMPARE(int(_f.sent("POST", createPath).size()), creates);
    }

    // While the sale is being made the amount stays as charged: digits,
    // keypad keys, Backspace and its long press change nothing, no haptic.
    void keysWhileTheSaleIsMade_data()
    {
        QTest::addColumn<QStringList>("keys");
        QTest::newRow("keypad digits") << QStringList{"5", "00"};
        QTest::newRow("typed digits") << QStringList{"#5"};
        QTest::newRow("keypad backspace") << QStringList{"back"};
        QTest::newRow("typed backspace") << QStringList{"#back"};
        QTest::newRow("a long press of backspace") << QStringList{"hold back"};
    }
    void keysWhileTheSaleIsMade()
    {
        QFETCH(QStringList, keys);
        open();
        local::Reply refused = local::Reply::json(body({{"message", "Too small"}}, false).toStdString(), 422);
        refused.held = true;
        _f.replies("POST", createPath, {refused});
        press({"8", "0", "0"});
        find<QPushButton>("tillCharge")->click();
        QTRY_COMPARE(int(_f.sent("POST", createPath).size()), 1);
        const qsizetype clicks = journal("haptics.selection").size();
        if (keys == QStringList{"hold back"}) {
            QTest::mousePress(key("back"), Qt::LeftButton);
            auto *held = find<QTimer>("backHeld");
            QVERIFY(held->isActive());
            QTRY_VERIFY(!held->isActive()); // the long press is up
            QTest::mouseRelease(key("back"), Qt::LeftButton);
        } else {
            press(keys);
        }
        QCOMPARE(_till->digits(), QStringLiteral("800"));
        QCOMPARE(amountShown(), QStringLiteral("TSh 800"));
        QCOMPARE(journal("haptics.selection").size(), clicks);
        _f.release();
        QTRY_COMPARE(find<QLabel>("tillEntryError")->text(), QStringLiteral("Too small"));
        QCOMPARE(_till->digits(), QStringLiteral("800"));
        press({"5"}); // the keys are back with the answer
        QCOMPARE(_till->digits(), QStringLiteral("8005"));
    }

    // A long press on the backspace key empties the amount at once, without
    // a haptic and leaving the error line.
    void longPressClearsTheAmount()
    {
        open();
        _f.reply("POST", createPath, body({{"message", "Too small"}}, false), 422);
        press({"9", "9"});
        find<QPushButton>("tillCharge")->click();
        QTRY_COMPARE(find<QLabel>("tillEntryError")->text(), QStringLiteral("Too small"));
        QCOMPARE(_till->digits(), QStringLiteral("99"));
        const qsizetype clicks = journal("haptics.selection").size();
        QTest::mousePress(key("back"), Qt::LeftButton);
        QTRY_COMPARE(_till->digits(), QString());
        QTest::mouseRelease(key("back"), Qt::LeftButton);
        QCOMPARE(_till->digits(), QString());
        QCOMPARE(journal("haptics.selection").size(), clicks);
        QCOMPARE(find<QLabel>("tillEntryError")->text(), QStringLiteral("Too small"));
        press({"7"}); // a key clears the error line
        QCOMPARE(find<QLabel>("tillEntryError")->text(), QString());
    }

    // The sale view: "charge" (or "amount" without it) as received, the fee
    // note, the QR of the address, and a failed sale's message beside the
    // spinner while it is still polled.
    void saleView()
    {
        _f.replies("GET", status7,
                   {local::Reply::json(saleReply(sale(7, "failed", {{"message", "No answer"}})).toStdString())});
        open();
        QJsonObject created = sale(7, "open", {{"amount", 2500.0}, {"fee_on_top", true}});
        created.remove(QStringLiteral("charge"));
        charge(created);
        QCOMPARE(view(), QStringLiteral("tillSale"));
        QCOMPARE(find<FitLabel>("tillCharged")->text(), QStringLiteral("TSh 2500"));
        QCOMPARE(_till->findChild<QrView *>()->text(), QStringLiteral("https://pay.example/s/7"));
        QTRY_COMPARE(find<QLabel>("tillMessage")->text(), QStringLiteral("No answer"));
        QVERIFY(find("tillMessage")->isVisibleTo(_till));
        QCOMPARE(view(), QStringLiteral("tillSale"));
        const int polls = int(_f.sent("GET", status7).size());
        QTRY_VERIFY(int(_f.sent("GET", status7).size()) > polls);

        // A blank phone shows "enter_phone" in the message's place.
        find<QPushButton>("tillSend")->click();
        QCOMPARE(find<QLabel>("tillSaleError")->text(), QStringLiteral("Type a phone number, e.g. 0712 345 678."));
        QVERIFY(!find("tillMessage")->isVisibleTo(_till));
    }

    // A prompt without an answer that reached the phone: only a status
    // asked after the failure tells how it went, so an "open" read by a poll
    // already on its way brings Send back neither by a click nor by Enter.
    // The status asked then shows the sale waiting, without the error, and
    // Send stays off while it waits. The service gets one prompt.
    void promptWithoutAnAnswer_data()
    {
        QTest::addColumn<bool>("pollOnItsWay");
        QTest::newRow("no poll on its way") << false;
        QTest::newRow("a poll on its way reads open") << true;
    }
    void promptWithoutAnAnswer()
    {
        QFETCH(bool, pollOnItsWay);
        const QString waiting = saleReply(sale(7, "waiting", {{"message", "Waiting for the PIN"}}));
        std::vector<local::Reply> statuses;
        if (pollOnItsWay)
            statuses.push_back(local::Reply::json(saleReply(sale(7, "open")).toStdString()));
        statuses.push_back(local::Reply::json(waiting.toStdString()));
        for (local::Reply &reply : statuses)
            reply.held = true;
        statuses.push_back(local::Reply::json(waiting.toStdString())); // the polls after
        _f.replies("GET", status7, statuses);
        _f.reply("POST", promptPath, local::Reply::unanswered());
        open();
        if (!pollOnItsWay)
            _till->session()->setPeriod(1h); // the only status is the one the failure asks
        charge(sale(7, "open"));
        if (pollOnItsWay)
            QTRY_COMPARE(int(_f.sent("GET", status7).size()), 1);
        auto *send = find<QPushButton>("tillSend");
        // The phone is what the member types next.
        QCOMPARE(_till->window()->focusWidget(), find("tillPhone"));
        QTest::keyClicks(find<QLineEdit>("tillPhone"), QStringLiteral("0712345678"));
        QTest::mouseClick(send, Qt::LeftButton);
        QTRY_COMPARE(find<QLabel>("tillSaleError")->text(),
                     QStringLiteral("No answer came from Velmora. It may have been done: what Velmora has shows here once it has been checked."));
        QVERIFY(!send->isEnabled());
        if (pollOnItsWay) {
            _f.release(); // the older "open"
            QTRY_COMPARE(int(_f.sent("GET", status7).size()), 2);
            QVERIFY(!send->isEnabled());
            QTest::mouseClick(send, Qt::LeftButton);
        }
        QTest::keyClick(find("tillPhone"), Qt::Key_Return);
        // The status the failure asks (a slow machine may also reach a poll first).
        QTRY_VERIFY(int(_f.sent("GET", status7).size()) >= (pollOnItsWay ? 2 : 1));
        _f.release();
        QTRY_COMPARE(_till->session()->state(), QStringLiteral("waiting"));
        QVERIFY(!find("tillSaleError")->isVisibleTo(_till));
        QCOMPARE(find<QLabel>("tillMessage")->text(), QStringLiteral("Waiting for the PIN"));
        QVERIFY(find("tillMessage")->isVisibleTo(_till));
        QVERIFY(!send->isEnabled());
        QTest::mouseClick(send, Qt::LeftButton);
        QTest::keyClick(find("tillPhone"), Qt::Key_Return);
        _f.settle();
        QCOMPARE(int(_f.sent("POST", promptPath).size()), 1);
    }

    // Send pressed with Space or the mouse, and pressed again (or a blank
    // typed in a new number) once the prompt has answered: Send is off then,
    // since the sale waits for the PIN, and the keyboard waits on the sale
    // instead of falling on to "Cancel this sale", which asks nothing.
    void aSecondPressCancelsNothing_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("Tab to Send, Space, Space") << false;
        QTest::newRow("Send clicked, a blank typed") << true;
    }
    void aSecondPressCancelsNothing()
    {
        QFETCH(bool, mouse);
        const QString waiting = saleReply(sale(7, "waiting", {{"message", "Waiting for the PIN"}}));
        _f.reply("POST", promptPath, waiting, 200, ScreenFixture::untilReleased);
        _f.reply("GET", status7, waiting);
        _f.reply("POST", cancelPath, saleReply(sale(7, "cancelled")));
        open();
        _till->session()->setPeriod(1h); // the prompt's answer alone tells that the sale waits
        charge(sale(7, "open"));
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));
        QTRY_VERIFY(find("tillPhone")->hasFocus());
        // Once the sale view has faded in.
        QTRY_VERIFY(!static_cast<QStackedWidget *>(find("tillEntry")->parentWidget())->currentWidget()->graphicsEffect());
        typeThrough(_till, QStringLiteral("0712345678"));
        QCOMPARE(find<QLineEdit>("tillPhone")->text(), QStringLiteral("0712345678"));
        auto *send = find<QPushButton>("tillSend");
        if (mouse) {
            clickThrough(send);
        } else {
            keyThrough(_till, Qt::Key_Tab);
            QVERIFY2(send->hasFocus(), QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "none");
            keyThrough(_till, Qt::Key_Space);
        }
        QTRY_COMPARE(int(_f.sent("POST", promptPath).size()), 1);
        QVERIFY(!send->isEnabled());
        _f.release();
        QTRY_COMPARE(_till->session()->state(), QStringLiteral("waiting"));
        QTRY_VERIFY(!_till->session()->busy()->isBusy());
        QVERIFY(!send->isEnabled());
        QVERIFY(!find("tillCancel")->hasFocus());
        if (mouse)
            typeThrough(_till, QStringLiteral(" 0713"));
        else
            keyThrough(_till, Qt::Key_Space);
        _f.settle();
        QVERIFY(_f.sent("POST", cancelPath).empty());
        QCOMPARE(view(), QStringLiteral("tillSale"));
        // Tab goes on from where the keyboard waits.
        keyThrough(_till, Qt::Key_Tab);
        QVERIFY(_till->isAncestorOf(QApplication::focusWidget()));
    }

    // Tab from the phone reaches Send and then the sale's cancel, each
    // plainly marked on the navy.
    void theSalesButtonsShowTheFocus()
    {
        open();
        charge(sale(7, "open"));
        _f.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(_f.window()));
        QTRY_VERIFY(find("tillPhone")->hasFocus());
        // Once the sale view has faded in.
        QTRY_VERIFY(!static_cast<QStackedWidget *>(find("tillEntry")->parentWidget())->currentWidget()->graphicsEffect());
        for (const char *name : {"tillSend", "tillCancel"}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget *button = find(name);
            QVERIFY2(button->hasFocus(), name);
            const QImage focused = shownPicture(button);
            button->clearFocus();
            const QImage plain = shownPicture(button);
            button->setFocus(Qt::TabFocusReason);
            QVERIFY2(plainlyChanged(focused, plain) >= button->width() + button->height(), name);
        }
    }

    // In a low window (900 x 720) nothing of the keypad or of the sale is
    // cut or covered, and a message never lies over Charge or Send.
    void readsWholeInALowWindow()
    {
        _f.window()->resize(900, 720);
        _f.replies("GET", status7,
                   {local::Reply::json(saleReply(sale(7, "failed", {{"message", "No answer from the phone"}})).toStdString())});
        open();
        QTRY_COMPARE(_till->pos(), QPoint(0, 0)); // where it comes to rest
        const auto clearOf = [this](const char *button) {
            find<QToolButton>("tillVoice")->click(); // says so in a message
            QWidget *bar = _f.shownToast();
            QWidget *kept = find(button);
            return bar && !QRect(bar->mapTo(_f.window(), QPoint(0, 0)), bar->size())
                               .intersects(QRect(kept->mapTo(_f.window(), QPoint(0, 0)), kept->size()));
        };
        QCOMPARE(layoutFaults(_till), QStringList());
        QVERIFY(clearOf("tillCharge"));
        // Nor over a key: a press on "0" under a message is a 0.
        QWidget *bar = _f.shownToast();
        for (const char *name : {"1", "4", "7", "00", "0", "back"}) {
            QPushButton *pad = key(QLatin1String(name));
            QVERIFY2(!QRect(bar->mapTo(_f.window(), QPoint(0, 0)), bar->size())
                          .intersects(QRect(pad->mapTo(_f.window(), QPoint(0, 0)), pad->size())),
                     name);
        }
        press({QStringLiteral("5")});
        const QPoint zero = key(QStringLiteral("0"))->mapTo(_f.window(), key(QStringLiteral("0"))->rect().center());
        QWidget *hit = _f.window()->childAt(zero); // what a press there reaches
        QVERIFY(hit);
        QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(_f.window(), zero));
        QCOMPARE(_till->digits(), QStringLiteral("50"));
        press({QStringLiteral("back"), QStringLiteral("back")});
        charge(sale(7, "open"));
        QTRY_VERIFY(find("tillMessage")->isVisibleTo(_till));
        QCOMPARE(layoutFaults(_till), QStringList());
        _f.window()->resize(900, 600); // Send near the bottom
        QVERIFY(clearOf("tillSend"));
    }

    // Paid: the till turns green, asks for one heavy haptic and announces
    // the sale once, under "sale:" and its id, with "amount_value" or else
    // the typed amount.
    void paidIsAnnouncedOnce_data()
    {
        QTest::addColumn<QJsonObject>("more");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("amount_value") << QJsonObject{{"amount_value", 1480}} << "1480";
        QTest::newRow("typed amount") << QJsonObject{} << "1500";
    }
    void paidIsAnnouncedOnce()
    {
        QFETCH(QJsonObject, more);
        QFETCH(QString, spoken);
        more.insert(QStringLiteral("amount"), 1499);
        more.insert(QStringLiteral("paid_at"), QStringLiteral("Leo, 10:05"));
        _f.replies("GET", status7, {local::Reply::json(saleReply(sale(7, "waiting")).toStdString()),
                                    local::Reply::json(saleReply(sale(7, "paid", more)).toStdString())});
        open();
        charge(sale(7, "open"));
        QTRY_COMPARE(view(), QStringLiteral("tillDone"));
        QCOMPARE(find<FitLabel>("tillPaidAmount")->text(), QStringLiteral("TSh 1499"));
        QCOMPARE(find<QLabel>("tillPaidAt")->text(), QStringLiteral("At Leo, 10:05"));
        QCOMPARE(_till->grab().toImage().pixelColor(4, 120), QColor::fromRgb(0xFF177D48));
        QCOMPARE(journal("haptics.heavy").size(), 1);
        QTRY_COMPARE(_f.platform->speech.spoken,
                     QStringList{"Velmora. Payment received: " + spoken + " shillings."});

        // The announcement went under "sale:7": that id is not heard again.
        test::await(_voice->payment(5, QString(), QStringLiteral("en"), QStringLiteral("sale:7")));
        QCOMPARE(_f.platform->speech.spoken.size(), 1);
        test::await(_voice->payment(6, QString(), QStringLiteral("en"), QStringLiteral("sale:8")));
        QCOMPARE(_f.platform->speech.spoken.size(), 2);
        QCOMPARE(journal("haptics.heavy").size(), 1);
    }

    // Cancelled and expired sales end on the ended view; New sale empties
    // the digits and the phone and returns to the entry view.
    void endedAndNewSale_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        QTest::newRow("cancelled") << "cancelled" << "This sale was cancelled.";
        QTest::newRow("expired") << "expired" << "This sale has expired.";
    }
    void endedAndNewSale()
    {
        QFETCH(QString, state);
        QFETCH(QString, text);
        _f.reply("GET", status7, saleReply(sale(7, "open")), 200, 1s);
        _f.reply("POST", cancelPath, saleReply(sale(7, state, {{"message", "By the member"}})));
        open();
        charge(sale(7, "open"));
        find<QLineEdit>("tillPhone")->setText(QStringLiteral("0712"));
        find<QPushButton>("tillCancel")->click();
        QTRY_COMPARE(view(), QStringLiteral("tillEnded"));
        QCOMPARE(find<QLabel>("tillEndedText")->text(), text);
        QCOMPARE(find<QLabel>("tillEndedMessage")->text(), QStringLiteral("By the member"));

        find<QPushButton>("tillEndedNewSale")->click();
        QTRY_COMPARE(view(), QStringLiteral("tillEntry"));
        QCOMPARE(_till->digits(), QString());
        QCOMPARE(find<QLineEdit>("tillPhone")->text(), QString());
        QVERIFY(!_till->session()->sale());
        QVERIFY(find("tillEntry")->hasFocus());
    }

    // The voice button stores "0" and then "1" and says so each time.
    void voiceButton()
    {
        open();
        auto *button = find<QToolButton>("tillVoice");
        QTRY_VERIFY(_till->voiceOn());
        QCOMPARE(button->toolTip(), QStringLiteral("Payments will be spoken"));
        button->click();
        QTRY_COMPARE(_f.platform->store.values.value(QStringLiteral("voice")), QStringLiteral("0"));
        QTRY_VERIFY(!_till->voiceOn());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Payments will not be spoken"));
        QCOMPARE(button->toolTip(), QStringLiteral("Payments will not be spoken"));
        button->click();
        QTRY_COMPARE(_f.platform->store.values.value(QStringLiteral("voice")), QStringLiteral("1"));
        QTRY_VERIFY(_till->voiceOn());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("Payments will be spoken"));
    }

    void readsTheVoiceSetting()
    {
        _f.platform->store.values.insert(QStringLiteral("voice"), QStringLiteral("0"));
        open();
        QTRY_VERIFY(!_till->voiceOn());
        QCOMPARE(find<QToolButton>("tillVoice")->toolTip(), QStringLiteral("Payments will not be spoken"));
    }

    // openTill puts the till over the whole window, keeps the screen awake
    // while it is open (a display that keeps it awake too keeps it so), and
    // tells the state once it closed; a waiting sale stays open on the service.
    void openTillOverTheWholeWindow_data()
    {
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("displayAwake");
        QTest::newRow("narrow") << false << false;
        QTest::newRow("wide") << true << false;
        QTest::newRow("wide, over an awake display") << true << true;
    }
    void openTillOverTheWholeWindow()
    {
        QFETCH(bool, wide);
        QFETCH(bool, displayAwake);
        if (wide) {
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
            _f.signIn({QStringLiteral("payments.request")});
            _voice = std::make_unique<Voice>(_f.state->storage, &_f.platform->speech);
        }
        std::unique_ptr<WakeHold> display;
        if (displayAwake)
            display = std::make_unique<WakeHold>();
        QWidget *shown = _f.navigator()->top();
        bool closed = false;
        QCoro::connect(openTill(shown), this, [&closed] { closed = true; });
        _till = qobject_cast<TillScreen *>(_f.root->top());
        QVERIFY(_till);
        QCOMPARE(_f.navigator()->top(), wide ? shown : _till.data());
        QCOMPARE(find<QLabel>("tillBusiness")->text(), QStringLiteral("Duka la Mama Neema"));
        QCOMPARE(journal("wakelock"), QStringList{"wakelock.on"});

        _till->session()->setPeriod(40ms);
        _f.reply("GET", status7, saleReply(sale(7, "waiting")));
        charge(sale(7, "open"));
        const int version = _f.state->version;
        find<QToolButton>("tillClose")->click();
        QTRY_VERIFY(closed);
        QVERIFY(!_till);
        QCOMPARE(_f.state->version, version + 1);
        QCOMPARE(_f.navigator()->top(), shown);
        const QStringList awake = displayAwake ? QStringList{"wakelock.on"} : QStringList{"wakelock.on", "wakelock.off"};
        QCOMPARE(journal("wakelock"), awake);
        _f.settle();
        QVERIFY(_f.sent("POST", cancelPath).empty());
    }

    // Closed while the create is on its way: nothing is polled, felt or said.
    void closedDuringTheRequest()
    {
        _f.reply("POST", createPath, saleReply(sale(7, "paid")), 200, 200ms);
        open();
        press({"5", "0", "0"});
        find<QPushButton>("tillCharge")->click();
        _f.closeTop();
        QVERIFY(!_till);
        _f.settle();
        QTest::qWait(100);
        QVERIFY(_f.sent("GET", status7).empty());
        QVERIFY(journal("haptics.heavy").isEmpty());
        QVERIFY(_f.platform->speech.spoken.isEmpty());
    }

    void languageSwitchedWhileShown()
    {
        _f.reply("POST", cancelPath, saleReply(sale(7, "expired")));
        open();
        charge(sale(7, "open"));
        find<QPushButton>("tillCancel")->click();
        QTRY_COMPARE(view(), QStringLiteral("tillEnded"));
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(find<QLabel>("tillEndedText")->text(), velmora::tr("sw", "sale_expired"));
        QCOMPARE(find<QPushButton>("tillCharge")->text(), velmora::tr("sw", "charge"));
    }
};

QTEST_MAIN(TestTill)
#include "tst_till.moc"
