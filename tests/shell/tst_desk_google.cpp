// The Google sign-in's loopback listener over real sockets, and the whole
// flow through the local service's stand-in "auth/google" page.

#include "core/translations.h"
#include "sample_business.h"
#include "shell/desk_google.h"
#include "shell/sign_in_screen.h"
#include "support/screen_fixture.h"
#include "ui/common/sheet.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include <chrono>
#include <memory>
#include <optional>

using namespace velmora;
using namespace std::chrono_literals;
using velmora::test::ScreenFixture;

// Registers std::optional<QString> as a metatype so it can serve as the error column in QTest
// data.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// 48 lowercase hex characters. The rows use its upper-case form and its first 47 characters as
// codes that must be refused.
const QByteArray kCode = "0123456789abcdef0123456789abcdef0123456789abcdef";

// What the listener answered one raw request with; status 0 when it closed
// the connection without an answer.
struct Exchange {
    // Stays 0 when no "HTTP/1.1 " status line came back.
    int status = 0;
    QByteArray location;
    QByteArray cacheControl;
};

// Connects to the listener on loopback and writes the request once connected; an empty request
// writes nothing. Bytes are gathered until the listener closes the connection or 5 s pass, then
// the status and two headers are parsed. Because it waits for the close, every answer the listener
// gives must also close the connection.
Exchange exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    QByteArray got;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { got += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::connected, [&] {
        if (!request.isEmpty())
            socket.write(request);
    });
    socket.connectToHost(QHostAddress::LocalHost, port);
    QDeadlineTimer deadline(5000);
    // Polling through qWait keeps the event loop running, so readyRead is delivered.
    while (socket.state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired())
        QTest::qWait(5);
    Exchange out;
    const QList<QByteArray> lines = got.split('\n');
    // A closed connection with nothing sent, or non-HTTP bytes, yields status 0.
    if (lines.isEmpty() || !lines.first().startsWith("HTTP/1.1 "))
        return out;
    // "HTTP/1.1 302 Found" gives mid(9, 3) = "302".
    out.status = lines.first().mid(9, 3).toInt();
    for (const QByteArray &line : lines) {
        const QByteArray trimmed = line.trimmed();
        // Header names are matched case-insensitively. mid(9) skips the 9 characters of
        // "location:", and mid(14) skips "cache-control:".
        if (trimmed.toLower().startsWith("location:"))
            out.location = trimmed.mid(9).trimmed();
        if (trimmed.toLower().startsWith("cache-control:"))
            out.cacheControl = trimmed.mid(14).trimmed();
    }
    return out;
}

// A minimal GET whose Host is host:port, the form the listener accepts; the host defaults to the
// loopback address.
QByteArray get(const QByteArray &target, quint16 port, const QByteArray &host = "127.0.0.1")
{
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + ":" + QByteArray::number(port) +
           "\r\nUser-Agent: test\r\nAccept: */*\r\n\r\n";
}

// One hop of a browser: the status, the Location and the page.
struct Hop {
    int status = 0;
    QUrl location;
    QByteArray body;
};

// Manual redirects make every 302 come back as its own hop, with the Location readable.
Hop browse(QNetworkAccessManager &browser, const QUrl &url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = browser.get(request);
    QSignalSpy finished(reply, &QNetworkReply::finished);
    // Waits at most 10 s, and not at all if the reply has already finished.
    if (!reply->isFinished())
        finished.wait(10000);
    Hop hop;
    hop.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    hop.location = QUrl::fromEncoded(reply->rawHeader("Location"));
    hop.body = reply->readAll();
    // The reply belongs to the manager, so it is only scheduled for deletion.
    reply->deleteLater();
    return hop;
}

} // namespace

class TestDeskGoogle : public QObject {
    Q_OBJECT

    ScreenFixture _f;
    std::unique_ptr<DeskGoogle> _attempt;
    // Empty while the attempt runs; set once run() delivers its end.
    std::optional<DeskGoogleEnd> _end;

    // The base URL ends in a slash, since paths such as "auth/google" are appended directly.
    QString base() const { return QString::fromStdString(_f.service.baseUrl()); }

    // Starts an attempt and waits until it sent the browser off; the page it opened.
    QUrl start()
    {
        // Cleared first, so a previous attempt's end cannot satisfy the waits.
        _end.reset();
        _attempt = std::make_unique<DeskGoogle>();
        _attempt->silence = 300ms;
        // The lambda stores the end by value as soon as run() finishes.
        QCoro::connect(_attempt->run(), this, [this](DeskGoogleEnd end) { _end = end; });
        // If the platform fake recorded no opened URL, an empty URL comes back.
        if (_f.platform->urls.opened.isEmpty())
            return {};
        // The fake records each open as "external " followed by the URL; the prefix is cut off.
        return QUrl(_f.platform->urls.opened.last().mid(int(qstrlen("external "))));
    }

    QPushButton *button(QWidget *screen, const char *name) const
    {
        return screen->findChild<QPushButton *>(QLatin1String(name));
    }
    static QString errorText(QWidget *screen)
    {
        // A hidden label counts as no message, even if it still holds old text.
        auto *box = screen->findChild<QLabel *>(QStringLiteral("signInError"));
        return box->isVisibleTo(screen) ? box->text() : QString();
    }

    // The sign-in screen with the Google button, against the sample business.
    SignInScreen *openScreen()
    {
        // Requests not scripted otherwise fall back to the sample business, and appInfo supplies a
        // Google client id.
        _f.service.setFallback(local::sampleBusiness());
        _f.state->appInfo = QJsonObject{{"google_client_id", "client.apps.example"}};
        return _f.open(new SignInScreen);
    }

private slots:
    void initTestCase() { QVERIFY(_f.startService()); }
    void init()
    {
        _end.reset();
        _f.setUp();
    }
    void cleanup()
    {
        // A running attempt is cancelled and awaited, so its listener is closed before the next
        // test's.
        if (_attempt && !_end) {
            _attempt->cancel();
            QTRY_VERIFY(_end.has_value());
        }
        _attempt.reset();
        _f.service.setFallback({});
        _f.tearDown();
    }

    // RFC 7636, appendix B.
    void verifierAndChallengeFollowTheRfcExample()
    {
        const unsigned char octets[] = {116, 24,  223, 180, 151, 153, 224, 37,  79,  250, 96,
                                        125, 216, 173, 187, 186, 22,  212, 37,  77,  105, 214,
                                        191, 240, 91,  88,  5,   88,  83,  132, 141, 121};
        // verifierFrom turns 32 raw bytes into the verifier text, and challengeFor derives the
        // challenge from that text; both are compared with fixed expected strings.
        const QString verifier = DeskGoogle::verifierFrom(QByteArray(reinterpret_cast<const char *>(octets), 32));
        QCOMPARE(verifier, QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"));
        QCOMPARE(DeskGoogle::challengeFor(verifier), QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }

    // The browser goes to the site's page with the loopback port, this
    // attempt's challenge and the language, in that order.
    void theBrowserPageCarriesPortChallengeAndLanguage()
    {
        const QUrl page = start();
        const quint16 port = _attempt->port();
        QVERIFY(port > 0);
        const QUrlQuery query(page);
        const QString challenge = query.queryItemValue(QStringLiteral("challenge"));
        // The page's query must be exactly app, port, challenge and lang in this order, so the
        // whole string is compared.
        QCOMPARE(page.toString(), base() + "auth/google?app=1&port=" + QString::number(port) +
                                      "&challenge=" + challenge + "&lang=en");
        // A valid code ends the attempt, which exposes the verifier through _end.
        QCOMPARE(exchange(port, get("/velmora?code=" + kCode, port)).status, 302);
        QTRY_VERIFY(_end.has_value());
        const QString verifier = _end->answer.verifier;
        QCOMPARE(verifier.size(), 43);
        // 43 characters from the URL-safe base64 alphabet, with no padding.
        QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9_-]{43}$")).match(verifier).hasMatch());
        // Ties the challenge sent in the page to the verifier this attempt later gives.
        QCOMPARE(DeskGoogle::challengeFor(verifier), challenge);
    }

    // Each request the listener may get: what the browser is answered, and
    // whether it ended the wait. A request that does not end it leaves the
    // wait to a proper one that comes after.
    void theListenerAnswers_data()
    {
        QTest::addColumn<QByteArray>("request"); // "PORT" is the listener's port
        QTest::addColumn<int>("status");         // 0: closed without an answer
        QTest::addColumn<QString>("location");   // after the site's base address
        QTest::addColumn<bool>("ended");
        QTest::addColumn<bool>("code");
        QTest::addColumn<bool>("signup");
        QTest::addColumn<std::optional<QString>>("error");

        // Unlike get(), this lets each row choose the method and the raw Host line.
        const auto head = [](const QByteArray &method, const QByteArray &target, const QByteArray &host) {
            return method + " " + target + " HTTP/1.1\r\nHost: " + host + "\r\nAccept: */*\r\n\r\n";
        };
        // "PORT" is replaced with the real port in the test body.
        const QByteArray here = "127.0.0.1:PORT";
        const QString ok = "auth/google?app_done=ok&lang=en";
        const QString failed = "auth/google?app_done=failed&lang=en";
        const std::optional<QString> none;
        // Valid codes, whether the Host is the loopback address or localhost, get a 302 to the ok
        // page and end the wait with the code.
        QTest::newRow("valid code") << head("GET", "/velmora?code=" + kCode, here) << 302 << ok << true << true
                                    << false << none;
        QTest::newRow("valid code, localhost") << head("GET", "/velmora?code=" + kCode, "localhost:PORT") << 302 << ok
                                               << true << true << false << none;
        // Upper case and 47 characters both end the wait as failed, with error "failed" and no
        // code.
        QTest::newRow("upper case") << head("GET", "/velmora?code=" + kCode.toUpper(), here) << 302 << failed << true
                                    << false << false << std::optional<QString>("failed");
        QTest::newRow("47 characters") << head("GET", "/velmora?code=" + kCode.left(47), here) << 302 << failed
                                       << true << false << false << std::optional<QString>("failed");
        // A valid code wins over signup=1. signup=1 alone sends the browser to get-started and
        // ends with signup set.
        QTest::newRow("signup with a valid code") << head("GET", "/velmora?signup=1&code=" + kCode, here) << 302 << ok
                                                  << true << true << false << none;
        QTest::newRow("signup") << head("GET", "/velmora?signup=1", here) << 302 << "get-started?lang=en" << true
                                << false << true << none;
        // "cancelled" has its own page. Any other error value is passed through as the error but
        // lands on the failed page.
        QTest::newRow("error=cancelled") << head("GET", "/velmora?error=cancelled", here) << 302
                                         << "auth/google?app_done=cancelled&lang=en" << true << false << false
                                         << std::optional<QString>("cancelled");
        QTest::newRow("another error") << head("GET", "/velmora?error=access_denied", here) << 302 << failed << true
                                       << false << false << std::optional<QString>("access_denied");
        // A wrong path, POST, a foreign Host, a Host without the port or two Host lines each get a
        // 404, and the wait goes on.
        QTest::newRow("root path") << head("GET", "/?code=" + kCode, here) << 404 << "" << false << false << false
                                   << none;
        QTest::newRow("longer path") << head("GET", "/velmora/x?code=" + kCode, here) << 404 << "" << false << false
                                     << false << none;
        QTest::newRow("POST") << head("POST", "/velmora?code=" + kCode, here) << 404 << "" << false << false << false
                              << none;
        QTest::newRow("foreign Host") << head("GET", "/velmora?code=" + kCode, "evil.example:PORT") << 404 << ""
                                      << false << false << false << none;
        QTest::newRow("Host without the port") << head("GET", "/velmora?code=" + kCode, "127.0.0.1") << 404 << ""
                                               << false << false << false << none;
        QTest::newRow("two Hosts") << head("GET", "/velmora?code=" + kCode, here + "\r\nHost: evil.example") << 404
                                   << "" << false << false << false << none;
        // Non-HTTP bytes, a head that never ends after 9000 padding bytes, and an 8200-byte head
        // even when ended are all closed with no answer, as is a connection that sends nothing.
        QTest::newRow("not HTTP") << QByteArray("hello\r\n\r\n") << 0 << "" << false << false << false << none;
        QTest::newRow("oversized head")
            << QByteArray("GET /velmora?code=" + kCode + " HTTP/1.1\r\nHost: " + here + "\r\nX-Pad: " +
                          QByteArray(9000, 'a'))
            << 0 << "" << false << false << false << none;
        QTest::newRow("oversized, then ended")
            << QByteArray("GET /velmora?code=" + kCode + " HTTP/1.1\r\nHost: " + here + "\r\nX-Pad: " +
                          QByteArray(8200, 'a') + "\r\n\r\n")
            << 0 << "" << false << false << false << none;
        QTest::newRow("silent") << QByteArray() << 0 << "" << false << false << false << none;
    }
    void theListenerAnswers()
    {
        QFETCH(QByteArray, request);
        QFETCH(int, status);
        QFETCH(QString, location);
        QFETCH(bool, ended);
        QFETCH(bool, code);
        QFETCH(bool, signup);
        QFETCH(std::optional<QString>, error);

        start();
        const quint16 port = _attempt->port();
        // replace() changes the fetched copy in place, giving the row's request its real port.
        const Exchange got = exchange(port, request.replace("PORT", QByteArray::number(port)));
        QCOMPARE(got.status, status);
        // An empty expected location means no Location header at all.
        QCOMPARE(QString::fromUtf8(got.location), location.isEmpty() ? QString() : base() + location);
        // Every 302 carries Cache-Control: no-store, and other answers carry none.
        QCOMPARE(got.cacheControl, status == 302 ? QByteArray("no-store") : QByteArray());
        if (!ended) {
            // After 50 ms the attempt must still be waiting; then a proper request still ends it,
            // so the listener stayed open.
            QTest::qWait(50);
            QVERIFY(!_end.has_value());
            QCOMPARE(exchange(port, get("/velmora?code=" + kCode, port)).status, 302);
            QTRY_VERIFY(_end.has_value());
            QCOMPARE(_end->answer.code, std::optional<QString>(QString::fromLatin1(kCode)));
            return;
        }
        QTRY_VERIFY(_end.has_value());
        QCOMPARE(_end->kind, DeskGoogleEnd::Kind::answer);
        QCOMPARE(_end->answer.code.has_value(), code);
        if (code)
            QCOMPARE(*_end->answer.code, QString::fromLatin1(kCode));
        QCOMPARE(_end->answer.signup, signup);
        QCOMPARE(_end->answer.error, error);
        // Back from the browser: the window comes forward, and nobody is listening any more.
        QCOMPARE(_f.platform->journal.with("window."), QStringList({"window.show", "window.focus"}));
        QCOMPARE(_attempt->port(), quint16(0));
        // After the end the port refuses connections, so exchange() gets status 0.
        QCOMPARE(exchange(port, get("/velmora?code=" + kCode, port)).status, 0);
    }

    // Only the first request ends the wait: one that comes along with it gets 404.
    void aSecondRequestGets404()
    {
        start();
        const quint16 port = _attempt->port();
        QTcpSocket first;
        QTcpSocket second;
        first.connectToHost(QHostAddress::LocalHost, port);
        second.connectToHost(QHostAddress::LocalHost, port);
        QTRY_VERIFY(first.state() == QAbstractSocket::ConnectedState &&
                    second.state() == QAbstractSocket::ConnectedState);
        // The short wait lets the listener accept both connections before either request arrives.
        QTest::qWait(20);
        first.write(get("/velmora?code=" + kCode, port));
        first.flush();
        second.write(get("/velmora?error=cancelled", port));
        second.flush();
        QTRY_VERIFY(first.state() == QAbstractSocket::UnconnectedState &&
                    second.state() == QAbstractSocket::UnconnectedState);
        QVERIFY(first.readAll().startsWith("HTTP/1.1 302"));
        // The second request would have ended the wait by itself, but it comes after the first and
        // gets 404.
        QVERIFY(second.readAll().startsWith("HTTP/1.1 404"));
        QTRY_VERIFY(_end.has_value());
        QCOMPARE(_end->answer.code, std::optional<QString>(QString::fromLatin1(kCode)));
    }

    // The redirects keep the language of the attempt's start.
    void theLanguageOfTheStartStays()
    {
        start();
        const quint16 port = _attempt->port();
        // Switching the language after the start must not change the lang in the redirect.
        _f.switchLanguage(QStringLiteral("sw"));
        QCOMPARE(QString::fromUtf8(exchange(port, get("/velmora?code=" + kCode, port)).location),
                 base() + "auth/google?app_done=ok&lang=en");
    }

    void cancelClosesThePort()
    {
        start();
        const quint16 port = _attempt->port();
        QTcpSocket idle;
        idle.connectToHost(QHostAddress::LocalHost, port);
        QTRY_COMPARE(idle.state(), QAbstractSocket::ConnectedState);
        _attempt->cancel();
        QTRY_VERIFY(_end.has_value());
        QCOMPARE(_end->kind, DeskGoogleEnd::Kind::cancelled);
        QCOMPARE(_attempt->port(), quint16(0));
        // A connection that was open but idle is dropped on cancel.
        QTRY_COMPARE(idle.state(), QAbstractSocket::UnconnectedState); // dropped
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, port);
        QTRY_COMPARE(late.state(), QAbstractSocket::UnconnectedState);
        // Refused rather than answered, so nothing listens on the port any more.
        QCOMPARE(late.error(), QAbstractSocket::ConnectionRefusedError);
        // A cancel never raises the window.
        QVERIFY(_f.platform->journal.with("window.").isEmpty());
        _attempt->cancel(); // a late cancel does nothing
    }

    void theWaitRunsOut()
    {
        // No browser page is needed here, so start() is not used; only the short wait is set.
        _attempt = std::make_unique<DeskGoogle>();
        _attempt->wait = 50ms;
        QCoro::connect(_attempt->run(), this, [this](DeskGoogleEnd end) { _end = end; });
        // The port is read before the attempt ends, so it can be probed afterwards.
        const quint16 port = _attempt->port();
        QTRY_VERIFY(_end.has_value());
        QCOMPARE(_end->kind, DeskGoogleEnd::Kind::answer);
        QCOMPARE(_end->answer.error, std::optional<QString>("timeout"));
        QVERIFY(!_end->answer.code && !_end->answer.signup);
        QCOMPARE(exchange(port, get("/velmora?code=" + kCode, port)).status, 0);
    }

    // A browser that did not open ends the attempt at once, listener closed.
    void aBrowserThatDidNotOpen()
    {
        // The fake reports that the browser could not be opened.
        _f.platform->urls.externalWorks = false;
        start();
        QTRY_VERIFY(_end.has_value());
        QCOMPARE(_end->kind, DeskGoogleEnd::Kind::failure);
        QCOMPARE(_attempt->port(), quint16(0));

        SignInScreen *screen = openScreen();
        button(screen, "googleButton")->click();
        // The screen reports the same failure through the google_failed text and gives the button
        // back.
        QTRY_COMPARE(errorText(screen), velmora::tr(QStringLiteral("en"), QStringLiteral("google_failed")));
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("googleWaiting"))->isVisibleTo(screen));
        QVERIFY(button(screen, "googleButton")->isEnabled());
    }

    // A browser that fails only after a while (xdg-open trying one browser
    // after another): the waiting row shows meanwhile, then the screen says
    // that it did not work.
    void aBrowserThatFailsLate()
    {
        _f.platform->urls.externalWorks = false;
        // The gate holds the opener's failure until the test releases it.
        _f.platform->urls.gate.holding = true;
        SignInScreen *screen = openScreen();
        button(screen, "googleButton")->click();
        auto *waiting = screen->findChild<QWidget *>(QStringLiteral("googleWaiting"));
        // Exactly one open request has been made and is not yet answered.
        QTRY_COMPARE(_f.platform->journal.with(QStringLiteral("urls.external")).size(), 1);
        QTRY_VERIFY(waiting->isVisibleTo(screen));
        QCOMPARE(errorText(screen), QString());
        _f.platform->urls.gate.release();
        QTRY_COMPARE(errorText(screen), velmora::tr(QStringLiteral("en"), QStringLiteral("google_failed")));
        QVERIFY(!waiting->isVisibleTo(screen));
        QVERIFY(button(screen, "googleButton")->isEnabled());
        // The keyboard is back in the first field, not on "Open an account".
        QCOMPARE(screen->window()->focusWidget(), screen->findChild<QLineEdit *>(QStringLiteral("identifier")));
    }

    // The opener may take seconds to say that a browser opened: the
    // browser's answer is taken when it comes, and Cancel ends the attempt
    // at once, the listener closed, whatever the opener is still doing.
    void theOpenerDoesNotHoldTheAttempt_data()
    {
        QTest::addColumn<bool>("cancel"); // else the browser comes back with a code
        QTest::newRow("the browser answers first") << false;
        QTest::newRow("cancel") << true;
    }
    void theOpenerDoesNotHoldTheAttempt()
    {
        QFETCH(bool, cancel);
        _f.platform->urls.gate.holding = true;
        SignInScreen *screen = openScreen();
        // The code exchange is refused with a 422 and the message "Expired".
        _f.reply("POST", "auth/google_code", QStringLiteral(R"({"success":false,"message":"Expired"})"), 422);
        QTest::mouseClick(button(screen, "googleButton"), Qt::LeftButton);
        auto *waiting = screen->findChild<QWidget *>(QStringLiteral("googleWaiting"));
        QTRY_COMPARE(_f.platform->journal.with(QStringLiteral("urls.external")).size(), 1);
        // Asked to open the page, not yet answered.
        const QString asked = _f.platform->journal.with(QStringLiteral("urls.external")).first();
        // Journal entries read "urls.external " followed by the URL; the port comes from its
        // query.
        const QUrlQuery page(QUrl(asked.mid(int(qstrlen("urls.external ")))));
        const quint16 port = quint16(page.queryItemValue(QStringLiteral("port")).toUInt());
        QVERIFY(port > 0);
        if (cancel) {
            QTest::mouseClick(button(screen, "googleCancel"), Qt::LeftButton);
            QTRY_VERIFY(!waiting->isVisibleTo(screen));
            // After Cancel the listener is closed, although the opener has still not answered.
            QCOMPARE(exchange(port, get("/velmora?code=" + kCode, port)).status, 0); // closed
            QCOMPARE(errorText(screen), QString());
            QCOMPARE(screen->window()->focusWidget(), screen->findChild<QLineEdit *>(QStringLiteral("identifier")));
        } else {
            QCOMPARE(exchange(port, get("/velmora?code=" + kCode, port)).status, 302);
            QTRY_COMPARE(int(_f.sent("POST", "auth/google_code").size()), 1);
            QTRY_COMPARE(errorText(screen), QStringLiteral("Expired"));
        }
        QVERIFY(button(screen, "googleButton")->isEnabled());
        // Still holding here shows that neither outcome waited for the opener.
        QVERIFY(_f.platform->urls.gate.holding); // the opener has not answered yet
        _f.platform->urls.gate.release();
        _f.settle();
        // The opener's late answer changes nothing on the screen.
        QCOMPARE(errorText(screen), cancel ? QString() : QStringLiteral("Expired"));
        QVERIFY(!waiting->isVisibleTo(screen));
    }

    // What the screen says for each way the browser came back without a code.
    void theScreenTellsHowItEnded_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("key"); // "" for no message
        QTest::newRow("cancelled on the site") << QByteArray("error=cancelled") << "google_cancelled";
        QTest::newRow("47 characters") << "code=" + kCode.left(47) << "google_failed";
        QTest::newRow("no service account") << QByteArray("signup=1") << "google_finish_signup";
        QTest::newRow("cancelled in the app") << QByteArray() << "";
    }
    void theScreenTellsHowItEnded()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, key);
        SignInScreen *screen = openScreen();
        auto *waiting = screen->findChild<QWidget *>(QStringLiteral("googleWaiting"));
        QVERIFY(!waiting->isVisibleTo(screen));
        button(screen, "googleButton")->click();
        QVERIFY(waiting->isVisibleTo(screen));
        QVERIFY(!button(screen, "googleButton")->isEnabled());
        // mid(9) drops the 9-character "external " prefix of the fake's record.
        const QUrlQuery page(QUrl(_f.platform->urls.opened.last().mid(9)));
        const quint16 port = quint16(page.queryItemValue(QStringLiteral("port")).toUInt());
        // An empty query stands for pressing the app's Cancel instead of the browser coming back.
        if (query.isEmpty())
            button(screen, "googleCancel")->click();
        else
            exchange(port, get("/velmora?" + query, port));
        QTRY_VERIFY(!waiting->isVisibleTo(screen));
        QCOMPARE(errorText(screen), key.isEmpty() ? QString() : velmora::tr(QStringLiteral("en"), key));
        QVERIFY(button(screen, "googleButton")->isEnabled());
        // None of these endings trades a code or signs anyone in.
        QVERIFY(_f.sent("POST", "auth/google_code").empty());
        QVERIFY(!_f.state->user);
    }

    // The member picks an account on the stand-in page; the browser is sent
    // back to the listener with a code, the app trades it with its verifier,
    // and the manager goes on to the e-mail code.
    void theWholeFlowThroughTheSite_data()
    {
        QTest::addColumn<QByteArray>("account");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<bool>("codeStep");
        QTest::newRow("owner") << QByteArray("neema") << "Neema" << false;
        QTest::newRow("manager, with the e-mail code") << QByteArray("rehema") << "Rehema" << true;
    }
    void theWholeFlowThroughTheSite()
    {
        QFETCH(QByteArray, account);
        QFETCH(QString, firstName);
        QFETCH(bool, codeStep);
        SignInScreen *screen = openScreen();
        button(screen, "googleButton")->click();
        const QUrl page(_f.platform->urls.opened.last().mid(9));
        QVERIFY(page.toString().startsWith(base() + "auth/google?app=1&port="));

        QNetworkAccessManager browser;
        // The chooser page lists a link for each account, this row's among them.
        const Hop chooser = browse(browser, page);
        QCOMPARE(chooser.status, 200);
        QVERIFY(chooser.body.contains("account=" + account));
        // Choosing an account sends the browser to the listener's /velmora with a code in the
        // Location.
        const Hop site = browse(browser, QUrl(page.toString() + "&account=" + QString::fromLatin1(account)));
        QCOMPARE(site.status, 302);
        QCOMPARE(site.location.path(), QStringLiteral("/velmora"));
        // The listener answers with a 302 to the site's done page.
        const Hop listener = browse(browser, site.location);
        QCOMPARE(listener.status, 302);
        QCOMPARE(listener.location.toString(), base() + "auth/google?app_done=ok&lang=en");
        QCOMPARE(browse(browser, listener.location).status, 200);

        // The exchange sends the code the site made and this attempt's verifier.
        QTRY_COMPARE(int(_f.sent("POST", "auth/google_code").size()), 1);
        const QJsonObject body =
            QJsonDocument::fromJson(QByteArray::fromStdString(_f.sent("POST", "auth/google_code").front().body)).object();
        // QJsonObject keys come back sorted, so this checks that exactly these two keys are sent.
        QCOMPARE(body.keys(), QStringList({"code", "verifier"}));
        // The code sent is the one the site put in its redirect.
        QCOMPARE(body.value("code").toString(), QUrlQuery(site.location).queryItemValue(QStringLiteral("code")));
        QCOMPARE(DeskGoogle::challengeFor(body.value("verifier").toString()),
                 QUrlQuery(page).queryItemValue(QStringLiteral("challenge")));

        // In the manager row the user is set only after the e-mail code is typed and Return is
        // pressed.
        if (codeStep) {
            auto *code = screen->findChild<QLineEdit *>(QStringLiteral("code"));
            QTRY_VERIFY(code->isVisibleTo(screen));
            QCOMPARE(screen->findChild<QLabel *>(QStringLiteral("signInSubtitle"))->text(),
                     QStringLiteral("We sent a code to r•••@example.com. Type it here."));
            QVERIFY(!_f.state->user);
            code->setText(QStringLiteral("482913"));
            QTest::keyClick(code, Qt::Key_Return);
        }
        QTRY_VERIFY(_f.state->user.has_value());
        QCOMPARE(_f.state->userText(QStringLiteral("first_name")), firstName);
    }

    // The service's answer to the code exchange.
    void theExchangeAnswer_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("sheet"); // the open-account sheet opens
        QTest::newRow("refused") << R"({"success":false,"message":"Code used"})" << "Code used" << false;
        QTest::newRow("no service account") << R"({"success":false,"message":"Open an account","signup":true})"
                                            << "Open an account" << true;
        // An acceptance without its member is no answer: aLostExchangeAsksWhoIsHere.
    }
    void theExchangeAnswer()
    {
        QFETCH(QString, reply);
        QFETCH(QString, error);
        QFETCH(bool, sheet);
        SignInScreen *screen = openScreen();
        // A reply ending in "true}", the signup row, gets 200; the refused row ends otherwise and
        // gets 401.
        _f.reply("POST", "auth/google_code", reply, reply.contains("true}") ? 200 : 401);
        button(screen, "googleButton")->click();
        const quint16 port =
            quint16(QUrlQuery(QUrl(_f.platform->urls.opened.last().mid(9))).queryItemValue(QStringLiteral("port")).toUInt());
        QCOMPARE(exchange(port, get("/velmora?code=" + kCode, port)).status, 302);
        QTRY_COMPARE(errorText(screen), error);
        QVERIFY(!_f.state->user);
        // Only the signup row opens the open-account sheet.
        QCOMPARE(bool(_f.window()->findChild<Sheet *>()), sheet);
        QVERIFY(button(screen, "googleButton")->isEnabled());
        QVERIFY(button(screen, "signIn")->isEnabled());
    }

    // The exchange without an answer of the service's own (no connection, a
    // gateway's page, an acceptance without its member): the service may
    // have signed her in with the code, so the app asks what this device is
    // before it says anything. Signed in goes on; nobody leaves the
    // credentials step with the keyboard in it, and nothing sent again.
    void aLostExchangeAsksWhoIsHere_data()
    {
        QTest::addColumn<QString>("lost"); // "drop", "page" or "no user"
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("no answer, signed in") << "drop" << true;
        QTest::newRow("no answer, nobody") << "drop" << false;
        QTest::newRow("a gateway's page, signed in") << "page" << true;
        QTest::newRow("a gateway's page, nobody") << "page" << false;
        QTest::newRow("accepted without a user, signed in") << "no user" << true;
    }
    void aLostExchangeAsksWhoIsHere()
    {
        QFETCH(QString, lost);
        QFETCH(bool, signedIn);
        SignInScreen *screen = openScreen();
        // A 504 HTML page, which is not the service's own answer.
        local::Reply page = local::Reply::json("<html><body>504 Gateway Time-out</body></html>", 504);
        page.contentType = "text/html";
        // Picks the lost answer this row uses: the gateway page, an acceptance with no user, or a
        // dropped connection.
        const local::Reply noAnswer = lost == QLatin1String("page")      ? page
                                      : lost == QLatin1String("no user") ? local::Reply::json(R"({"success":true})")
                                                                         : local::Reply::drop();
        _f.reply("POST", "auth/google_code", noAnswer);
        local::Reply me = local::Reply::json(signedIn ? R"({"success":true,"user":{"first_name":"Neema"}})"
                                                      : R"({"success":true})");
        // The who-is-here request is held so the checking state can be inspected.
        me.held = true;
        _f.reply("GET", "app/me", me);
        button(screen, "googleButton")->click();
        const quint16 port =
            quint16(QUrlQuery(QUrl(_f.platform->urls.opened.last().mid(9))).queryItemValue(QStringLiteral("port")).toUInt());
        QCOMPARE(exchange(port, get("/velmora?code=" + kCode, port)).status, 302);
        QTRY_COMPARE(int(_f.sent("GET", "app/me").size()), 1);
        // While checking, the screen shows sign_in_checking and keeps both sign-in buttons
        // disabled.
        QTRY_COMPARE(errorText(screen), velmora::tr(QStringLiteral("en"), QStringLiteral("sign_in_checking")));
        QVERIFY(!button(screen, "googleButton")->isEnabled());
        QVERIFY(!button(screen, "signIn")->isEnabled());
        _f.release();
        if (signedIn) {
            QTRY_VERIFY(_f.state->user.has_value());
            QCOMPARE(_f.state->userText(QStringLiteral("first_name")), QStringLiteral("Neema"));
        } else {
            // Nobody signed in: the answer-lost text shows, the buttons come back and the
            // identifier field gets the keyboard.
            QTRY_COMPARE(errorText(screen), velmora::tr(QStringLiteral("en"), QStringLiteral("sign_in_answer_lost")));
            QVERIFY(!_f.state->user);
            QTRY_VERIFY(button(screen, "googleButton")->isEnabled());
            QVERIFY(button(screen, "signIn")->isEnabled());
            QTRY_COMPARE(screen->window()->focusWidget(), screen->findChild<QLineEdit *>(QStringLiteral("identifier")));
        }
        _f.settle();
        // After settling there is still one exchange and one who-is-here request, so neither was
        // sent again.
        QCOMPARE(int(_f.sent("POST", "auth/google_code").size()), 1);
        QCOMPARE(int(_f.sent("GET", "app/me").size()), 1);
    }

    // Closing the screen while the browser is out cancels the attempt.
    void closingTheScreenClosesTheListener()
    {
        // A QPointer, so the screen's destruction can be checked.
        QPointer<SignInScreen> screen = openScreen();
        button(screen, "googleButton")->click();
        const quint16 port =
            quint16(QUrlQuery(QUrl(_f.platform->urls.opened.last().mid(9))).queryItemValue(QStringLiteral("port")).toUInt());
        _f.closeTop();
        QVERIFY(screen.isNull());
        QTest::qWait(20);
        QTcpSocket late;
        late.connectToHost(QHostAddress::LocalHost, port);
        QTRY_COMPARE(late.state(), QAbstractSocket::UnconnectedState);
        // Refused: closing the screen closed the listener.
        QCOMPARE(late.error(), QAbstractSocket::ConnectionRefusedError);
        // The window is not brought forward when the screen closes.
        QVERIFY(_f.platform->journal.with("window.").isEmpty());
    }
};

QTEST_MAIN(TestDeskGoogle)
#include "tst_desk_google.moc"
