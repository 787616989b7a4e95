/*
 * Tests VelmoraApi against local peers and checks how each answer or connection failure becomes an
 * ApiResult: its success flag, a message in the member's language, the sign-in and new-token
 * flags, and whether the call was retried. One LocalService is started once for the whole class
 * and reset before each test. Each test scripts the replies it wants for a method and path, makes
 * the calls, then counts the requests the service recorded. Tests that need HTTPS, a peer that
 * never answers, or raw header lines create their own LocalService, HangingPeer or RawPeer. Calls
 * are finished with await, or collected through QCoro::connect callbacks that QTRY macros poll
 * while the event loop runs.
 */
#include "core/velmora_api.h"
#include "local_service.h"
#include "support/await.h"
#include "support/hanging_peer.h"
#include "support/raw_peer.h"
#include "support/write_pass.h"

#include <QFile>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

using namespace velmora;
using velmora::test::HangingPeer;
using velmora::local::LocalService;
using velmora::local::Reply;
using velmora::test::await;

// QTest columns need a registered metatype, so this lets a whole scripted sequence of replies be
// one row value.
Q_DECLARE_METATYPE(std::vector<Reply>)

namespace {

// How a connection fails a request before the first byte of its answer.
enum class Fault {
    Unanswered,  // the service reads the whole request, then closes
    OnAccept,    // the service closes the connection before reading it
    ReusedClosed // a kept-alive connection that the service closes as it is used again
};

// The client is built from the service's own base URL, so every test reaches the port that service
// actually bound.
QUrl urlOf(const LocalService &service)
{
    return QUrl(QString::fromStdString(service.baseUrl()));
}

// Counts signedOut calls so handleApiErrorSignsOut can check the handler runs for a sign-in error
// and not for any other error.
struct RecordingHandler : SignedOutHandler {
    int calls = 0;
    void signedOut() override { ++calls; }
};

} // namespace

// Registered so a Fault can be a data column in postsAndUploadsLeaveOnce_data.
Q_DECLARE_METATYPE(Fault)

class TestApi : public QObject {
    Q_OBJECT

private slots:
    // The shared service is started once for all tests, and every test function depends on it.
    void initTestCase() { QVERIFY(_service.start()); }
    // Runs before each test function: scripts, recorded requests and the close-on-accept count are
    // cleared, so request counts only see the current test and an OnAccept row cannot close a
    // later test's connection.
    void init()
    {
        _service.clearScripts();
        _service.clearRequests();
        _service.closeOnAccept(0);
    }

    // Columns: the HTTP method, the replies given in order, then the expected outcome: whether ok,
    // the error message, the sign-in and new-token flags, whether the error keeps the answer's
    // data, and how many requests reached the service.
    void replies_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<std::vector<Reply>>("replies");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("signIn");
        QTest::addColumn<bool>("newToken");
        QTest::addColumn<bool>("dataKept");
        QTest::addColumn<int>("attempts");

        const QString unreadable = "The server gave an answer that could not be read.";
        const QString offline = "No connection. Check your internet.";
        // The content type says JSON but the bytes are not valid UTF-8, so the answer must count
        // as unreadable.
        Reply nonUtf8 = Reply::json("{\"success\":false,\"message\":\"\xff\xfe\"}", 400);
        // A gateway page in HTML with status 502. It is not the service's JSON, so it stands for a
        // foreign answer.
        Reply html = Reply::json("<html><body>502 Bad Gateway</body></html>", 502);
        html.contentType = "text/html";

        QTest::newRow("accepted") << "GET" << std::vector{Reply::json(R"({"success":true,"n":1})")} << true
                                  << "" << false << false << true << 1;
        // The body decides the outcome, not the status: success true with status 500 is still a
        // success.
        QTest::newRow("accepted with status 500")
            << "GET" << std::vector{Reply::json(R"({"success":true})", 500)} << true << "" << false << false
            << true << 1;
        // The message is trimmed: "  Amount too low \n" comes back as "Amount too low".
        QTest::newRow("refusal with status 200")
            << "POST" << std::vector{Reply::json(R"({"success":false,"message":"  Amount too low \n"})")}
            << false << "Amount too low" << false << false << true << 1;
        // A message of only spaces counts as none, so the text falls back to "Error " plus the
        // status: 422 gives "Error 422".
        QTest::newRow("blank message gives the status")
            << "POST" << std::vector{Reply::json(R"({"success":false,"message":"   "})", 422)} << false
            << "Error 422" << false << false << true << 1;
        // Only the JSON boolean true counts as success. The number 1 is read as a refusal with no
        // message, so the status gives "Error 500".
        QTest::newRow("success must be exactly true")
            << "GET" << std::vector{Reply::json(R"({"success":1})", 500)} << false << "Error 500" << false
            << false << true << 1;
        // As with success, sign_in must be the boolean true. The number 1 leaves signIn false.
        QTest::newRow("sign_in 1 is not true")
            << "GET" << std::vector{Reply::json(R"({"success":false,"message":"x","sign_in":1})", 401)}
            << false << "x" << false << false << true << 1;
        QTest::newRow("flags true")
            << "GET"
            << std::vector{Reply::json(R"({"success":false,"message":"x","sign_in":true,"new_token":true})", 401)}
            << false << "x" << true << true << true << 1;
        // For foreign answers dataKept is false. Only a JSON refusal keeps its data.
        QTest::newRow("proxy html page") << "GET" << std::vector{html} << false << unreadable << false << false
                                         << false << 1;
        QTest::newRow("gateway page to a post") << "POST" << std::vector{html} << false << unreadable << false
                                                << false << false << 1;
        QTest::newRow("empty body") << "GET" << std::vector{Reply::json("", 200)} << false << unreadable
                                    << false << false << false << 1;
        QTest::newRow("not utf-8") << "GET" << std::vector{nonUtf8} << false << unreadable << false << false
                                   << false << 1;
        QTest::newRow("cut off inside a character")
            << "GET" << std::vector{Reply::json("{\"success\":true}\xe2\x82")} << false << unreadable << false
            << false << false << 1;
        QTest::newRow("array, not an object")
            << "GET" << std::vector{Reply::json("[1,2]")} << false << unreadable << false << false << false << 1;
        // A GET may be sent again after a connection drop. Attempts of 2 and the "second" flag
        // show the answer came from the retry.
        QTest::newRow("get retried once after a drop")
            << "GET" << std::vector{Reply::drop(), Reply::json(R"({"success":true,"second":true})")} << true
            << "" << false << false << true << 2;
        // Both attempts fail at the connection. After the one retry the caller gets the offline
        // message, marked transport, with no data.
        QTest::newRow("get dropped twice")
            << "GET" << std::vector{Reply::drop()} << false << offline << false << false << false << 2;
        // A JSON refusal is an answer, not a transport failure, so a GET refused with 500 goes out
        // only once.
        QTest::newRow("refusal never retried")
            << "GET" << std::vector{Reply::json(R"({"success":false,"message":"no"})", 500)} << false << "no"
            << false << false << true << 1;
        // Here the service read the whole request and then closed without answering. A GET is
        // still retried once, and the second reply succeeds.
        QTest::newRow("get answered after a connection closed unanswered")
            << "GET" << std::vector{Reply::unanswered(), Reply::json(R"({"success":true,"second":true})")} << true
            << "" << false << false << true << 2;
    }
    // Each row's replies are scripted under /api/app/thing, and the client is asked only for
    // "thing", so the client supplies the api/app/ prefix.
    void replies()
    {
        QFETCH(QString, method);
        QFETCH(std::vector<Reply>, replies);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(bool, signIn);
        QFETCH(bool, newToken);
        QFETCH(bool, dataKept);
        QFETCH(int, attempts);
        // The same text as the unreadable message in replies_data. It is used to tell foreign
        // answers apart from refusals.
        const QString unreadable = "The server gave an answer that could not be read.";

        _service.script(method.toStdString(), "/api/app/thing", replies);
        VelmoraApi api(urlOf(_service));
        api.lang = "en";
        // Every method but GET goes through post with no fields, so the POST rows also test the
        // write path.
        const ApiResult result = await(method == "GET" ? api.get("thing") : api.post(test::TestPass(), "thing"));

        QCOMPARE(result.ok(), ok);
        // The number of requests the service recorded must equal attempts, so a retry that should
        // not happen, or one that is missing, fails here.
        QCOMPARE(int(_service.requests().size()), attempts);
        if (ok) {
            QVERIFY(result->value("success").toBool());
            // With two attempts, the "second" key proves the result came from the second scripted
            // reply, not the first.
            if (attempts == 2)
                QVERIFY(result->value("second").toBool());
            return;
        }
        QCOMPARE(result.error().message, message);
        QCOMPARE(result.error().signIn, signIn);
        QCOMPARE(result.error().newToken, newToken);
        // Compares whether the error kept any data, which only a readable JSON refusal should do.
        QCOMPARE(!result.error().data.isEmpty(), dataKept);
        // Only the offline message is a transport failure, so transport must be set exactly when
        // that text is expected.
        QCOMPARE(result.error().transport, message == QStringLiteral("No connection. Check your internet."));
        // Only what is not the service's JSON is foreign; a refusal is its answer.
        QCOMPARE(result.error().foreign, message == unreadable);
    }

    // A gateway in front of the service that turns a write away for its size
    // (413, 414, 431) with a page of its own: the write never reached the
    // service, so it is a refusal, said in words for what it carried. Any
    // other page, and a load's, stays no answer; the service's own JSON
    // refusal keeps its message.
    void aGatewayTurnsAWriteAwayForItsSize_data()
    {
        // "UPLOAD" is not an HTTP method. It picks the upload call, which still goes to the
        // service as a POST.
        QTest::addColumn<QString>("method");
        // The name of the file written for the call. Its extension decides whether the size
        // message says picture or file.
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("status");
        // Whether the 413 is the service's own JSON refusal rather than a gateway's HTML page.
        QTest::addColumn<bool>("json");
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("message");

        const QString unreadable = "The server gave an answer that could not be read.";
        // "shop.JPG" has an upper-case extension and is still expected to be called a picture.
        QTest::newRow("a picture upload, 413") << "UPLOAD" << "shop.JPG" << 413 << false << "en"
                                               << "Too large for Velmora: choose a smaller picture.";
        QTest::newRow("a picture upload, Swahili") << "UPLOAD" << "shop.png" << 413 << false << "sw"
                                                   << "Ni kubwa mno kwa Velmora: chagua picha ndogo zaidi.";
        QTest::newRow("a document upload, 413") << "UPLOAD" << "licence.pdf" << 413 << false << "en"
                                                << "Too large for Velmora: choose a smaller file.";
        // A plain post turned away for its size is told to shorten what was typed. 414 and 431
        // give the same words as 413.
        QTest::newRow("a post, 413") << "POST" << "" << 413 << false << "en"
                                     << "Too large for Velmora: shorten what you typed and try again.";
        QTest::newRow("a post, 414") << "POST" << "" << 414 << false << "en"
                                     << "Too large for Velmora: shorten what you typed and try again.";
        QTest::newRow("a post, 431") << "POST" << "" << 431 << false << "en"
                                     << "Too large for Velmora: shorten what you typed and try again.";
        QTest::newRow("a post, a gateway's 502") << "POST" << "" << 502 << false << "en" << unreadable;
        // A GET turned away with 413 gets no size message. Only writes are read as refusals, so a
        // load stays unreadable.
        QTest::newRow("a load, 413") << "GET" << "" << 413 << false << "en" << unreadable;
        // When the 413 carries the service's own JSON, its message is kept, not replaced by the
        // gateway wording.
        QTest::newRow("the service's own 413") << "POST" << "" << 413 << true << "en" << "Picture over 5 MB";
    }
    void aGatewayTurnsAWriteAwayForItsSize()
    {
        QFETCH(QString, method);
        QFETCH(QString, file);
        QFETCH(int, status);
        QFETCH(bool, json);
        QFETCH(QString, lang);
        QFETCH(QString, message);

        // Builds either the service's JSON refusal or an HTML page with the row's status. The page
        // is marked text/html so it is not taken for the service's answer.
        Reply page = json ? Reply::json(R"({"success":false,"message":"Picture over 5 MB"})", status)
                          : Reply::json("<html><head><title>Request Entity Too Large</title></head><body>nginx</body></html>",
                                        status);
        if (!json)
            page.contentType = "text/html";
        // Uploads and posts both reach the service as POST, so only GET rows are scripted under
        // GET.
        _service.script(method == "GET" ? "GET" : "POST", "/api/app/thing", {page});
        VelmoraApi api(urlOf(_service));
        api.lang = lang;
        QTemporaryDir dir;
        // Every row writes a small file so the setup is the same each time. Rows with no file name
        // use "x", and only upload rows send it.
        QFile sent(dir.filePath(file.isEmpty() ? QStringLiteral("x") : file));
        QVERIFY(sent.open(QIODevice::WriteOnly));
        sent.write("data");
        sent.close();
        // Sends the row's call: a GET with no body, an upload with one field and the file, or a
        // post with one field.
        const ApiResult result =
            await(method == "GET"      ? api.get("thing")
                  : method == "UPLOAD" ? api.upload(test::TestPass(), "thing", {{"kind", "id"}}, {{"files", {sent.fileName()}}})
                                       : api.post(test::TestPass(), "thing", {{"name", "Duka"}}));
        // Every row is a failure. The row decides only the message and whether the outcome stays
        // unknown.
        QVERIFY(!result.ok());
        QCOMPARE(result.error().message, message);
        // A refusal: the member sends it again smaller; only another page leaves the outcome unknown.
        QCOMPARE(result.error().noAnswer(), message == QStringLiteral("The server gave an answer that could not be read."));
    }

    // Every post and upload the app sends, under each way a connection can
    // close before the answer begins: Qt's HTTP layer would send it again by
    // itself (and a second withdrawal would be made); it leaves once, and the
    // caller gets the no-connection failure.
    void postsAndUploadsLeaveOnce_data()
    {
        // Columns: the path under /api/app/, whether the call is an upload, the fault to inject,
        // and whether a separate HTTPS service is used.
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("upload");
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<bool>("https");

        // The write paths the app posts to. Each one is tested under every fault.
        const QStringList posts = {
            "withdraw/request", "withdraw/instant", "refunds/request", "request/create", "request/prompt",
            "request/cancel", "payout/account", "payout/schedule", "invoices/create", "invoices/send",
            "invoices/record", "invoices/cancel", "recurring/create", "recurring/action", "parts/create",
            "parts/action", "michango/create", "michango/action", "links/create", "links/delete", "shop/order",
            "shop/product_delete", "shop/settings", "events/sales", "events/checkin", "team/action",
            "customers/status", "loyalty/redeem", "statements/verify", "statements/revoke", "qr/save",
            "paysettings/save", "support/action", "complaints/reply", "settings/password", "notifications/read",
            "home/dismiss", "ask", "auth/login", "auth/verify_2fa", "auth/resend_2fa", "auth/google_code",
            "app/logout"};
        // The write paths that send files as multipart uploads.
        const QStringList uploads = {"documents/upload", "shop/product"};
        // Each fault has a name that is added to the row names. Every fault also gets one HTTPS
        // post row and one HTTPS upload row.
        const std::vector<std::pair<Fault, const char *>> faults = {
            {Fault::Unanswered, "closed after the request"},
            {Fault::OnAccept, "closed on accept"},
            {Fault::ReusedClosed, "kept-alive connection closed"}};
        for (const auto &[fault, name] : faults) {
            for (const QString &path : posts)
                QTest::addRow("%s, %s", qPrintable(path), name) << path << false << fault << false;
            for (const QString &path : uploads)
                QTest::addRow("%s (upload), %s", qPrintable(path), name) << path << true << fault << false;
            QTest::addRow("withdraw/request over https, %s", name) << "withdraw/request" << false << fault << true;
            QTest::addRow("documents/upload over https, %s", name) << "documents/upload" << true << fault << true;
        }
    }
    void postsAndUploadsLeaveOnce()
    {
        QFETCH(QString, path);
        QFETCH(bool, upload);
        QFETCH(Fault, fault);
        QFETCH(bool, https);

        // Keeps the HTTPS service alive for the whole test. service then points at whichever
        // service the row uses.
        std::unique_ptr<LocalService> secure;
        LocalService *service = &_service;
        // The HTTPS service's certificate is added as a trusted CA in Qt's process-wide default
        // SSL configuration, so the saved copy must be put back afterwards.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        if (https) {
            secure = std::make_unique<LocalService>(LocalService::Scheme::Https);
            QVERIFY(secure->start());
            QSslConfiguration trusting = before;
            trusting.addCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(secure->certificatePem())));
            QSslConfiguration::setDefaultConfiguration(trusting);
            service = secure.get();
        }
        // Restores the default SSL configuration on every exit, including the early return when a
        // QVERIFY fails. Otherwise later tests would keep trusting this certificate.
        const auto restore = qScopeGuard([&before] { QSslConfiguration::setDefaultConfiguration(before); });

        // A second attempt would be answered: sent again, the call would succeed.
        const std::string target = "/api/app/" + path.toStdString();
        // Any second attempt would get this success, so a result that is ok would reveal a resend.
        const Reply answer = Reply::json(R"({"success":true})");
        // Only ReusedClosed rows call hello, to leave a kept-alive connection open for the post to
        // reuse.
        service->script("GET", "/api/app/app/hello", answer);
        // Unanswered rows close after the first request and then answer. ReusedClosed rows answer
        // only when the connection is not a reused one. OnAccept rows only need the answer,
        // because the close happens at accept.
        if (fault == Fault::Unanswered)
            service->script("POST", target, std::vector{Reply::unanswered(), answer});
        else if (fault == Fault::ReusedClosed)
            service->script("POST", target, Reply::unansweredWhenReused(answer));
        else
            service->script("POST", target, answer);

        VelmoraApi api(QUrl(QString::fromStdString(service->baseUrl())));
        api.lang = "en";
        // The GET must finish first so the POST goes out on the same kept-alive connection.
        if (fault == Fault::ReusedClosed)
            QVERIFY(await(api.get("app/hello")).ok()); // leaves its connection open for the post
        // Armed only now, so the hello call above is never affected.
        if (fault == Fault::OnAccept)
            service->closeOnAccept(1);

        QTemporaryDir dir;
        QFile picture(dir.filePath(QStringLiteral("picture.jpg")));
        QVERIFY(picture.open(QIODevice::WriteOnly));
        // 300 * 1024 = 307200 bytes. The body is written in many pieces while being sent. Every
        // row writes it, but only upload rows send it.
        picture.write(QByteArray(300 * 1024, 'p')); // read in many pieces as it is sent
        picture.close();
        const ApiResult result = await(upload ? api.upload(test::TestPass(), path, {{"kind", "id"}}, {{"files", {picture.fileName()}}})
                                              : api.post(test::TestPass(), path, {{"amount", 5000}, {"password", "neema2024"}}));

        // When the connection closed before Qt wrote any of the request, Qt may send it again on a
        // new connection. The call then succeeds, but the service must still have received the
        // POST only once.
        if (fault == Fault::OnAccept && result.ok()) {
            // Closed before a byte was read: where Qt had not yet written any
            // of the request, it sends it on a second connection, once.
            QCOMPARE(int(service->requests("POST", target).size()), 1);
            return;
        }
        QVERIFY(!result.ok());
        QCOMPARE(result.error().message, QStringLiteral("No connection. Check your internet."));
        QVERIFY(result.error().transport);
        // No request was read on the closed connection. Any extra connection Qt opens carries
        // nothing either, so the service recorded no requests at all.
        if (fault == Fault::OnAccept) {
            // Qt may open a second connection before it finds that the body
            // cannot be sent again; it carries no request.
            QVERIFY(service->requests().empty());
        } else {
            // The write reached the service exactly once, over a single accepted connection. For
            // ReusedClosed rows that connection is the one the hello call opened.
            QCOMPARE(int(service->requests("POST", target).size()), 1);
            QCOMPARE(service->accepted(), 1);
        }
    }

    // lang is never set, so the client's default gives messages in Swahili. The unreadable case
    // and the offline case each have their own wording.
    void messagesInSwahili()
    {
        // "oops" is not JSON, so it reads as unreadable. The drop on "b" gives the offline
        // message.
        _service.script("GET", "/api/app/a", Reply::json("oops"));
        _service.script("GET", "/api/app/b", Reply::drop());
        VelmoraApi api(urlOf(_service));
        QCOMPARE(await(api.get("a")).error().message, QStringLiteral("Seva imejibu kitu kisichosomeka."));
        QCOMPARE(await(api.get("b")).error().message, QStringLiteral("Hakuna mtandao. Angalia intaneti yako."));
    }

    // The deadline covers the whole exchange, including waiting for the answer. A reply delayed
    // 3000 ms misses a 400 ms deadline even though the connection is fine.
    void deadlineCoversTheWholeAnswer()
    {
        Reply slow = Reply::json(R"({"success":true,"first":true})");
        slow.delay = std::chrono::milliseconds(3000);
        // The GET times out on the slow first reply, is sent again, and gets the fast second
        // reply, which carries "second".
        _service.script("GET", "/api/app/slow", std::vector{slow, Reply::json(R"({"success":true,"second":true})")});
        _service.script("POST", "/api/app/slow", slow);
        VelmoraApi api(urlOf(_service));
        api.lang = "en";
        api.timeout = std::chrono::milliseconds(400);

        const ApiResult got = await(api.get("slow"));
        QVERIFY(got.ok());
        QVERIFY(got->value("second").toBool());

        // The POST misses the same deadline but is never sent again: one request is recorded and
        // the caller gets the offline message.
        const ApiResult posted = await(api.post(test::TestPass(), "slow"));
        QCOMPARE(posted.error().message, QStringLiteral("No connection. Check your internet."));
        QCOMPARE(int(_service.requests("POST", "/api/app/slow").size()), 1);
    }

    // HangingPeer never answers. A GET with a 500 ms deadline is tried twice, each time on a new
    // connection, and then fails.
    void getPastItsDeadlineIsSentTwice()
    {
        HangingPeer peer;
        VelmoraApi api(peer.baseUrl());
        api.lang = "en";
        api.timeout = std::chrono::milliseconds(500);

        const ApiResult result = await(api.get("wait"));
        QCOMPARE(result.error().message, QStringLiteral("No connection. Check your internet."));
        QCOMPARE(peer.targets, QStringList({"/api/app/wait", "/api/app/wait"}));
        QCOMPARE(peer.accepted, 2);
        // After the call fails, the client must close both connections, so the peer eventually
        // holds none.
        QTRY_COMPARE(peer.held, 0);
    }

    // More requests hang past their deadline than Qt keeps connections per
    // host; once the service answers again, the next request gets through on
    // its first attempt.
    void hungRequestsGiveUpTheirConnections()
    {
        // Nine calls are more than Qt's six connections per host, so some of them wait for a
        // connection while others hang.
        HangingPeer peer;
        VelmoraApi api(peer.baseUrl());
        api.lang = "en";
        api.timeout = std::chrono::milliseconds(300);
        constexpr int crowd = 9;
        // Each slot stays empty until its call's callback fires. The loop below waits for all
        // nine.
        std::vector<std::optional<ApiResult>> results(crowd);
        for (int i = 0; i < crowd; ++i)
            QCoro::connect(api.get(QStringLiteral("wait/%1").arg(i)), this,
                           [&results, i](const ApiResult &result) { results[i] = result; });
        // The 20 s limit covers each call waiting out its 300 ms deadline and its retry, in turns,
        // across the connections.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(results.begin(), results.end(), [](const auto &r) { return r.has_value(); }),
                                 20000);
        for (const auto &result : results)
            QCOMPARE(result->error().message, QStringLiteral("No connection. Check your internet."));
        // At least six connections were accepted, so the calls really used the full set of
        // connections.
        QVERIFY(peer.accepted >= 6);
        // Connections Qt opened for requests aborted before they were sent
        // may stay, idle, until their keep-alive ends; none holds a request.
        QTRY_COMPARE(peer.held, 0);

        // Once the peer answers again and the deadline is generous, "again" must succeed on its
        // first try, so it appears exactly once in the targets.
        peer.hanging = false;
        api.timeout = std::chrono::milliseconds(10000);
        const ApiResult recovered = await(api.get("again"));
        QVERIFY(recovered.ok());
        QCOMPARE(peer.targets.count("/api/app/again"), 1);
    }

    void closeEndsWaitingCallsWithoutASecondAttempt()
    {
        // This reply never comes, so the GET stays in flight until the client ends it.
        _service.script("GET", "/api/app/never", Reply::hang());
        auto api = std::make_unique<VelmoraApi>(urlOf(_service));
        api->lang = "en";
        std::optional<ApiResult> got;
        QCoro::connect(api->get("never"), this, [&got](const ApiResult &result) { got = result; });
        // Waits until the request has reached the service, so close interrupts a call that is
        // really in flight.
        QTRY_COMPARE(int(_service.requests("GET", "/api/app/never").size()), 1);

        // close ends the waiting call right away: got already holds the offline failure, without
        // any event-loop turn.
        api->close();
        QVERIFY(got.has_value());
        QCOMPARE(got->error().message, QStringLiteral("No connection. Check your internet."));
        // A call made after close fails. After 200 ms the count is still 1, so neither the closed
        // call nor the new one sent a request.
        QVERIFY(!await(api->get("never")).ok());
        QTest::qWait(200);
        QCOMPARE(int(_service.requests("GET", "/api/app/never").size()), 1);

        // Destroying the client ends its waiting calls the same way.
        got.reset();
        auto other = std::make_unique<VelmoraApi>(urlOf(_service));
        QCoro::connect(other->get("never"), this, [&got](const ApiResult &result) { got = result; });
        // The count reaches 2 because the first client's request is still recorded. Destroying the
        // client then completes its callback with a failure.
        QTRY_COMPARE(int(_service.requests("GET", "/api/app/never").size()), 2);
        other.reset();
        QVERIFY(got.has_value());
        QVERIFY(!got->ok());
    }

    void headersFollowTheToken()
    {
        // RawPeer records each request's raw header lines and body, so the exact headers and their
        // order can be checked.
        test::RawPeer peer;
        VelmoraApi api(QUrl(QString::fromLatin1(peer.baseUrl())));
        // The first call goes out before token and lang are set, so it shows the default headers.
        QVERIFY(await(api.get("app/hello")).ok());
        api.token = "tok-123";
        api.lang = "en";
        QVERIFY(await(api.post(test::TestPass(), "x")).ok());
        QCOMPARE(peer.heads.size(), 2);

        // Keeps only the headers this client sets, in the order they arrived. The comparisons
        // below therefore check order as well as content.
        auto ours = [](const QList<QByteArray> &head) {
            QList<QByteArray> names;
            for (const QByteArray &line : head) {
                const QByteArray name = line.left(line.indexOf(':'));
                if (name.startsWith("X-Velmora") || name == "Accept" || name == "Content-Type")
                    names << line;
            }
            return names;
        };
        // The defaults: language sw, the device header, and no token. A GET with no body has no
        // Content-Type.
        QCOMPARE(ours(peer.heads[0]), (QList<QByteArray>{"Accept: application/json", "X-Velmora-Lang: sw",
                                                          "X-Velmora-Device: Windows app"}));
        QCOMPARE(ours(peer.heads[1]),
                 (QList<QByteArray>{"Accept: application/json", "X-Velmora-Lang: en",
                                    "X-Velmora-Device: Windows app", "X-Velmora-Token: tok-123",
                                    "Content-Type: application/json"}));
        // A post with no fields still sends an empty JSON object as its body.
        QCOMPARE(peer.bodies[1], QByteArray("{}"));
    }

    void postBodyKeepsFieldOrder()
    {
        _service.script("POST", "/api/app/pay", Reply::json(R"({"success":true})"));
        VelmoraApi api(urlOf(_service));
        // The fields are given out of alphabetical order on purpose. The body must keep them in
        // the order given and escape the inner quotes.
        QVERIFY(await(api.post(test::TestPass(), "pay", {{"zeta", 1}, {"amount", "2500"}, {"note", "Asante \"sana\""},
                                       {"send", true}}))
                    .ok());
        QCOMPARE(_service.requests().at(0).body,
                 std::string("{\"zeta\":1,\"amount\":\"2500\",\"note\":\"Asante \\\"sana\\\"\",\"send\":true}"));
    }

    void uploadSendsFieldsThenFiles()
    {
        QTemporaryDir dir;
        // Writes a file and returns its path. The QFile is closed when it goes out of scope,
        // before the upload reads it.
        auto write = [&](const QString &name, const QByteArray &bytes) {
            QFile f(dir.filePath(name));
            f.open(QIODevice::WriteOnly);
            f.write(bytes);
            return f.fileName();
        };
        const QString a = write("front.jpg", "AAA");
        const QString b = write("back.jpg", "BBB");
        const QString c = write("permit.pdf", "%PDF");
        _service.script("POST", "/api/app/documents/upload", Reply::json(R"({"success":true})"));
        VelmoraApi api(urlOf(_service));
        QVERIFY(await(api.upload(test::TestPass(), "documents/upload", {{"kind", "id"}, {"number", "123"}},
                                 {{"files", {a, b}}, {"permit", {c}}}))
                    .ok());

        const auto request = _service.requests().at(0);
        QVERIFY(request.header("Content-Type").value_or("").starts_with("multipart/form-data"));
        QVERIFY(request.header("X-Velmora-Device").has_value());
        // Two text fields plus three files make five parts. The fields come first, then the files
        // in the order listed under each name.
        QCOMPARE(int(request.parts.size()), 5);
        const std::vector<std::array<std::string, 4>> expected = {
            {"kind", "", "", "id"},
            {"number", "", "", "123"},
            {"files", "front.jpg", "application/octet-stream", "AAA"},
            {"files", "back.jpg", "application/octet-stream", "BBB"},
            {"permit", "permit.pdf", "application/octet-stream", "%PDF"},
        };
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const auto &part = request.parts[i];
            QCOMPARE(part.name, expected[i][0]);
            QCOMPARE(part.filename, expected[i][1]);
            // Text fields have an empty expected content type, so the content type is checked only
            // for file parts.
            if (!expected[i][2].empty())
                QCOMPARE(part.contentType, expected[i][2]);
            QCOMPARE(part.content, expected[i][3]);
        }
    }

    // The service closing the connection while an upload is still being
    // sent, after part of its answer: Qt now and then ends such a reply
    // without an error. It is no connection, never "could not be read".
    void uploadsCutOffMidAnswer()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("front.jpg")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The file is 5000 bytes, enough that the service can close while the upload is still
        // being sent.
        file.write(QByteArray(5000, 'x'));
        file.close();
        // Every upload is dropped. Each of the 2000 tries must give the offline message and never
        // the unreadable one.
        _service.script("POST", "/api/app/documents/upload", Reply::drop());
        VelmoraApi api(urlOf(_service));
        api.lang = "en";
        // The race shows about once in a thousand exchanges.
        for (int i = 0; i < 2000; ++i) {
            const ApiResult result = await(api.upload(test::TestPass(), "documents/upload", {{"kind", "id"}}, {{"files", {file.fileName()}}}));
            QVERIFY(!result.ok());
            QCOMPARE(result.error().message, QStringLiteral("No connection. Check your internet."));
        }
    }

    // In the member's language, naming the file: not the system's own words.
    void uploadOfAMissingFileSendsNothing_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("message");
        // The message names the file by its name alone, x.jpg, without its directory.
        QTest::newRow("sw") << "sw" << "Faili x.jpg halikuweza kusomwa. Lichague tena.";
        QTest::newRow("en") << "en" << "The file x.jpg could not be read. Choose it again.";
    }
    void uploadOfAMissingFileSendsNothing()
    {
        QFETCH(QString, lang);
        VelmoraApi api(urlOf(_service));
        api.lang = lang;
        // The file does not exist, so the call fails before any request is made and the service
        // records nothing.
        const ApiResult result = await(api.upload(test::TestPass(), "documents/upload", {}, {{"files", {"/nonexistent/x.jpg"}}}));
        QVERIFY(!result.ok());
        QTEST(result.error().message, "message");
        QVERIFY(_service.requests().empty());
    }

    // A 302 that points to another host is not followed, so the token set below never reaches that
    // host.
    void redirectToAnotherHostIsNotFollowed()
    {
        LocalService other;
        QVERIFY(other.start());
        other.script("GET", "/api/app/me", Reply::json(R"({"success":true})"));
        Reply away = Reply::json("", 302);
        // baseUrl ends with a slash, so appending "api/app/me" gives the full path on the other
        // service.
        away.headers = {{"Location", other.baseUrl() + "api/app/me"}};
        _service.script("GET", "/api/app/me", away);

        VelmoraApi api(urlOf(_service));
        api.token = "secret";
        QVERIFY(!await(api.get("me")).ok());
        QVERIFY(other.requests().empty());
    }

    void httpsTrustsOnlyKnownCertificates()
    {
        // A local HTTPS service whose certificate is not trusted by default.
        LocalService secure(LocalService::Scheme::Https);
        QVERIFY(secure.start());
        secure.script("GET", "/api/app/app/hello", Reply::json(R"({"success":true})"));
        QUrl base(QString::fromStdString(secure.baseUrl()));
        QCOMPARE(base.scheme(), QStringLiteral("https"));

        {
            // Scoped so this client is gone before the trust changes. Its GET fails the
            // certificate check and comes back as no connection.
            VelmoraApi api(base);
            api.lang = "en";
            const ApiResult refused = await(api.get("app/hello"));
            QCOMPARE(refused.error().message, QStringLiteral("No connection. Check your internet."));
        }

        // The same certificate is added as a trusted CA, and the default is restored before the
        // check. A failure there therefore cannot leave the trust in place.
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(secure.certificatePem())));
        QSslConfiguration::setDefaultConfiguration(trusting);
        VelmoraApi api(base);
        const ApiResult accepted = await(api.get("app/hello"));
        QSslConfiguration::setDefaultConfiguration(before);
        QVERIFY(accepted.ok());
    }

    // Expected rules: https is accepted for any host, plain http only for loopback names, and the
    // base must end with a slash.
    void baseAddressRules_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://pay.example.tz/" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/" << true;
        QTest::newRow("http localhost") << "http://localhost/" << true;
        QTest::newRow("http ipv6 loopback") << "http://[::1]:9000/" << true;
        QTest::newRow("http elsewhere") << "http://pay.example.tz/" << false;
        QTest::newRow("http private range") << "http://192.168.1.5/" << false;
        QTest::newRow("no trailing slash") << "https://pay.example.tz" << false;
        QTest::newRow("other scheme") << "ftp://127.0.0.1/" << false;
    }
    void baseAddressRules()
    {
        QFETCH(QString, base);
        QFETCH(bool, accepted);
        QCOMPARE(VelmoraApi::acceptableBase(QUrl(base)), accepted);
    }

    // The client is built with a base that acceptableBase rejects. The call fails with the offline
    // message.
    void refusedBaseSendsNothing()
    {
        VelmoraApi api(QUrl("http://pay.example.tz/"));
        api.lang = "en";
        QCOMPARE(await(api.get("app/hello")).error().message, QStringLiteral("No connection. Check your internet."));
    }

    // With the first flag set, the handler runs once and nothing is returned. With only the second
    // flag set, the message comes back and the count stays 1. The handler is cleared afterwards so
    // the stack object is not left registered.
    void handleApiErrorSignsOut()
    {
        RecordingHandler handler;
        setSignedOutHandler(&handler);
        QCOMPARE(handleApiError(ApiException{"Session ended", true, false, {}}), std::nullopt);
        QCOMPARE(handler.calls, 1);
        QCOMPARE(handleApiError(ApiException{"Too low", false, true, {}}), std::optional<QString>("Too low"));
        QCOMPARE(handler.calls, 1);
        setSignedOutHandler(nullptr);
    }

private:
    // The shared service. It is started in initTestCase and reset in init before each test.
    LocalService _service;
};

// Runs the tests under a QCoreApplication. The local peers and network calls need its event loop,
// not a GUI.
QTEST_GUILESS_MAIN(TestApi)
#include "tst_api.moc"
