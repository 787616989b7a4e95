// The scan tab: which links are the service's own and of what kind, the
// ticket road with its check-in, the found-link sheet, the paste button and
// the two segments.

#include "core/app_state.h"
#include "getpaid/my_qr.h"
#include "getpaid/scan_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/gate_result.h"
#include "ui/common/sheet.h"
#include "ui/common/toast.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

namespace {

// Drives the scan screen through a ScreenFixture that runs a local service, signs a user in with
// given permissions and scripts a reply for each method and path. The pure link rules are checked
// directly through parseLink, isVelmoraUrl and _kind. The screen tests type into the link field
// and press the open button, then inspect the one visible, unfinished Sheet, the toast, the
// haptics journal and the requests the fixture recorded. init sets the fixture up and signs in
// with the check-in right before every test, and cleanup tears it down, so scripted replies and
// sent requests never carry from one row to the next.
const std::string checkinPath = "events/checkin";
// Twelve letters and digits after "t/", the exact length the kinds table treats as a ticket;
// eleven or thirteen fall back to a payment link.
const QString ticketPath = QStringLiteral("t/K7Q2M9XW4TRA");

// A check-in answer whose result is "ok"; ticketIsCheckedInAtOnce reads its holder back from the
// GateResultView.
QString welcome()
{
    return QStringLiteral(R"({"success":true,"result":"ok","message":"Karibu","holder":"Juma","type":"VIP","code":"K7Q2"})");
}

} // namespace

// Each row runs against a fresh fixture, and the screen is reopened per test with open().
class TestScan : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    // QPointer so a test can see the screen was destroyed after closeTop, as leftDuringTheCheckIn
    // checks.
    QPointer<ScanScreen> _screen;

    QString site() const { return QString::fromStdString(_f.service.baseUrl()); }
    // Looked up by object name on every call, because leaving the scan segment destroys the field,
    // and segmentsAreMadeAnew expects null there.
    QLineEdit *field() const { return _screen->findChild<QLineEdit *>(QStringLiteral("linkField")); }
    QPushButton *openButton() const { return _screen->findChild<QPushButton *>(QStringLiteral("openLink")); }
    void open() { _screen = _f.open(new ScanScreen); }
    // Goes the same way a user does: text first, then the open button.
    void enter(const QString &text)
    {
        field()->setText(text);
        openButton()->click();
    }
    // Skips sheets that are still visible but already finished, so QTRY_VERIFY(!sheet()) waits for
    // a sheet to close, not for it to be deleted.
    Sheet *sheet() const
    {
        for (Sheet *shown : _f.window()->findChildren<Sheet *>())
            if (shown->isVisible() && !shown->isFinished())
                return shown;
        return nullptr;
    }
    // Empty when there is no sheet or no such label, so an isEmpty check also holds when the
    // found-link title is simply absent.
    QString sheetText(const char *name) const
    {
        const QLabel *label = sheet() ? sheet()->findChild<QLabel *>(QLatin1String(name)) : nullptr;
        return label ? label->text() : QString();
    }
    QPushButton *sheetButton(const char *name) const
    {
        return sheet() ? sheet()->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
    }
    // A state whose site is `base`, for the own-link rules of another site.
    void useSite(const QString &base)
    {
        _f.state.reset();
        _f.state = std::make_unique<AppState>(_f.platform->services, QUrl(base));
        _f.state->api.lang = QStringLiteral("en");
    }

private slots:
    // One local service serves every test in the case.
    void initTestCase() { QVERIFY(_f.startService()); }
    // Tests that need other rights sign in again over this, or tear down and set up again.
    void init()
    {
        _f.setUp();
        _f.signIn({"events.checkin"});
    }
    void cleanup() { _f.tearDown(); }

    // The rows fix the rules: https matches the host and its www form, but http only the bare
    // host. Case, user and port are ignored. The host must match exactly, not as a prefix, as a
    // user part or behind a backslash. A scheme and "//" are required, and a blank makes the text
    // no link at all.
    void ownLinks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("own");
        QTest::newRow("https, the site's host") << "https://velmora.co.tz/@mama" << true;
        QTest::newRow("https, its www form") << "https://www.velmora.co.tz/" << true;
        QTest::newRow("http, the site's host") << "http://velmora.co.tz/r/9" << true;
        QTest::newRow("http, the www form") << "http://www.velmora.co.tz/r/9" << false;
        QTest::newRow("another scheme") << "ftp://velmora.co.tz/r/9" << false;
        QTest::newRow("upper case") << "HTTPS://WWW.Velmora.CO.TZ/x" << true;
        QTest::newRow("port and user play no part") << "https://neema@velmora.co.tz:8443/x?y#z" << true;
        QTest::newRow("another host") << "https://velmora.example/" << false;
        QTest::newRow("the host inside another") << "https://velmora.co.tz.evil.example/" << false;
        QTest::newRow("the host as user of another") << "https://velmora.co.tz@evil.example/" << false;
        QTest::newRow("a backslash before the host") << "https://evil.example\\@velmora.co.tz/" << false;
        QTest::newRow("no scheme") << "velmora.co.tz/t/K7Q2M9XW4TRA" << false;
        QTest::newRow("no host") << "https:velmora.co.tz/x" << false;
        QTest::newRow("a blank inside") << "https://velmora.co.tz/a b" << false;
        QTest::newRow("no link at all") << "hello" << false;
    }
    void ownLinks()
    {
        QFETCH(QString, text);
        QFETCH(bool, own);
        const std::optional<QUrl> link = parseLink(text);
        // A row whose text parseLink rejects reads false without isVelmoraUrl being called; the
        // site compared against is always the https one.
        QCOMPARE(link.has_value() && isVelmoraUrl(*link, QUrl(QStringLiteral("https://velmora.co.tz/"))), own);
    }

    // A ticket needs exactly "/t/" and twelve letters or digits, optionally behind one
    // website-folder prefix that is matched case-sensitively. Events win over shop, "/shopping"
    // still counts as shop, and anything unmatched, including "/" and an empty path, is
    // qr_payment.
    void kinds_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        QTest::newRow("ticket") << "/t/K7Q2M9XW4TRA" << "qr_ticket";
        QTest::newRow("ticket with query and fragment") << "/t/K7Q2M9XW4TRA?seat=4#top" << "qr_ticket";
        QTest::newRow("ticket under the website folder") << "/website/Velmora/t/K7Q2M9XW4TRA" << "qr_ticket";
        QTest::newRow("eleven characters") << "/t/K7Q2M9XW4TR" << "qr_payment";
        QTest::newRow("thirteen characters") << "/t/K7Q2M9XW4TRAB" << "qr_payment";
        QTest::newRow("trailing slash") << "/t/K7Q2M9XW4TRA/" << "qr_payment";
        QTest::newRow("not letters or digits") << "/t/K7Q2M9XW4T-A" << "qr_payment";
        QTest::newRow("events") << "/@name/events" << "qr_event";
        QTest::newRow("one event") << "/@name/events/5" << "qr_event";
        QTest::newRow("shop of a handle") << "/@name/shop" << "qr_shop";
        QTest::newRow("handle") << "/@name" << "qr_handle";
        QTest::newRow("events before shop") << "/@name/shop/events" << "qr_event";
        QTest::newRow("sale") << "/sale/x" << "qr_sale";
        QTest::newRow("receipt") << "/r/x" << "qr_receipt";
        QTest::newRow("invoice needs no slash") << "/invoices/7" << "qr_invoice";
        QTest::newRow("michango") << "/michango/3" << "qr_michango";
        QTest::newRow("contribution") << "/contribution/9" << "qr_michango";
        QTest::newRow("shop prefix") << "/shopping" << "qr_shop";
        QTest::newRow("a lone slash") << "/" << "qr_payment";
        QTest::newRow("no path") << "" << "qr_payment";
        QTest::newRow("case counts") << "/T/K7Q2M9XW4TRA" << "qr_payment";
        QTest::newRow("folder case counts") << "/Website/Velmora/r/1" << "qr_payment";
        QTest::newRow("the folder once only") << "/website/Velmora/website/Velmora/r/1" << "qr_payment";
    }
    void kinds()
    {
        QFETCH(QString, path);
        QFETCH(QString, kind);
        // parseLink is dereferenced unchecked, so every row must give a parseable link; the
        // empty-path row relies on the bare host parsing.
        QCOMPARE(_kind(*parseLink(QStringLiteral("https://velmora.co.tz") + path)), kind);
    }

    // A business member who may check tickets in: the ticket is checked in
    // at once with the whole normalised link, and the verdict is the sheet.
    void ticketIsCheckedInAtOnce_data()
    {
        // The wide row rebuilds the fixture in the wide layout, and the sheet must report isWide
        // to match.
        QTest::addColumn<bool>("wide");
        QTest::newRow("narrow") << false;
        QTest::newRow("wide") << true;
    }
    void ticketIsCheckedInAtOnce()
    {
        QFETCH(bool, wide);
        if (wide) {
            // Tearing down drops init's sign-in, so the check-in right is granted again after
            // setUp.
            _f.tearDown();
            _f.setUp(ScreenFixture::Layout::wide);
            _f.signIn({"events.checkin"});
        }
        // Scripted before opening, so the first POST gets this answer.
        _f.reply("POST", checkinPath, welcome());
        open();
        enter(QStringLiteral("  ") + site().replace(QStringLiteral("http://"), QStringLiteral("HTTP://")) + ticketPath +
              QStringLiteral("?x=1 "));
        QTRY_VERIFY(sheet());
        QCOMPARE(sheet()->isWide(), wide);
        auto *card = sheet()->findChild<GateResultView *>();
        QVERIFY(card);
        QCOMPARE(card->answer().holder, QStringLiteral("Juma"));
        // An admitted ticket gives exactly one heavy haptic and nothing else.
        QCOMPARE(_f.platform->journal.with(QStringLiteral("haptics.")), QStringList{"haptics.heavy"});
        // No found-link title, so the sheet shown is the verdict, not the found-link sheet.
        QVERIFY(sheetText("foundTitle").isEmpty());
        // Exactly one check-in request was made for the one press.
        const auto sent = _f.sent("POST", checkinPath);
        QCOMPARE(int(sent.size()), 1);
        QCOMPARE(QString::fromStdString(sent[0].body),
                 QStringLiteral("{\"code\":\"%1\",\"event\":\"\"}").arg(site() + ticketPath + QStringLiteral("?x=1")));

        sheetButton("closeSheet")->click();
        QTRY_VERIFY(!sheet());
        // The field keeps the text as typed, upper-case scheme included; only the blanks around it
        // are ignored by the comparison.
        QCOMPARE(field()->text().trimmed(), site().replace(QStringLiteral("http://"), QStringLiteral("HTTP://")) +
                                                ticketPath + QStringLiteral("?x=1"));
    }

    // An answer that is not "ok" is no failure: its verdict is shown, with a buzz.
    void refusedTicketVibrates_data()
    {
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("title");
        // Each row pairs a server result with the verdict title it must produce.
        QTest::newRow("used") << "used" << "ALREADY USED";
        QTest::newRow("refused") << "wrong_event" << "NOT ALLOWED";
    }
    void refusedTicketVibrates()
    {
        QFETCH(QString, result);
        QFETCH(QString, title);
        _f.reply("POST", checkinPath, QStringLiteral(R"({"success":true,"result":"%1","message":"No"})").arg(result));
        open();
        enter(site() + ticketPath);
        QTRY_VERIFY(sheet());
        QCOMPARE(sheet()->findChild<QLabel *>(QStringLiteral("gateTitle"))->text(), title);
        // A refused ticket buzzes with vibrate instead of the heavy haptic of an admitted one.
        QCOMPARE(_f.platform->journal.with(QStringLiteral("haptics.")), QStringList{"haptics.vibrate"});
        // success is true, so there is no error toast.
        QVERIFY(!_f.shownToast());
    }

    // Without the right, or on a personal account, an own ticket link is a
    // page like any other: the found-link sheet names it and offers it.
    void ticketWithoutTheRightIsFound_data()
    {
        QTest::addColumn<QStringList>("permissions");
        QTest::addColumn<QString>("type");
        // A personal account holding the check-in right still gets no check-in; a business account
        // without the right gets none either.
        QTest::newRow("personal account") << QStringList{"events.checkin"} << "personal";
        QTest::newRow("no permission") << QStringList{"events.view"} << "business";
    }
    void ticketWithoutTheRightIsFound()
    {
        QFETCH(QStringList, permissions);
        QFETCH(QString, type);
        // Signs in again over init's sign-in, with the account type overridden.
        _f.signIn(permissions, {{"type", type}});
        open();
        enter(site() + ticketPath);
        QTRY_VERIFY(sheet());
        QCOMPARE(sheetText("foundTitle"), QStringLiteral("Event ticket"));
        QVERIFY(sheetButton("openPage"));
        QVERIFY(!sheet()->findChild<GateResultView *>());
        // No check-in request was sent at all.
        QVERIFY(_f.sent("POST", checkinPath).empty());
    }

    void failedCheckInShowsOnlyTheToast()
    {
        // A 403 with success false surfaces only as an error toast carrying the server's message.
        _f.reply("POST", checkinPath, R"({"success":false,"message":"This ticket is not yours"})", 403);
        open();
        enter(site() + ticketPath);
        QTRY_VERIFY(_f.shownToast());
        QVERIFY(_f.shownToast()->isError());
        QCOMPARE(_f.shownToast()->message(), QStringLiteral("This ticket is not yours"));
        // Settling first shows that no sheet appears late after the toast.
        _f.settle();
        QVERIFY(!sheet());
    }

    // The answer of a check-in for a view that is gone is dropped: no sheet,
    // no toast, whether the screen closed or its segment was left.
    void leftDuringTheCheckIn_data()
    {
        // Rows vary whether the screen is closed or only its segment is left, and whether the held
        // check-in admits or refuses.
        QTest::addColumn<bool>("closeScreen");
        QTest::addColumn<int>("status");
        QTest::newRow("screen closed, admitted") << true << 200;
        QTest::newRow("screen closed, refused") << true << 403;
        QTest::newRow("segment left") << false << 200;
    }
    void leftDuringTheCheckIn()
    {
        QFETCH(bool, closeScreen);
        QFETCH(int, status);
        // untilReleased holds the answer until release(), so the view can be left while the
        // request is in flight.
        _f.reply("POST", checkinPath, status == 200 ? welcome() : QStringLiteral(R"({"success":false,"message":"No"})"),
                 status, ScreenFixture::untilReleased);
        // The mine segment fetches "qr" when shown, so that request gets an answer too.
        _f.reply("GET", "qr", "{\"success\":true,\"url\":\"\"}");
        open();
        enter(site() + ticketPath);
        // Waiting until the POST has actually gone out means the test covers leaving during the
        // request, not before it.
        QTRY_COMPARE(int(_f.sent("POST", checkinPath).size()), 1);
        if (closeScreen) {
            _f.closeTop();
            QVERIFY(!_screen);
        } else {
            _screen->findChild<QToolButton *>(QStringLiteral("segment_mine"))->click();
        }
        // Once the answer arrives, settling and a short wait give any late sheet, toast or haptic
        // time to appear.
        _f.release();
        _f.settle();
        QTest::qWait(50);
        QVERIFY(!sheet());
        QVERIFY(!_f.shownToast());
        QVERIFY(_f.platform->journal.with(QStringLiteral("haptics.")).isEmpty());
    }

    // A second press or Enter while a check-in runs sends nothing more, so
    // the holder let in is not then shown ALREADY USED.
    void doublePressSendsOneRequest()
    {
        // The answer is delayed by 200 ms, so the second click and Enter land while the first
        // check-in is still pending.
        _f.reply("POST", checkinPath, welcome(), 200, 200ms);
        open();
        enter(site() + ticketPath);
        openButton()->click();
        QTest::keyClick(field(), Qt::Key_Return);
        QTRY_VERIFY(sheet());
        _f.settle();
        QCOMPARE(int(_f.sent("POST", checkinPath).size()), 1);
        // One verdict card in the whole window, not only on the top sheet.
        QCOMPARE(int(_f.window()->findChildren<GateResultView *>().size()), 1);
    }

    void blankFieldDoesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "  \t ";
    }
    // Neither the button nor Enter opens anything for empty or blank-only text.
    void blankFieldDoesNothing()
    {
        QFETCH(QString, text);
        open();
        enter(text);
        QTest::keyClick(field(), Qt::Key_Return);
        // There is nothing to poll for, so a fixed wait gives a wrongly opened sheet time to show.
        QTest::qWait(50);
        QVERIFY(!sheet());
    }

    // What the found-link sheet says and does: an own link opens as the
    // normalised link (an http one as https on an https site), a foreign
    // one is only copied exactly as entered.
    void foundSheet_data()
    {
        // The local service keeps the fixture's own state; any other value swaps the state for
        // that site through useSite.
        QTest::addColumn<QString>("siteBase"); // "" for the local service
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("opened");   // "" for a link that is only copied
        QTest::newRow("own page") << "https://velmora.co.tz/" << " HTTPS://Velmora.co.tz/@mama/shop " << "Velmora shop"
                                  << "external https://velmora.co.tz/@mama/shop";
        // On an https site an own http link is upgraded to https before it is opened.
        QTest::newRow("own http page on an https site")
            << "https://velmora.co.tz/" << "http://velmora.co.tz/r/AB12" << "Velmora receipt"
            << "external https://velmora.co.tz/r/AB12";
        // %1 is filled with the local http site at run time in both columns, so this link stays
        // http.
        QTest::newRow("own http page on an http site")
            << "" << "%1sale/55" << "Velmora shop sale" << "external %1sale/55";
        // With the state replaced, the own ticket link gets the found-link sheet and opens as
        // https instead of being checked in.
        QTest::newRow("own ticket link, not checked in here")
            << "https://velmora.co.tz/" << "http://velmora.co.tz/t/K7Q2M9XW4TRA" << "Event ticket"
            << "external https://velmora.co.tz/t/K7Q2M9XW4TRA";
        // A foreign link with markup characters is only copied, exactly as typed apart from the
        // trimmed blanks.
        QTest::newRow("foreign link") << "" << "  https://pay.example/x?a=1&b=<b>  " << "This is not a Velmora QR" << "";
        QTest::newRow("no link, markup as typed") << "" << "<b>bold</b>" << "This is not a Velmora QR" << "";
    }
    void foundSheet()
    {
        QFETCH(QString, siteBase);
        QFETCH(QString, text);
        QFETCH(QString, title);
        QFETCH(QString, opened);
        if (!siteBase.isEmpty())
            useSite(siteBase);
        // Rows without %1 are left unchanged by arg.
        text = text.arg(site());
        opened = opened.arg(site());
        open();
        enter(text);
        QTRY_VERIFY(sheet());
        QCOMPARE(sheetText("foundTitle"), title);
        auto *box = sheet()->findChild<QLabel *>(QStringLiteral("linkText"));
        // The box shows the trimmed input, not the normalised link.
        QCOMPARE(box->text(), text.trimmed());
        // Every label on the sheet is plain text, so markup in the input is shown literally, never
        // rendered.
        for (QLabel *label : sheet()->findChildren<QLabel *>())
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // A sentinel on the clipboard shows that opening a page leaves the clipboard untouched.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));

        if (!opened.isEmpty()) {
            // An own link has only the open action, with the warning text, and no copy button.
            QVERIFY(!sheetButton("copyText"));
            QCOMPARE(sheetText("foundText"),
                     QStringLiteral("This page is on Velmora. Check who receives the money before you pay."));
            sheetButton("openPage")->click();
            QTRY_COMPARE(_f.platform->urls.opened, QStringList{opened});
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        } else {
            QVERIFY(!sheetButton("openPage"));
            // Copying puts the trimmed text on the clipboard and toasts; the short wait then shows
            // that nothing was opened.
            sheetButton("copyText")->click();
            QCOMPARE(QGuiApplication::clipboard()->text(), text.trimmed());
            QVERIFY(_f.shownToast());
            QCOMPARE(_f.shownToast()->message(), QStringLiteral("Copied"));
            QTest::qWait(20);
            QVERIFY(_f.platform->urls.opened.isEmpty());
        }
        // Either action closes the sheet.
        QTRY_VERIFY(!sheet());
    }

    void pasteTakesOnlyText()
    {
        open();
        auto *paste = field()->findChild<QAction *>(QStringLiteral("pasteAction"));
        QVERIFY(paste);
        QCOMPARE(paste->toolTip(), QStringLiteral("Paste"));
        // Paste trims blanks and the newline, and only fills the field; no sheet opens.
        QGuiApplication::clipboard()->setText(QStringLiteral("  https://velmora.co.tz/r/1 \n"));
        paste->trigger();
        QCOMPARE(field()->text(), QStringLiteral("https://velmora.co.tz/r/1"));
        QVERIFY(!sheet());

        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // An image on the clipboard is no text, so the field keeps its earlier value.
        QGuiApplication::clipboard()->setImage(picture);
        paste->trigger();
        QCOMPARE(field()->text(), QStringLiteral("https://velmora.co.tz/r/1"));
        // An empty clipboard leaves the field as it was, too.
        QGuiApplication::clipboard()->clear();
        paste->trigger();
        QCOMPARE(field()->text(), QStringLiteral("https://velmora.co.tz/r/1"));
    }

    // The screen opens on the paste segment; a segment left is discarded.
    void segmentsAreMadeAnew()
    {
        // The mine segment asks for "qr" each time it is built, so it gets a reply here.
        _f.reply("GET", "qr", "{\"success\":true,\"url\":\"\",\"can_edit\":true}");
        open();
        QCOMPARE(_screen->segment(), QStringLiteral("scan"));
        QVERIFY(_screen->findChild<QToolButton *>(QStringLiteral("segment_scan"))->isChecked());
        // Typed text shows that coming back to the scan segment builds a new, empty field.
        field()->setText(QStringLiteral("typed"));

        _screen->findChild<QToolButton *>(QStringLiteral("segment_mine"))->click();
        QCOMPARE(_screen->segment(), QStringLiteral("mine"));
        QVERIFY(qobject_cast<MyQr *>(_screen->segmentView()));
        // The scan segment's view is destroyed, field included, while mine is shown.
        QVERIFY(!field());
        QTRY_COMPARE(int(_f.sent("GET", "qr").size()), 1);

        _screen->findChild<QToolButton *>(QStringLiteral("segment_scan"))->click();
        QCOMPARE(field()->text(), QString());
        _screen->findChild<QToolButton *>(QStringLiteral("segment_mine"))->click();
        // Showing mine again builds a new view that fetches once more, so the count reaches two.
        QTRY_COMPARE(int(_f.sent("GET", "qr").size()), 2);
    }

    void languageSwitchedWhileShown()
    {
        open();
        // Labels already shown are retranslated in place, and the sheet built after the switch
        // uses the new language too.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(_screen->findChild<QLabel *>(QStringLiteral("appBarTitle"))->text(), QStringLiteral("Skani"));
        QCOMPARE(_screen->findChild<QToolButton *>(QStringLiteral("segment_scan"))->text(), QStringLiteral("Bandika link"));
        QCOMPARE(openButton()->text(), QStringLiteral("Fungua ukurasa"));
        QCOMPARE(field()->findChild<QAction *>(QStringLiteral("pasteAction"))->toolTip(), QStringLiteral("Bandika"));
        enter(QStringLiteral("nothing"));
        QTRY_VERIFY(sheet());
        QCOMPARE(sheetText("foundTitle"), QStringLiteral("Hii si QR ya Velmora"));
        QCOMPARE(sheetButton("closeSheet")->text(), QStringLiteral("Ghairi"));
    }
};

QTEST_MAIN(TestScan)
#include "tst_scan.moc"
