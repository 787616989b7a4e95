#include "account/payment_settings_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/choice_chips.h"
#include "ui/common/load_error.h"
#include "ui/common/load_view.h"
#include "ui/common/overlays.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_field.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

const std::string load = "paysettings";
const std::string save = "paysettings/save";

QString json(const QJsonObject &object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// A settings reply with everything off, its fee object as given.
QString settings(const QJsonObject &fee = {}, const QJsonObject &more = {})
{
    QJsonObject reply{{"success", true}, {"accept_mobile_money", false}, {"accept_payment_links", 1},
                      {"fee", fee}, {"notifications", QJsonObject{{"payment_failed", "true"}}}};
    for (auto it = more.begin(); it != more.end(); ++it)
        reply.insert(it.key(), it.value());
    return json(reply);
}

const QJsonObject sharedFee{{"bearer", "merchant"}, {"shared_on", true}, {"text", "2.5%"}, {"shares", QJsonArray{20, 40.9}},
                            {"examples", QJsonObject{{"shared", QJsonObject{{"40", QJsonObject{{"charge", 10100.5}, {"net", 9849.5}}}}}}}};

} // namespace

class TestPaymentSettings : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    QPointer<PaymentSettingsScreen> _screen;

    void open(const QString &reply)
    {
        _f.reply("GET", load, reply);
        _screen = _f.open(new PaymentSettingsScreen);
    }
    QRadioButton *radio(const QString &bearer) const
    {
        return _screen->findChild<QRadioButton *>(QStringLiteral("radio_") + bearer);
    }
    QString line(const QString &bearer) const
    {
        return _screen->findChild<QWidget *>(QStringLiteral("option_") + bearer)->findChild<QLabel *>("line")->text();
    }
    ChoiceChips *chips() const { return _f.child<ChoiceChips>(_screen, "shares"); }
    QPushButton *saveButton(const QString &part) const
    {
        return _screen->findChild<QPushButton *>(QStringLiteral("save_") + part);
    }
    SwitchButton *toggle(const char *name) const { return _f.child<SwitchTile>(_screen, name)->toggle(); }
    QLineEdit *box(const char *name) const { return _f.child<TextField>(_screen, name)->edit(); }
    // Presses a part's save button and waits until the save has ended.
    QByteArray saved(const QString &part)
    {
        const std::size_t before = _f.sent("POST", save).size();
        saveButton(part)->click();
        [&] { QTRY_COMPARE(_f.sent("POST", save).size(), before + 1); }();
        [&] { QTRY_VERIFY(_screen->saving().isEmpty()); }();
        return QByteArray::fromStdString(_f.sent("POST", save).back().body);
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _f.setUp();
        _f.signIn({QStringLiteral("settings")});
    }
    void cleanup()
    {
        closeOverlays(_f.window());
        _f.tearDown();
    }

    // Switches show on only for JSON true; no "shares" offers 25/50/75 and no "share" selects 50.
    void theDefaultsOfAnEmptyFee()
    {
        open(settings());
        QVERIFY(!toggle("mobileMoney")->isChecked());
        QVERIFY(!toggle("paymentLinks")->isChecked());
        QVERIFY(!toggle("payment_failed")->isChecked());
        QCOMPARE(chips()->values(), QStringList({"25", "50", "75"}));
        QCOMPARE(chips()->chip("75")->text(), QStringLiteral("75%"));
        QCOMPARE(chips()->selected(), QStringLiteral("50"));
        QVERIFY(radio("merchant")->isChecked());
        QVERIFY(radio("merchant")->isEnabled());
        QCOMPARE(_f.child<QLabel>(_screen, "feeText")->text(), QStringLiteral("Who pays the Velmora fee () on each completed payment."));
    }

    // Choices not offered stay inert with "not_available_now", yet show selected and are sent again.
    void choicesNotOffered()
    {
        open(settings({{"bearer", "customer"}, {"share", 75.9}, {"customer_on", false}, {"shared_on", false}}));
        QVERIFY(radio("customer")->isChecked());
        QVERIFY(!radio("customer")->isEnabled());
        QVERIFY(!radio("shared")->isEnabled());
        QVERIFY(!chips()->isEnabled());
        QCOMPARE(chips()->selected(), QStringLiteral("75"));
        QCOMPARE(line("shared"), QStringLiteral("Not available right now."));
        QCOMPARE(line("customer"), QStringLiteral("Not available right now."));
        _f.reply("POST", save, settings());
        QCOMPARE(saved("fee"), QByteArray(R"({"part":"fee","fee_bearer":"customer","fee_customer_share":75})"));
    }

    // A chip while "merchant" selects "shared" at once; the example follows the share.
    void aChipChoosesTheSharedFee()
    {
        open(settings(sharedFee));
        QCOMPARE(chips()->values(), QStringList({"20", "40"}));
        QCOMPARE(line("shared"), QString());
        chips()->chip("40")->click();
        QVERIFY(radio("shared")->isChecked());
        QVERIFY(!radio("merchant")->isChecked());
        QCOMPARE(_screen->bearer(), QStringLiteral("shared"));
        QCOMPARE(chips()->selected(), QStringLiteral("40"));
        QCOMPARE(line("shared"), QStringLiteral("Example: customer pays TSh 10,101, you receive TSh 9,850."));
    }

    // Each part sends "part" then its own fields in order, yes/no as JSON booleans.
    void eachPartSendsItsFields_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("methods") << "methods"
                                 << QByteArray(R"({"part":"methods","accept_mobile_money":true,"accept_payment_links":false})");
        QTest::newRow("fee") << "fee" << QByteArray(R"({"part":"fee","fee_bearer":"shared","fee_customer_share":20})");
        QTest::newRow("notifications")
            << "notifications"
            << QByteArray(R"({"part":"notifications","notification_email":"pesa@duka.co.tz","notification_sms":"",)"
                          R"("notify_payment_received":true,"notify_payment_failed":false,"daily_summary_email":false,)"
                          R"("daily_summary_sms":false})");
    }
    void eachPartSendsItsFields()
    {
        QFETCH(QString, part);
        QFETCH(QByteArray, body);
        open(settings(sharedFee, {{"notifications", QJsonObject{{"sms", "0754 210 387"}}}}));
        toggle("mobileMoney")->click();
        toggle("payment_received")->click();
        chips()->chip("20")->click();
        box("email")->setText(QStringLiteral("  pesa@duka.co.tz "));
        box("sms")->setText(QStringLiteral("   "));
        _f.reply("POST", save, settings({}, {{"message", "Saved."}}));
        QCOMPARE(saved(part), body);
        QCOMPARE(_f.toasts(), QStringList{QStringLiteral("Saved.")});
        // The member's values stay on screen whatever the reply holds.
        QVERIFY(toggle("mobileMoney")->isChecked());
        QVERIFY(toggle("payment_received")->isChecked());
        QCOMPARE(box("email")->text(), QStringLiteral("  pesa@duka.co.tz "));
        QCOMPARE(_screen->customerShare(), 20);
    }

    // The reply's bearer moves the radio after a fee save; its fee card replaces the old one.
    void theReplyBearerMovesTheRadio()
    {
        open(settings(sharedFee));
        _f.reply("POST", save, settings({{"bearer", "shared"}, {"text", "3%"}, {"shared_on", true}}));
        saved("fee");
        QVERIFY(radio("shared")->isChecked());
        QVERIFY(!radio("merchant")->isChecked());
        QCOMPARE(chips()->values(), QStringList({"25", "50", "75"}));
        QCOMPARE(_f.child<QLabel>(_screen, "feeText")->text(), QStringLiteral("Who pays the Velmora fee (3%) on each completed payment."));
    }

    // Every save button is off from the press until the save ends.
    void everySaveWaitsForTheOneRunning()
    {
        open(settings());
        _f.reply("POST", save, settings(), 200, ScreenFixture::untilReleased);
        saveButton("methods")->click();
        QTRY_COMPARE(_screen->saving(), QStringLiteral("methods"));
        for (const char *part : {"methods", "fee", "notifications"})
            QVERIFY(!saveButton(QLatin1String(part))->isEnabled());
        saveButton("fee")->click();
        QTRY_COMPARE(_f.sent("POST", save).size(), std::size_t(1));
        _f.release();
        QTRY_VERIFY(_screen->saving().isEmpty());
        for (const char *part : {"methods", "fee", "notifications"})
            QVERIFY(saveButton(QLatin1String(part))->isEnabled());
        QCOMPARE(_f.sent("POST", save).size(), std::size_t(1));
    }

    // The focus stays on the button pressed, through the save and its
    // answer, so the member's next key lands nowhere else: the e-mail stays.
    void aSaveKeepsTheFocusWhereItWas_data()
    {
        QTest::addColumn<QString>("part");
        QTest::addColumn<int>("status");
        QTest::newRow("methods") << "methods" << 200;
        QTest::newRow("fee") << "fee" << 200;
        QTest::newRow("notifications") << "notifications" << 200;
        QTest::newRow("refused") << "methods" << 422;
    }
    void aSaveKeepsTheFocusWhereItWas()
    {
        QFETCH(QString, part);
        QFETCH(int, status);
        open(settings({}, {{"notifications", QJsonObject{{"email", "duka@example.com"}}}}));
        QCOMPARE(box("email")->text(), QStringLiteral("duka@example.com"));
        _f.reply("POST", save, status == 200 ? settings({}, {{"notifications", QJsonObject{{"email", "duka@example.com"}}}})
                                             : QStringLiteral(R"({"success":false,"message":"Not now."})"),
                 status, 200ms);
        QPushButton *button = saveButton(part);
        button->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_COMPARE(_screen->saving(), part);
        QVERIFY(!box("email")->hasFocus());
        QTRY_VERIFY(_screen->saving().isEmpty());
        QTRY_VERIFY(button->hasFocus());
        QVERIFY(!box("email")->hasSelectedText());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X);
        QCOMPARE(box("email")->text(), QStringLiteral("duka@example.com"));
    }

    // A refused save toasts red and keeps what the member set.
    void aFailedSaveKeepsTheValues()
    {
        open(settings(sharedFee));
        chips()->chip("40")->click();
        box("sms")->setText(QStringLiteral("0712"));
        _f.reply("POST", save, R"({"success":false,"message":"Not now."})", 422);
        saved("fee");
        QCOMPARE(_f.toasts(), QStringList{QStringLiteral("Not now.")});
        QVERIFY(_f.shownToast()->isError());
        QVERIFY(radio("shared")->isChecked());
        QCOMPARE(_screen->customerShare(), 40);
        QCOMPARE(box("sms")->text(), QStringLiteral("0712"));
    }

    // A save without an answer loads the settings again, its button held
    // (a second press sends nothing) until that load has answered; the load
    // replaces the values of the part saved, and what the member set in the
    // other parts, saved or not, stays.
    void aSaveWithoutAnAnswerReloadsOnlyItsPart_data()
    {
        QTest::addColumn<QString>("part");
        QTest::newRow("methods") << "methods";
        QTest::newRow("fee") << "fee";
        QTest::newRow("notifications") << "notifications";
    }
    void aSaveWithoutAnAnswerReloadsOnlyItsPart()
    {
        QFETCH(QString, part);
        open(settings(sharedFee, {{"notifications", QJsonObject{{"sms", "0754 210 387"}}}}));
        toggle("mobileMoney")->click();
        toggle("payment_received")->click();
        chips()->chip("20")->click();
        box("sms")->setText(QStringLiteral("0712 000 111"));
        _f.reply("POST", save, local::Reply::unanswered());
        // The writes' check after a save without an answer waits for the
        // test; the page's load of the part (once the check answered) and
        // those after it answer at once.
        const std::string after =
            settings({{"bearer", "customer"}, {"share", 75}, {"customer_on", true}, {"shared_on", true}},
                     {{"notifications", QJsonObject{{"sms", "0799 999 999"}}}})
                .toStdString();
        local::Reply held = local::Reply::json(after);
        held.held = true;
        _f.replies("GET", load, {held, local::Reply::json(after)});
        // The held load is the one after the save, not the first load of the page.
        const std::size_t opened = _f.sent("GET", load).size();
        QTest::mouseClick(saveButton(part), Qt::LeftButton);
        QTRY_VERIFY(_f.sent("GET", load).size() >= opened + 1);
        QVERIFY(!saveButton(part)->isEnabled());
        QTest::mouseClick(saveButton(part), Qt::LeftButton);
        _f.release();
        QTRY_VERIFY(_screen->saving().isEmpty());
        QTRY_VERIFY(saveButton(part)->isEnabled());
        QCOMPARE(_f.sent("POST", save).size(), std::size_t(1));
        const bool methods = part == QLatin1String("methods");
        const bool fee = part == QLatin1String("fee");
        const bool notifications = part == QLatin1String("notifications");
        QCOMPARE(toggle("mobileMoney")->isChecked(), !methods);
        QCOMPARE(_screen->bearer(), fee ? QStringLiteral("customer") : QStringLiteral("shared"));
        QCOMPARE(_screen->customerShare(), fee ? 75 : 20);
        QVERIFY(radio(fee ? QStringLiteral("customer") : QStringLiteral("shared"))->isChecked());
        QCOMPARE(box("sms")->text(), notifications ? QStringLiteral("0799 999 999") : QStringLiteral("0712 000 111"));
        QCOMPARE(toggle("payment_received")->isChecked(), !notifications);
    }

    // A save without an answer while Velmora cannot be reached: the load
    // after it and the check fail twice, the part's button held and saying
    // so. Once Velmora answers, that part shows what Velmora has, and an SMS
    // number typed in another part but not saved stays.
    void aSaveWithoutAnAnswerWhileTheLoadsFail()
    {
        open(settings(sharedFee, {{"notifications", QJsonObject{{"sms", "0754 210 387"}}}}));
        const std::shared_ptr<int> failedChecks = _f.countFailedChecks(_screen);
        box("sms")->setText(QStringLiteral("0712 000 111"));
        chips()->chip("20")->click();
        const local::Reply lost = local::Reply::unanswered();
        _f.reply("POST", save, lost);
        _f.reply("GET", load, lost);
        QTest::mouseClick(saveButton("fee"), Qt::LeftButton);
        QTRY_VERIFY(*failedChecks >= 2);
        QVERIFY(!saveButton("fee")->isEnabled());
        QLabel *note = saveButton("fee")->parentWidget()->findChild<QLabel *>(QStringLiteral("writeNote"));
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->text(), uiText(QStringLiteral("outcome_unreachable")));
        QTest::mouseClick(saveButton("fee"), Qt::LeftButton);

        // Velmora answers again; it has another share than the one sent.
        _f.reply("GET", load,
                 settings({{"bearer", "customer"}, {"share", 75}, {"customer_on", true}, {"shared_on", true}},
                          {{"notifications", QJsonObject{{"sms", "0799 999 999"}}}}));
        QTRY_COMPARE(_screen->customerShare(), 75);
        QTRY_VERIFY(saveButton("fee")->isEnabled());
        QCOMPARE(_screen->bearer(), QStringLiteral("customer"));
        QVERIFY(radio(QStringLiteral("customer"))->isChecked());
        QCOMPARE(box("sms")->text(), QStringLiteral("0712 000 111"));
        QCOMPARE(_f.sent("POST", save).size(), std::size_t(1));
    }

    // Left while its save runs, the page still tells how the save ended,
    // and the page opened again holds that part's button, saying why, until
    // it is known; the other parts wait for its answer, one save on its way
    // at a time wherever it was sent from.
    void aSaveOutlivesThePage()
    {
        open(settings());
        _f.reply("POST", save, settings(), 200, ScreenFixture::untilReleased);
        QTest::mouseClick(saveButton("methods"), Qt::LeftButton);
        QTRY_COMPARE(_f.sent("POST", save).size(), std::size_t(1));
        _f.navigator()->replaceAll(new QWidget);
        QTRY_VERIFY(!_screen);
        open(settings());
        QPushButton *again = saveButton("methods");
        QVERIFY(!again->isEnabled());
        QLabel *note = _screen->findChild<QLabel *>(QStringLiteral("writeNote"));
        QVERIFY(note && note->isVisible());
        QCOMPARE(note->text(), uiText(QStringLiteral("write_sending")));
        QVERIFY(!saveButton("fee")->isEnabled());
        QTest::mouseClick(again, Qt::LeftButton);
        _f.release();
        QTRY_COMPARE(_f.toasts(), QStringList{uiText(QStringLiteral("saved"))});
        QTRY_VERIFY(again->isEnabled());
        QVERIFY(saveButton("fee")->isEnabled());
        QVERIFY(!note->isVisible());
        QCOMPARE(_f.sent("POST", save).size(), std::size_t(1));
    }

    void theExampleLine_data()
    {
        QTest::addColumn<QJsonValue>("sample");
        QTest::addColumn<QString>("line");
        QTest::newRow("halves away from zero")
            << QJsonValue(QJsonObject{{"charge", 1234.5}, {"net", -1234.5}})
            << "Example: customer pays TSh 1,235, you receive -TSh 1,235.";
        QTest::newRow("just under a half") << QJsonValue(QJsonObject{{"charge", 1234.49}})
                                           << "Example: customer pays TSh 1,234, you receive TSh 0.";
        QTest::newRow("none") << QJsonValue() << "";
    }
    void theExampleLine()
    {
        QFETCH(QJsonValue, sample);
        QFETCH(QString, line);
        const std::optional<QJsonObject> given = sample.isObject() ? std::optional(sample.toObject()) : std::nullopt;
        QCOMPARE(PaymentSettingsScreen::example(given), line);
    }

    // A failed load offers its retry; the retry shows the page.
    void aFailedLoadRetries()
    {
        _f.replies("GET", load, {local::Reply::json(R"({"success":false,"message":"Down."})", 500),
                                 local::Reply::json(settings().toStdString())});
        _screen = _f.open(new PaymentSettingsScreen);
        LoadView *view = _screen->findChild<LoadView *>();
        QCOMPARE(view->phase(), LoadView::Phase::error);
        view->loadError()->retryButton()->click();
        QTRY_COMPARE(view->phase(), LoadView::Phase::content);
    }
};

QTEST_MAIN(TestPaymentSettings)
#include "tst_payment_settings.moc"
