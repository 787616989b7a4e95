// The local service against a real client: what tests script is what the
// client gets, and what the client sent is what the service records.

#include "local_service.h"
#include "sample_business.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QSslConfiguration>
#include <QTimer>
#include <QtTest>

#include <array>
#include <memory>
#include <mutex>

using velmora::local::Fallback;
using velmora::local::HeaderList;
using velmora::local::LocalService;
using velmora::local::Reply;
using velmora::local::Request;

// Registers HeaderList with the meta-type system so that QTest::addColumn<HeaderList> and QFETCH
// can store it in data rows; the "extra" and "headers" columns below depend on it.
Q_DECLARE_METATYPE(HeaderList)

namespace {

// A plain snapshot of a finished QNetworkReply, so that the reply can be handed to deleteLater at
// once and the tests compare values instead of holding a live object.
struct Answer {
    // Stays NoError on success; finish sets TimeoutError itself when the reply had not finished
    // once the wait ended, which lets tests tell a hang from a dropped connection.
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    // Zero when the reply carries no HTTP status, since an invalid QVariant converts to 0; a
    // transport failure therefore shows status 0 rather than a code.
    int status = 0;
    QByteArray body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // Linear, case-insensitive search that returns the first matching pair, so "content-type"
    // finds "Content-Type"; an absent header gives an empty QByteArray, which compares equal to a
    // header sent with an empty value.
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return {};
    }
    // A body that is not valid JSON, or is JSON but not an object, gives an empty QJsonObject, so
    // checks such as contains("user") read false instead of failing on a parse error.
    QJsonObject json() const { return QJsonDocument::fromJson(body).object(); }
};

// Runs the event loop until the reply has finished.
Answer finish(QNetworkReply *reply)
{
    // A reply that has already finished would never emit finished again, so the loop is skipped;
    // entering it anyway would block for the whole timeout.
    if (!reply->isFinished()) {
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        // Caps the wait at 60 seconds; the timer's context is the loop, so a timer that has not
        // yet fired is dropped together with the loop when this block ends.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    Answer answer;
    // Still unfinished after the loop means the timer ended it, which is reported as TimeoutError;
    // several tests assert that a failure is not TimeoutError, proving the connection was closed
    // rather than left hanging.
    answer.error = reply->isFinished() ? reply->error() : QNetworkReply::TimeoutError;
    answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The body is read before deleteLater; on an error it holds whatever bytes had arrived by
    // then.
    answer.body = reply->readAll();
    answer.headers = reply->rawHeaderPairs();
    // From here on the caller must not touch the reply; it is deleted once control returns to the
    // event loop. Anything parented to it, such as the multipart form, goes with it.
    reply->deleteLater();
    return answer;
}

// Joins the base URL and the target after dropping the target's leading '/'. The tests themselves
// append "t/..." and "@handle" straight to baseUrl(), so the base ends in '/', e.g. base plus
// "/api/app/home" gives base + "api/app/home". fromEncoded keeps escapes such as "%20" and "%2B"
// as written.
QNetworkRequest requestTo(const LocalService &service, const QByteArray &target, const HeaderList &headers = {})
{
    QNetworkRequest request(QUrl::fromEncoded(QByteArray::fromStdString(service.baseUrl()) + target.mid(1)));
    // Manual redirects let a scripted 302 reach the test with its Location header; otherwise the
    // client would follow it to another port.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Headers are set raw in list order; because setRawHeader replaces an earlier value, a name
    // given twice keeps its last value.
    for (const auto &[name, value] : headers)
        request.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    return request;
}

// Starts the request without waiting and hands ownership of the reply to the caller, who must pass
// it to finish. The held, stopped and slow tests use this to act while the request is still in
// flight.
QNetworkReply *start(QNetworkAccessManager &nam, const LocalService &service, const QByteArray &method,
                     const QByteArray &target, const QByteArray &body = {}, const HeaderList &headers = {})
{
    QNetworkRequest request = requestTo(service, target, headers);
    // Only a non-empty body gets a JSON content type, so GET and DELETE rows send none; the tests
    // send "{}" to make a POST carry both a body and the header.
    if (!body.isEmpty())
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Every verb, GET included, goes through sendCustomRequest, so the method from a data row is
    // sent exactly as given.
    return nam.sendCustomRequest(request, method, body);
}

// Blocking round trip: start the request, then run the event loop until its reply is captured and
// released.
Answer send(QNetworkAccessManager &nam, const LocalService &service, const QByteArray &method, const QByteArray &target,
            const QByteArray &body = {}, const HeaderList &headers = {})
{
    return finish(start(nam, service, method, target, body, headers));
}

// Bridges the service's std::string API to QByteArray, so QCOMPARE sees matching types on both
// sides.
QByteArray bytes(const std::string &text)
{
    return QByteArray::fromStdString(text);
}

} // namespace

// Qt Test calls init before and cleanup after every test function and every data row, so each case
// gets a new service with no scripts, no fallback and no recorded requests, and a new network
// manager with no pooled connections.
class TestLocalService : public QObject {
    Q_OBJECT

private slots:
    // The service must start and listen on the IPv4 loopback with plain HTTP by default; tests
    // that need HTTPS or a different scheme build their own LocalService.
    void init()
    {
        _service = std::make_unique<LocalService>();
        QVERIFY(_service->start());
        QVERIFY(_service->baseUrl().starts_with("http://127.0.0.1:"));
        _nam = std::make_unique<QNetworkAccessManager>();
    }
    // The manager is reset first, so its kept-alive connections are gone before the service that
    // served them is destroyed.
    void cleanup()
    {
        _nam.reset();
        _service.reset();
    }

    // One row per request shape. The body goes out verbatim, and the status, answer and content
    // type are scripted, along with headers the service must add to its reply.
    void answersAsScriptedAndRecordsTheRequest_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<HeaderList>("extra");

        QTest::newRow("get with query") << QByteArray("GET") << QByteArray("/api/app/payments?status=completed&range=today")
                                        << QByteArray() << 200 << QByteArray(R"({"success":true,"items":[]})")
                                        << QByteArray("application/json") << HeaderList{};
        // The percent escapes must survive both the URL the client builds and the target the
        // service records, since the test compares the recorded target byte for byte with this
        // one.
        QTest::newRow("query kept encoded")
            << QByteArray("GET") << QByteArray("/api/app/customers?q=Mama%20Neema&phone=%2B255754")
            << QByteArray() << 200 << QByteArray(R"({"success":true})") << QByteArray("application/json")
            << HeaderList{};
        // The body contains escaped quotes and the extra header is scripted on the reply; both
        // must come back unchanged.
        QTest::newRow("post refused") << QByteArray("POST") << QByteArray("/api/app/withdraw")
                                      << QByteArray("{\"amount\":\"2500\",\"note\":\"Asante \\\"sana\\\"\"}") << 422
                                      << QByteArray(R"({"success":false,"message":"Too low"})")
                                      << QByteArray("application/json") << HeaderList{{"X-Extra", "one"}};
        QTest::newRow("put") << QByteArray("PUT") << QByteArray("/api/app/products/7") << QByteArray(R"({"n":1})")
                             << 201 << QByteArray(R"({"success":true})") << QByteArray("application/json")
                             << HeaderList{};
        QTest::newRow("delete") << QByteArray("DELETE") << QByteArray("/api/app/products/7") << QByteArray() << 200
                                << QByteArray(R"({"success":true})") << QByteArray("application/json") << HeaderList{};
        // Port 1 in the Location is never contacted, because the manual redirect policy stops at
        // the 302; the row checks that the status and Location pass through with an empty body.
        QTest::newRow("redirect") << QByteArray("GET") << QByteArray("/api/app/app/me") << QByteArray() << 302
                                  << QByteArray() << QByteArray("application/json")
                                  << HeaderList{{"Location", "http://127.0.0.1:1/elsewhere"}};
        // Reply::json is built here with an HTML body and then given a text/html content type,
        // showing that the override wins over the helper's default.
        QTest::newRow("html error page") << QByteArray("GET") << QByteArray("/api/app/home") << QByteArray() << 502
                                         << QByteArray("<html><body>502 Bad Gateway</body></html>")
                                         << QByteArray("text/html") << HeaderList{};
    }
    // Scripts one reply for the exact method and target, sends once, then checks two directions:
    // the client sees the scripted status, body and headers, and the service recorded exactly one
    // request with the same method, target, body and headers.
    void answersAsScriptedAndRecordsTheRequest()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, contentType);
        QFETCH(HeaderList, extra);

        Reply reply = Reply::json(answer.toStdString(), status);
        reply.contentType = contentType.toStdString();
        reply.headers = extra;
        _service->script(method.toStdString(), target.toStdString(), reply);

        // A token header is sent on every row so that the recorded request's header lookup can be
        // tested with a lower-case name.
        const Answer got = send(*_nam, *_service, method, target, body, {{"X-Velmora-Token", "tok-1"}});
        QCOMPARE(got.status, status);
        QCOMPARE(got.body, answer);
        QCOMPARE(got.header("Content-Type"), contentType);
        for (const auto &[name, value] : extra)
            QCOMPARE(got.header(bytes(name)), bytes(value));

        const std::vector<Request> seen = _service->requests();
        QCOMPARE(int(seen.size()), 1);
        QCOMPARE(bytes(seen[0].method), method);
        QCOMPARE(bytes(seen[0].target), target);
        // path is the target without its query, e.g.
        // "/api/app/payments?status=completed&range=today" gives "/api/app/payments"; a target
        // without '?' yields itself.
        QCOMPARE(bytes(seen[0].path), target.split('?').first());
        QCOMPARE(bytes(seen[0].body), body);
        // The lookup matches names without regard to case, and a missing header gives nullopt
        // rather than an empty string.
        QCOMPARE(seen[0].header("x-velmora-token"), std::optional<std::string>("tok-1"));
        QCOMPARE(seen[0].header("X-Absent"), std::nullopt);
        // The filtered overload matches on the full target, query included, so this count is also
        // one.
        QCOMPARE(int(_service->requests(method.toStdString(), target.toStdString()).size()), 1);
    }

    // A list of replies is served one per request in order, and the last one keeps answering: five
    // GETs give 1, 2, 3, 3, 3.
    void repliesAreUsedInTurnAndTheLastRepeats()
    {
        _service->script("GET", "/api/app/home", std::vector{Reply::json("1"), Reply::json("2"), Reply::json("3")});
        // Scripts are keyed by method as well as target, so this POST keeps its own reply and
        // leaves the GET sequence untouched.
        _service->script("POST", "/api/app/home", Reply::json("posted"));
        QByteArrayList bodies;
        for (int i = 0; i < 5; ++i)
            bodies << send(*_nam, *_service, "GET", "/api/app/home").body;
        QCOMPARE(bodies, (QByteArrayList{"1", "2", "3", "3", "3"}));
        QCOMPARE(send(*_nam, *_service, "POST", "/api/app/home", "{}").body, QByteArray("posted"));
        // "?x=1" makes a different target with no script, so it falls to the default fallback and
        // its 404.
        QCOMPARE(send(*_nam, *_service, "GET", "/api/app/home?x=1").status, 404);

        // Scripting a target again starts its turns afresh.
        _service->script("GET", "/api/app/home", std::vector{Reply::json("a"), Reply::json("b")});
        QCOMPARE(send(*_nam, *_service, "GET", "/api/app/home").body, QByteArray("a"));
        // Six GETs to this exact target were recorded: the five earlier plus the one after
        // re-scripting. Scripting again does not clear recordings, and the "?x=1" request and the
        // POST are filtered out by target and method.
        QCOMPARE(int(_service->requests("GET", "/api/app/home").size()), 6);
    }

    void unscriptedRequestsGoToTheFallback()
    {
        // With no script and no fallback set, the answer is a 404 with a fixed JSON body.
        const Answer none = send(*_nam, *_service, "GET", "/api/app/anything");
        QCOMPARE(none.status, 404);
        QCOMPARE(none.json(), QJsonObject({{"success", false}, {"message", "Not found"}}));

        // The fallback runs on the service's threads.
        struct Seen {
            std::mutex mutex;
            std::vector<std::string> targets;
        };
        auto seen = std::make_shared<Seen>();
        _service->setFallback([seen](const Request &request) {
            std::lock_guard lock(seen->mutex);
            seen->targets.push_back(request.method + " " + request.target);
            return Reply::json(R"({"success":true,"from":"fallback"})", 200);
        });
        _service->script("GET", "/api/app/scripted", Reply::json(R"({"from":"script"})"));

        // A scripted target is served from its script and never reaches the fallback, while an
        // unscripted POST with a query does.
        QCOMPARE(send(*_nam, *_service, "GET", "/api/app/scripted").json().value("from"), QJsonValue("script"));
        QCOMPARE(send(*_nam, *_service, "POST", "/api/app/other?a=b", "{}").json().value("from"),
                 QJsonValue("fallback"));
        _service->clearScripts();
        // clearScripts drops every script, so the target answered from its script a moment ago now
        // goes to the fallback.
        QCOMPARE(send(*_nam, *_service, "GET", "/api/app/scripted").json().value("from"), QJsonValue("fallback"));
        {
            // The lock is held while reading, since the fallback writes the list from another
            // thread.
            std::lock_guard lock(seen->mutex);
            // The fallback saw only two requests; the first request to /api/app/scripted was
            // answered from its script.
            QCOMPARE(seen->targets, (std::vector<std::string>{"POST /api/app/other?a=b", "GET /api/app/scripted"}));
        }

        // Recording covers every request whatever answered it: the default 404, the scripted one,
        // and the two that reached the fallback, four in all. clearRequests empties the record.
        QCOMPARE(int(_service->requests().size()), 4);
        _service->clearRequests();
        QVERIFY(_service->requests().empty());
    }

    // Drops over plain HTTP and over TLS; one row gives the drop a body, to show that a drop with
    // content still reaches the client as a failure, not a reply.
    void dropIsATransportFailure_data()
    {
        QTest::addColumn<bool>("https");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("http") << false << QByteArray();
        QTest::newRow("http with body") << false << QByteArray(R"({"success":true,"items":[1,2,3]})");
        QTest::newRow("https") << true << QByteArray();
    }
    // Uses its own service so the scheme can vary; the first request is dropped and the second is
    // served from the next scripted reply.
    void dropIsATransportFailure()
    {
        QFETCH(bool, https);
        QFETCH(QByteArray, body);
        LocalService service(https ? LocalService::Scheme::Https : LocalService::Scheme::Http);
        QVERIFY(service.start());
        Reply drop = Reply::drop();
        drop.body = body.toStdString();
        service.script("GET", "/api/app/home", std::vector{drop, Reply::json(R"({"success":true})")});

        QNetworkRequest request = requestTo(service, "/api/app/home");
        // The service's certificate is trusted in every row. Over HTTP it is unused; over HTTPS it
        // lets the handshake pass, so the failure the test sees comes from the drop and not from
        // TLS.
        QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
        ssl.addCaCertificates(QSslCertificate::fromData(bytes(service.certificatePem())));
        request.setSslConfiguration(ssl);

        const Answer dropped = finish(_nam->get(request));
        // Any error except a timeout counts; the body is printed on failure to show what came
        // through instead.
        QVERIFY2(dropped.error != QNetworkReply::NoError, dropped.body.constData());
        QVERIFY(dropped.error != QNetworkReply::TimeoutError);
        // The connection is gone, not the service: the next request is answered.
        const Answer next = finish(_nam->get(request));
        QCOMPARE(next.error, QNetworkReply::NoError);
        // The second request gets the second scripted reply, proving the drop used up one turn.
        QCOMPARE(next.json().value("success"), QJsonValue(true));
    }

    // The faults that come before any answer: the client reads nothing
    // before the connection ends, and the service records what it read.
    void closesBeforeAnyAnswer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("recorded");
        QTest::newRow("after the whole request") << "unanswered" << 1;
        QTest::newRow("on accept") << "accept" << 0;
        QTest::newRow("second request on a kept-alive connection") << "reused" << 2;
    }
    // A raw socket is used instead of the network manager, so the test controls when a connection
    // is reused and sees every byte that arrives, which the manager would hide or retry.
    void closesBeforeAnyAnswer()
    {
        QFETCH(QString, kind);
        QFETCH(int, recorded);
        const Reply answer = Reply::json(R"({"success":true})");
        // "unanswered" closes after reading the whole request. The other rows use
        // unansweredWhenReused, which, as the "reused" row shows, answers the first request on a
        // connection and closes on the second. In the "accept" row, closeOnAccept(1) makes the
        // service close the connection it accepted before reading anything, which is why that row
        // records nothing.
        _service->script("POST", "/api/app/pay", kind == "unanswered" ? Reply::unanswered()
                                                                      : Reply::unansweredWhenReused(answer));
        if (kind == "accept")
            _service->closeOnAccept(1);
        // Content-Length 15 matches the 15 bytes of {"amount":5000}, so the service reads exactly
        // one complete request.
        const QByteArray post = "POST /api/app/pay HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                                "Content-Length: 15\r\n\r\n{\"amount\":5000}";

        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(_service->port()));
        QVERIFY(socket.waitForConnected(10000));
        QByteArray received;
        if (kind == "reused") {
            socket.write(post);
            // Reads pile up until the scripted answer's body arrives; the HTTP/1.1 connection
            // stays open, and clearing the buffer leaves only bytes after the second request to be
            // checked.
            QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll()).endsWith(R"({"success":true})"), 10000);
            received.clear();
        }
        socket.write(post);
        // The comma expression drains the socket on each retry, and only the disconnected state
        // ends the wait, so any byte that arrived before the close lands in received.
        QTRY_VERIFY_WITH_TIMEOUT((received += socket.readAll(), socket.state() == QAbstractSocket::UnconnectedState),
                                 10000);
        // Picks up anything that was still buffered when the socket disconnected.
        received += socket.readAll();
        QCOMPARE(received, QByteArray());
        // Recorded counts: 1 when the whole request was read, 0 when closed on accept, 2 when the
        // first request on the connection was answered and the second was not.
        QCOMPARE(int(_service->requests("POST", "/api/app/pay").size()), recorded);
        for (const Request &request : _service->requests())
            QCOMPARE(request.body, std::string(R"({"amount":5000})"));
        // One connection was accepted in every row, including the one carrying two requests, so
        // the counter is per connection, not per request.
        QCOMPARE(_service->accepted(), 1);

        // Only that connection: the next one is served.
        _service->script("GET", "/api/app/next", answer);
        // The close affected only that socket; a new connection through the manager gets its
        // scripted answer.
        const Answer next = send(*_nam, *_service, "GET", "/api/app/next");
        QCOMPARE(next.error, QNetworkReply::NoError);
        QCOMPARE(next.json().value("success"), QJsonValue(true));
    }

    // Three ways to keep a request waiting: a reply that hangs, a one-hour delay, and a reply held
    // until release.
    void stopReleasesHeldRequests_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("hang") << "hang";
        QTest::newRow("long delay") << "delay";
        QTest::newRow("held for release") << "held";
    }
    void stopReleasesHeldRequests()
    {
        QFETCH(QString, how);
        // Starts from a hanging reply; the other rows replace it with a JSON reply that is delayed
        // or marked held.
        Reply held = Reply::hang();
        if (how != "hang") {
            held = Reply::json(R"({"success":true})");
            if (how == "delay")
                held.delay = std::chrono::hours(1);
            else
                held.held = true;
        }
        _service->script("GET", "/api/app/held", held);
        _service->script("GET", "/api/app/quick", Reply::json(R"({"success":true})"));

        // An idle kept-alive connection and a held request at once.
        QCOMPARE(send(*_nam, *_service, "GET", "/api/app/quick").status, 200);
        // Started without waiting. The retry below waits until the service has recorded the
        // request, so stop happens while the request is held rather than before it arrives.
        QNetworkReply *reply = start(*_nam, *_service, "GET", "/api/app/held");
        QTRY_COMPARE_WITH_TIMEOUT(int(_service->requests("GET", "/api/app/held").size()), 1, 30000);

        // stop must close the held connection. If it waited for the held answer instead, finish
        // would run out its 60 seconds and report TimeoutError, which the checks below rule out.
        _service->stop();
        const Answer released = finish(reply);
        QVERIFY(released.error != QNetworkReply::NoError);
        QVERIFY(released.error != QNetworkReply::TimeoutError);
        QVERIFY(released.body.isEmpty());

        // A stopped service starts again, keeping its scripts.
        QVERIFY(_service->start());
        // The scripts survive stop and start; the port may be different, but the helper reads
        // baseUrl again on each request.
        QCOMPARE(send(*_nam, *_service, "GET", "/api/app/quick").status, 200);
    }

    // A held answer goes once released, after its delay; a request that
    // comes after the release is held until the next one.
    void heldAnswersWaitForTheRelease()
    {
        // Held with a 50 ms delay. The answer goes only after release, and then after the delay.
        Reply held = Reply::json(R"({"success":true})");
        held.held = true;
        held.delay = std::chrono::milliseconds(50);
        _service->script("GET", "/api/app/held", held);
        QNetworkReply *first = start(*_nam, *_service, "GET", "/api/app/held");
        QTRY_COMPARE_WITH_TIMEOUT(int(_service->requests().size()), 1, 30000);
        // 300 ms is well past the 50 ms delay, so an unfinished reply here shows that the delay
        // alone does not send a held answer.
        QTest::qWait(300);
        QVERIFY(!first->isFinished());
        // busy() is true while a held request waits.
        QVERIFY(_service->busy());

        _service->release();
        const Answer answered = finish(first);
        QCOMPARE(answered.status, 200);
        QCOMPARE(answered.json().value("success"), QJsonValue(true));

        // A request that arrives after a release is held again; release does not carry over to
        // later requests.
        QNetworkReply *second = start(*_nam, *_service, "GET", "/api/app/held");
        QTRY_COMPARE_WITH_TIMEOUT(int(_service->requests().size()), 2, 30000);
        QTest::qWait(300);
        QVERIFY(!second->isFinished());
        _service->release();
        QCOMPARE(finish(second).status, 200);
        // QTRY because busy may clear slightly after the client has its answer.
        QTRY_VERIFY(!_service->busy());
    }

    void multipartPartsAreRecordedInOrder()
    {
        // 200 KiB of random bytes; bounded(256) covers every byte value, including NUL, CR and LF,
        // so the parser must rely on the boundary rather than on text. The content is different on
        // each run.
        QByteArray big(200 * 1024, '\0');
        for (char &c : big)
            c = char(QRandomGenerator::global()->bounded(256));
        // Line breaks and dashes that look like the start of a boundary.
        QByteArray tricky("\r\n--\r\n--boundary_.oOo._\r\n");
        // NUL and 0xFF are appended one byte at a time because a string literal would end at the
        // NUL.
        tricky += '\0';
        tricky += '\xff';
        tricky += "\r\n";
        struct Field {
            QByteArray name, filename, contentType, content;
        };
        // The repeated name "files" checks that duplicates are kept in order. An empty filename or
        // content type means that header is left out of the part, and the recorded part must
        // report it as empty; "empty" checks a part with no content.
        const std::vector<Field> fields = {
            {"kind", "", "", "id"},
            {"files", "front.jpg", "application/octet-stream", tricky},
            {"note", "", "", "Asante\r\n--sana"},
            {"files", "back.jpg", "image/jpeg", big},
            {"empty", "empty.txt", "application/octet-stream", ""},
            {"a", "", "", "last"},
        };

        auto *form = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const Field &field : fields) {
            QHttpPart part;
            QByteArray disposition = "form-data; name=\"" + field.name + "\"";
            if (!field.filename.isEmpty())
                disposition += "; filename=\"" + field.filename + "\"";
            part.setRawHeader("Content-Disposition", disposition);
            if (!field.contentType.isEmpty())
                part.setRawHeader("Content-Type", field.contentType);
            part.setBody(field.content);
            form->append(part);
        }
        _service->script("POST", "/api/app/documents/upload", Reply::json(R"({"success":true})"));
        QNetworkReply *reply = _nam->post(requestTo(*_service, "/api/app/documents/upload"), form);
        form->setParent(reply);
        QCOMPARE(finish(reply).status, 200);

        // at(0) throws if nothing was recorded, rather than reading past the end.
        const Request request = _service->requests().at(0);
        // The boundary is chosen by QHttpMultiPart, so only the prefix of the header is checked.
        QVERIFY(request.header("Content-Type").value_or("").starts_with("multipart/form-data; boundary="));
        QCOMPARE(int(request.parts.size()), int(fields.size()));
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto &part = request.parts[i];
            QCOMPARE(bytes(part.name), fields[i].name);
            QCOMPARE(bytes(part.filename), fields[i].filename);
            QCOMPARE(bytes(part.contentType), fields[i].contentType);
            // QVERIFY2 reports the field name on a mismatch instead of printing the 200 KiB
            // contents.
            QVERIFY2(bytes(part.content) == fields[i].content, fields[i].name.constData());
        }
    }

    void httpsNeedsTheCertificateTrusted_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("trusted") << true;
        QTest::newRow("not trusted") << false;
    }
    // With the certificate trusted, the request succeeds and is recorded. Without it, the default
    // CA set rejects the service's certificate, the handshake fails, and the service never reads a
    // request.
    void httpsNeedsTheCertificateTrusted()
    {
        QFETCH(bool, trusted);
        LocalService secure(LocalService::Scheme::Https);
        QVERIFY(secure.start());
        QVERIFY(secure.baseUrl().starts_with("https://127.0.0.1:"));
        secure.script("GET", "/api/app/app/hello", Reply::json(R"({"success":true})"));

        QNetworkRequest request = requestTo(secure, "/api/app/app/hello");
        if (trusted) {
            const auto certificates = QSslCertificate::fromData(bytes(secure.certificatePem()));
            // The PEM must hold exactly one certificate for the trust below to be meaningful.
            QCOMPARE(certificates.size(), 1);
            QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
            ssl.addCaCertificates(certificates);
            request.setSslConfiguration(ssl);
        }
        const Answer got = finish(_nam->get(request));
        if (trusted) {
            QCOMPARE(got.error, QNetworkReply::NoError);
            QCOMPARE(got.body, QByteArray(R"({"success":true})"));
            QCOMPARE(int(secure.requests().size()), 1);
        } else {
            QCOMPARE(got.error, QNetworkReply::SslHandshakeFailedError);
            QVERIFY(secure.requests().empty());
        }
    }

    void sampleHelloIssuesATokenOnlyWithoutOne_data()
    {
        QTest::addColumn<HeaderList>("headers");
        QTest::addColumn<bool>("issued");
        QTest::newRow("no token") << HeaderList{} << true;
        QTest::newRow("token") << HeaderList{{"X-Velmora-Token", "dev-0123"}} << false;
    }
    // The sample's hello answer issues a token only when the request carries none; a request with
    // a token gets no new one.
    void sampleHelloIssuesATokenOnlyWithoutOne()
    {
        QFETCH(HeaderList, headers);
        QFETCH(bool, issued);
        // setFallback replaces the default 404 with the sample business, which answers every
        // unscripted request.
        _service->setFallback(velmora::local::sampleBusiness());
        const QJsonObject hello = send(*_nam, *_service, "GET", "/api/app/app/hello", {}, headers).json();
        QCOMPARE(hello.value("success"), QJsonValue(true));
        QCOMPARE(hello.contains("token"), issued);
        if (issued)
            QVERIFY(hello.value("token").toString().startsWith("dev-"));
        const QJsonObject app = hello.value("app").toObject();
        QCOMPARE(app.value("min_build").toInt(), 5);
        // Each key must be present as a string; their values vary and are not checked.
        for (const char *key : {"support_phone", "support_email", "google_client_id"})
            QVERIFY2(app.value(key).isString(), key);
    }

    // A token is signed in by a password (the manager with the e-mail code
    // as well) and signed out again; "app/me" answers by the token.
    void sampleSignsATokenIn_data()
    {
        QTest::addColumn<QByteArray>("identifier");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<QString>("role"); // "" when refused
        QTest::addColumn<bool>("code");    // asked for the e-mail code first
        QTest::newRow("owner by e-mail") << QByteArray("Mama.Neema@example.com") << QByteArray("neema2024") << "owner"
                                         << false;
        QTest::newRow("owner by phone") << QByteArray("0754 210 387") << QByteArray("neema2024") << "owner" << false;
        QTest::newRow("wrong password") << QByteArray("mama.neema@example.com") << QByteArray("neema2025") << ""
                                        << false;
        QTest::newRow("manager") << QByteArray("rehema.kweka@example.com") << QByteArray("rehema2024") << "manager"
                                 << true;
    }
    // The whole sign-in flow runs under one token, dev-1, so the state being signed in is tied to
    // that token, as the dev-2 check near the end shows.
    void sampleSignsATokenIn()
    {
        QFETCH(QByteArray, identifier);
        QFETCH(QByteArray, password);
        QFETCH(QString, role);
        QFETCH(bool, code);
        _service->setFallback(velmora::local::sampleBusiness());
        const HeaderList token{{"X-Velmora-Token", "dev-1"}};
        const auto post = [&](const QByteArray &target, const QByteArray &body) {
            return send(*_nam, *_service, "POST", target, body, token);
        };
        const auto me = [&] { return send(*_nam, *_service, "GET", "/api/app/app/me", {}, token).json(); };
        // Before login, app/me answers without a user.
        QVERIFY(!me().contains("user"));

        const QJsonObject login{{"identifier", QString::fromUtf8(identifier)}, {"password", QString::fromUtf8(password)}};
        Answer got = post("/api/app/auth/login", QJsonDocument(login).toJson(QJsonDocument::Compact));
        // A refused login leaves the token signed out, and the row ends there.
        if (role.isEmpty()) {
            QCOMPARE(got.json().value("success"), QJsonValue(false));
            QVERIFY(!me().contains("user"));
            return;
        }
        // The manager's login asks for the e-mail code instead of signing in, with a 30-second gap
        // before a resend. A resend inside the gap is refused with a positive gap left, a wrong
        // code fails without "expired", and the right code gives the user.
        if (code) {
            QCOMPARE(got.json().value("two_factor"), QJsonValue(true));
            QCOMPARE(got.json().value("method").toString(), QStringLiteral("email"));
            QCOMPARE(got.json().value("gap").toInt(), 30);
            QVERIFY(!me().contains("user"));
            const QJsonObject early = post("/api/app/auth/resend_2fa", "{}").json();
            QCOMPARE(early.value("success"), QJsonValue(false));
            QVERIFY(early.value("gap").toInt() > 0);
            const QJsonObject wrong = post("/api/app/auth/verify_2fa", R"({"code":"000000"})").json();
            QCOMPARE(wrong.value("success"), QJsonValue(false));
            QVERIFY(!wrong.contains("expired"));
            got = post("/api/app/auth/verify_2fa", R"({"code":"482913"})");
            // The code step is over: the same code again has expired.
            QCOMPARE(post("/api/app/auth/verify_2fa", R"({"code":"482913"})").json().value("expired"), QJsonValue(true));
        }
        const QJsonObject user = got.json().value("user").toObject();
        QCOMPARE(user.value("role").toString(), role);
        QCOMPARE(user.value("type").toString(), QStringLiteral("business"));
        QCOMPARE(user.value("business_name").toString(), QStringLiteral("Duka la Mama Neema"));
        // app/me now returns the same user object the login returned.
        QCOMPARE(me().value("user").toObject(), user);
        const QJsonObject can = user.value("can").toObject();
        for (const char *key : {"payments.view", "payments.request", "withdraw", "refunds.view", "reports",
                                "documents", "support", "settings", "links.view", "events.view", "events.checkin",
                                "invoices.view", "recurring.view", "parts.view", "loyalty.view", "customers.view",
                                "contributions.view"})
            QVERIFY2(can.value(key) == QJsonValue(true), key);
        // Every permission listed above is true for both roles; "team" is the only one that sets
        // the owner apart.
        QCOMPARE(can.value("team") == QJsonValue(true), role == QLatin1String("owner"));

        // Another token is not signed in; signing out ends this one.
        QVERIFY(!send(*_nam, *_service, "GET", "/api/app/app/me", {}, {{"X-Velmora-Token", "dev-2"}}).json().contains("user"));
        // Logout is a POST under the same token; afterwards app/me lists no user.
        post("/api/app/app/logout", "{}");
        QVERIFY(!me().contains("user"));
    }

    void sampleRefusesUnknownPaths_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("target");
        QTest::newRow("unknown path") << QByteArray("GET") << QByteArray("/api/app/nothing/here");
        QTest::newRow("wrong method") << QByteArray("POST") << QByteArray("/api/app/app/hello");
        QTest::newRow("outside the app's paths") << QByteArray("GET") << QByteArray("/app/hello");
    }
    // The sample answers all three cases with the same 404 body as the default fallback: an
    // unknown path, a known GET path sent as POST, and a path outside /api/app/.
    void sampleRefusesUnknownPaths()
    {
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, target);
        _service->setFallback(velmora::local::sampleBusiness());
        // POST rows carry "{}" so that they have a body and a JSON content type.
        const Answer got = send(*_nam, *_service, method, target, method == "POST" ? QByteArray("{}") : QByteArray());
        QCOMPARE(got.status, 404);
        QCOMPARE(got.json(), QJsonObject({{"success", false}, {"message", "Not found"}}));
    }

    void samplePaymentsArriveWithUnreadNotifications()
    {
        // With this 500 ms argument, the test expects new payments to appear within its 30-second
        // wait; the loop below polls for exactly that.
        _service->setFallback(velmora::local::sampleBusiness(std::chrono::milliseconds(500)));
        auto get = [this](const QByteArray &target) {
            return send(*_nam, *_service, "GET", target, {}, {{"X-Velmora-Lang", "en"}}).json();
        };
        const QByteArray today = "/api/app/payments?status=completed&range=today";
        const QJsonArray before = get(today).value("items").toArray();
        const int unreadBefore = get("/api/app/notifications").value("unread").toInt();

        // Polls the today list until it is longer than the first read.
        QTRY_VERIFY_WITH_TIMEOUT(get(today).value("items").toArray().size() > before.size(), 30000);
        // More may arrive between two requests: the notes, read after the
        // payments, hold the note of the newest payment read, newer ones above it.
        const QJsonObject newest = get(today).value("items").toArray().at(0).toObject();
        const QJsonObject notes = get("/api/app/notifications");
        QVERIFY(notes.value("unread").toInt() > unreadBefore);
        QVERIFY(!before.contains(newest));
        QCOMPARE(newest.value("status").toString(), QStringLiteral("completed"));
        QVERIFY(newest.value("id").isString());
        QVERIFY(newest.value("amount").toDouble() > 0);
        QVERIFY(newest.value("phone_number").toString().startsWith("2557"));
        QVERIFY(!newest.value("customer_name").toString().isEmpty());
        QVERIFY(newest.value("created_at").toString().endsWith("+03:00"));
        QJsonObject note;
        const QString name = newest.value("customer_name").toString();
        // The first note whose text names the payer is kept; the isEmpty guard stops later matches
        // from overwriting it.
        for (const QJsonValue item : notes.value("items").toArray())
            if (note.isEmpty() && item.toObject().value("text").toString().contains(name))
                note = item.toObject();
        QCOMPARE(note.value("unread"), QJsonValue(true));

        // Reading one entry, then all.
        const auto read = [this](const QByteArray &id) {
            return send(*_nam, *_service, "POST", "/api/app/notifications/read", "{\"id\":\"" + id + "\"}").json();
        };
        // Reading one note by id clears its unread flag, checked by listing the notes again.
        const QJsonObject afterOne = read(note.value("id").toString().toUtf8());
        QCOMPARE(afterOne.value("success"), QJsonValue(true));
        bool stillUnread = false;
        for (const QJsonValue item : get("/api/app/notifications").value("items").toArray())
            if (item.toObject().value("id") == note.value("id"))
                stillUnread = item.toObject().value("unread").toBool();
        QVERIFY(!stillUnread);
        // An empty id reads all notes, so unread drops to 0; an unknown id fails.
        QCOMPARE(read("").value("unread").toInt(), 0);
        QCOMPARE(read("no-such-note").value("success"), QJsonValue(false));
    }

    // A sale waits once prompted and is paid a moment later, as a payment of
    // the business; the failing number refuses with the failed sale, and a
    // cancelled sale stays cancelled.
    void sampleSalesWaitThenPay()
    {
        // With the second argument at 300 ms, a prompted sale turns paid within the 5-second wait
        // below.
        _service->setFallback(velmora::local::sampleBusiness(std::chrono::hours(1), std::chrono::milliseconds(300)));
        const HeaderList english{{"X-Velmora-Lang", "en"}};
        const auto post = [&](const QByteArray &path, const QJsonObject &body) {
            return send(*_nam, *_service, "POST", "/api/app/request/" + path,
                        QJsonDocument(body).toJson(QJsonDocument::Compact), english);
        };
        const auto status = [&](const QString &id) {
            // The id is percent-encoded so that any reserved character survives in the query.
            return send(*_nam, *_service, "GET", "/api/app/request/status?id=" + QUrl::toPercentEncoding(id), {}, english)
                .json()
                .value("sale")
                .toObject();
        };
        const auto saleOf = [](const Answer &answer) { return answer.json().value("sale").toObject(); };

        // 50 is below the minimum and is refused with 422 and the message naming the smallest
        // amount.
        const Answer small = post("create", {{"amount", "50"}, {"note", ""}});
        QCOMPARE(small.status, 422);
        QCOMPARE(small.json().value("message").toString(), QStringLiteral("The smallest amount is TSh 100."));

        const QJsonObject sale = saleOf(post("create", {{"amount", "1500"}, {"note", "Sukari"}}));
        const QString id = sale.value("id").toString();
        QCOMPARE(sale.value("state").toString(), QStringLiteral("open"));
        // charge is text with a thousands separator, e.g. 1500 becomes "1,500"; amount_value stays
        // numeric.
        QCOMPARE(sale.value("charge"), QJsonValue("1,500"));
        QCOMPARE(sale.value("amount_value"), QJsonValue(1500));
        QCOMPARE(sale.value("note").toString(), QStringLiteral("Sukari"));
        QVERIFY(sale.value("url").toString().startsWith("https://"));

        const QJsonObject waiting = saleOf(post("prompt", {{"id", id}, {"phone", "0754 318 062"}}));
        QCOMPARE(waiting.value("state").toString(), QStringLiteral("waiting"));
        QCOMPARE(waiting.value("phone").toString(), QStringLiteral("0754 318 062"));
        QTRY_COMPARE_WITH_TIMEOUT(status(id).value("state").toString(), QStringLiteral("paid"), 5000);
        const QJsonObject paid = status(id);
        QVERIFY(!paid.value("paid_at").toString().isEmpty());
        // The newest completed payment is taken to be the one this sale produced; its receipt url,
        // receipt code and reference must match the sale's.
        const QJsonObject newest = send(*_nam, *_service, "GET", "/api/app/payments?status=completed")
                                       .json().value("items").toArray().at(0).toObject();
        // The paid sale carries its payment's own reference and receipt.
        QVERIFY(!paid.value("receipt").toObject().value("url").toString().isEmpty());
        const QJsonObject receipt = paid.value("receipt").toObject();
        QCOMPARE(receipt.value("url"), newest.value("receipt").toObject().value("url"));
        QCOMPARE(receipt.value("code"), newest.value("receipt").toObject().value("code"));
        QCOMPARE(paid.value("reference"), newest.value("reference"));
        QCOMPARE(newest.value("amount"), QJsonValue(1500));
        QCOMPARE(newest.value("phone_number").toString(), QStringLiteral("0754 318 062"));
        // A paid sale can no longer be cancelled: 409.
        QCOMPARE(post("cancel", {{"id", id}}).status, 409);

        const QString other = saleOf(post("create", {{"amount", "2000"}, {"note", ""}})).value("id").toString();
        // This number makes the prompt fail: 422 with the sale marked failed, and that failed sale
        // can still be cancelled.
        const Answer failed = post("prompt", {{"id", other}, {"phone", "0700 000 000"}});
        QCOMPARE(failed.status, 422);
        QCOMPARE(failed.json().value("success"), QJsonValue(false));
        QCOMPARE(saleOf(failed).value("state").toString(), QStringLiteral("failed"));
        QCOMPARE(saleOf(post("cancel", {{"id", other}})).value("state").toString(), QStringLiteral("cancelled"));
        QCOMPARE(status(other).value("state").toString(), QStringLiteral("cancelled"));
        // An unknown sale id gives 404.
        QCOMPARE(send(*_nam, *_service, "GET", "/api/app/request/status?id=nothing").status, 404);
    }

    // The owner's password changes only with the current one, and the new one counts from then on.
    void samplePasswordChange()
    {
        _service->setFallback(velmora::local::sampleBusiness());
        const auto change = [this](const QByteArray &current, const QByteArray &fresh, const QByteArray &confirm) {
            const QJsonObject fields{{"current", QString::fromUtf8(current)},
                                     {"new", QString::fromUtf8(fresh)},
                                     {"confirm", QString::fromUtf8(confirm)}};
            const QByteArray body = QJsonDocument(fields).toJson(QJsonDocument::Compact);
            return send(*_nam, *_service, "POST", "/api/app/settings/password", body, {{"X-Velmora-Lang", "en"}});
        };
        // The same helper covers every case: a wrong current password, an empty confirmation, and
        // a new password of six characters are each refused. An eleven-character new one is
        // accepted.
        const Answer wrong = change("neema2025", "kahawa-tamu", "kahawa-tamu");
        QCOMPARE(wrong.json().value("success"), QJsonValue(false));
        QCOMPARE(wrong.json().value("message").toString(), QStringLiteral("The current password is wrong."));
        QCOMPARE(change("neema2024", "kahawa-tamu", "").json().value("success"), QJsonValue(false));
        QCOMPARE(change("neema2024", "kahawa", "kahawa").json().value("success"), QJsonValue(false));

        const Answer changed = change("neema2024", "kahawa-tamu", "kahawa-tamu");
        QCOMPARE(changed.status, 200);
        QCOMPARE(changed.json().value("message").toString(), QStringLiteral("Your password was changed."));
        // After the change, the old password no longer counts as current, and the new one does.
        QCOMPARE(change("neema2024", "chai-ya-tangawizi", "chai-ya-tangawizi").json().value("success"),
                 QJsonValue(false));
        QCOMPARE(change("kahawa-tamu", "chai-ya-tangawizi", "chai-ya-tangawizi").json().value("success"),
                 QJsonValue(true));
    }

    // A service started again (a new business) never lists an id that the
    // one before it listed: an app still running has seen those.
    void sampleRestartedNeverRepeatsAnId()
    {
        // Collects the ids from payments and notifications together with how many items were
        // listed, so that repeats within one business show as a set smaller than the count.
        const auto ids = [this] {
            QSet<QString> out;
            int listed = 0;
            for (const char *target : {"/api/app/payments?status=completed", "/api/app/notifications"}) {
                for (const QJsonValue item : send(*_nam, *_service, "GET", target).json().value("items").toArray()) {
                    out.insert(item.toObject().value("id").toString());
                    ++listed;
                }
            }
            return std::make_pair(out, listed);
        };
        _service->setFallback(velmora::local::sampleBusiness());
        const auto [before, listedBefore] = ids();
        // Setting the sample fallback again builds a new business on the same running service.
        _service->setFallback(velmora::local::sampleBusiness());
        const auto [after, listedAfter] = ids();

        QVERIFY(listedBefore > 0);
        // Equal size and count means no id repeats within one business; the check that follows
        // means none is shared between the two.
        QCOMPARE(before.size(), listedBefore);
        QCOMPARE(after.size(), listedAfter);
        QVERIFY2(!before.intersects(after), qPrintable(QStringList(before.values()).join(',')));
    }

    // About 45 payments, in pages of 20 that end without "has_more"; an
    // absent offset counts as 0, as the alert poll sends it.
    void samplePaymentsComeInPages()
    {
        _service->setFallback(velmora::local::sampleBusiness());
        const auto get = [this](const QByteArray &query) {
            return send(*_nam, *_service, "GET", "/api/app/payments?" + query).json();
        };
        QStringList ids;
        QList<bool> more;
        // Walks offsets 0, 20, 40 and so on, stopping at the first page without has_more; the
        // expected pattern true, true, false means three pages, e.g. 45 items as 20 + 20 + 5.
        for (int offset = 0; offset < 100; offset += 20) {
            const QJsonObject page = get("status=all&range=all&offset=" + QByteArray::number(offset));
            for (const QJsonValue item : page.value("items").toArray())
                ids << item.toObject().value("id").toString();
            more << page.value("has_more").toBool();
            if (!page.value("has_more").toBool())
                break;
        }
        QVERIFY2(ids.size() >= 40 && ids.size() <= 50, qPrintable(QString::number(ids.size())));
        // No payment shows up on two pages.
        QCOMPARE(QSet<QString>(ids.begin(), ids.end()).size(), ids.size());
        QCOMPARE(more, (QList<bool>{true, true, false}));
        // Without an offset, the first page of 20 comes back; an empty offset value counts as 0
        // too, giving the same first item.
        QCOMPARE(get("status=all&range=all").value("items").toArray().size(), 20);
        QCOMPARE(get("status=all&range=all&offset=").value("items").toArray().first().toObject().value("id").toString(),
                 ids.first());
    }

    void samplePaymentsHonourTheFilters_data()
    {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QString>("status"); // every item's; "" for any
        QTest::addColumn<int>("maxDays");    // every item at most this old; 0 for any
        QTest::addColumn<bool>("onlyCompleted");
        QTest::newRow("completed") << QByteArray("status=completed&range=all") << "completed" << 0 << true;
        QTest::newRow("failed") << QByteArray("status=failed&range=all") << "failed" << 0 << false;
        QTest::newRow("pending") << QByteArray("status=pending&range=all") << "pending" << 0 << false;
        QTest::newRow("7 days") << QByteArray("status=all&range=7") << "" << 7 << false;
        QTest::newRow("30 days, completed") << QByteArray("status=completed&range=30") << "completed" << 30 << true;
        QTest::newRow("today, as the alert poll asks") << QByteArray("status=completed&range=today") << "completed" << 1
                                                       << true;
    }
    void samplePaymentsHonourTheFilters()
    {
        QFETCH(QByteArray, query);
        QFETCH(QString, status);
        QFETCH(int, maxDays);
        QFETCH(bool, onlyCompleted);
        _service->setFallback(velmora::local::sampleBusiness());
        const QJsonObject page = send(*_nam, *_service, "GET", "/api/app/payments?" + query).json();
        const QJsonArray items = page.value("items").toArray();
        // Pending payments may be absent, so only the other rows require a non-empty list.
        if (status != "pending")
            QVERIFY(!items.isEmpty());
        const QDateTime now = QDateTime::currentDateTime();
        for (const QJsonValue value : items) {
            const QJsonObject item = value.toObject();
            if (!status.isEmpty())
                QCOMPARE(item.value("status").toString(), status);
            const QDateTime at = QDateTime::fromString(item.value("created_at").toString(), Qt::ISODate);
            // The age bound is maxDays × 86400 seconds; the "today" row uses 1, so every item must
            // be at most 86400 s old.
            if (maxDays > 0)
                QVERIFY(at.secsTo(now) <= qint64(maxDays) * 86400);
            // A receipt is present exactly on completed payments.
            QCOMPARE(item.contains("receipt"), item.value("status") == "completed");
        }
        const QJsonObject completed = page.value("completed").toObject();
        QCOMPARE(completed.value("only_completed").toBool(), onlyCompleted);
        // When only completed payments are listed, the completed count must cover at least the
        // items on this page.
        QVERIFY(completed.value("count").toInt() >= (onlyCompleted ? items.size() : 0));
    }

    // "q" matches name, phone, reference and description, whatever the case, "+" as a blank.
    void samplePaymentsAreSearched()
    {
        _service->setFallback(velmora::local::sampleBusiness());
        const auto get = [this](const QByteArray &query) {
            return send(*_nam, *_service, "GET", "/api/app/payments?status=all&range=all&" + query).json();
        };
        const QJsonObject first = get("offset=0").value("items").toArray().first().toObject();
        // The reference is lower-cased to show that matching ignores case; it must find exactly
        // that payment.
        const QByteArray reference = first.value("reference").toString().toLower().toUtf8();
        const QJsonArray byReference = get("q=" + reference + "&offset=0").value("items").toArray();
        QCOMPARE(byReference.size(), 1);
        QCOMPARE(byReference.first().toObject().value("id"), first.value("id"));

        const QString name = first.value("customer_name").toString();
        // The name is upper-cased and its blanks written as "+", which the search must read as
        // blanks; every hit carries exactly the same name.
        const QJsonArray byName = get("q=" + name.toUpper().toUtf8().replace(' ', '+') + "&offset=0").value("items").toArray();
        QVERIFY(!byName.isEmpty());
        for (const QJsonValue item : byName)
            QCOMPARE(item.toObject().value("customer_name").toString(), name);
        QVERIFY(get("q=no+such+payer&offset=0").value("items").toArray().isEmpty());
    }

    void sampleRefunds()
    {
        _service->setFallback(velmora::local::sampleBusiness());
        const auto get = [this](const QByteArray &target) {
            return send(*_nam, *_service, "GET", "/api/app/" + target, {}, {{"X-Velmora-Lang", "en"}}).json();
        };
        const auto ask = [this](const QString &id, const QByteArray &amount, const QByteArray &password) {
            const QByteArray body = "{\"payment\":\"" + id.toUtf8() + "\",\"amount\":\"" + amount +
                                    "\",\"reason\":\"Returned\",\"password\":\"" + password + "\"}";
            return send(*_nam, *_service, "POST", "/api/app/refunds/request", body, {{"X-Velmora-Lang", "en"}});
        };
        const QJsonArray before = get("refunds").value("items").toArray();
        // The sample starts with three refunds.
        QCOMPARE(before.size(), 3);
        QCOMPARE(get("refunds").value("enabled"), QJsonValue(true));

        const QJsonObject listed = get("payments?status=completed&range=all&offset=0").value("items").toArray().first().toObject();
        const QString id = listed.value("id").toString();
        const QJsonObject shown = get("payments/view?id=" + id.toUtf8()).value("payment").toObject();
        // The single-payment view returns the same object as the list entry.
        QCOMPARE(shown, listed);
        const int refundable = shown.value("refund").toObject().value("refundable").toInt();
        QVERIFY(refundable > 0);
        QVERIFY(!shown.value("receipt").toObject().value("url").toString().isEmpty());
        QCOMPARE(get("payments/view?id=nothing").value("message").toString(), QStringLiteral("There is no such payment."));

        const Answer wrong = ask(id, "1", "not-it");
        QCOMPARE(wrong.status, 403);
        QCOMPARE(wrong.json().value("message").toString(), QStringLiteral("The password is not correct."));
        // One more than the refundable amount, an empty amount, and a wrong password are all
        // refused; the wrong password gets 403 and the others 400.
        QCOMPARE(ask(id, QByteArray::number(refundable + 1), "neema2024").status, 400);
        QCOMPARE(ask(id, "", "neema2024").status, 400);

        // A refund of 1 is accepted: it is listed first as pending, the list grows from 3 to 4,
        // and the payment's refundable amount drops by 1.
        const Answer accepted = ask(id, "1", "neema2024");
        QCOMPARE(accepted.json().value("success"), QJsonValue(true));
        QVERIFY(!accepted.json().value("message").toString().isEmpty());
        const QJsonArray after = get("refunds").value("items").toArray();
        QCOMPARE(after.size(), 4);
        QCOMPARE(after.first().toObject().value("status").toString(), QStringLiteral("pending"));
        QCOMPARE(after.first().toObject().value("amount").toInt(), 1);
        QCOMPARE(get("payments/view?id=" + id.toUtf8()).value("payment").toObject().value("refund").toObject().value("refundable").toInt(),
                 refundable - 1);
    }

    void sampleAnswersWaitAsTheDelaySays()
    {
        // The third argument gives a delay per request: 3000 ms for any target containing "q=slow"
        // and none for the rest.
        _service->setFallback(velmora::local::sampleBusiness(std::chrono::seconds(40), std::chrono::seconds(6), [](const Request &request) {
            return request.target.find("q=slow") != std::string::npos ? std::chrono::milliseconds(3000)
                                                                        : std::chrono::milliseconds(0);
        }));
        // The other request, sent while the slow one waits, is answered first.
        QElapsedTimer timer;
        timer.start();
        QNetworkReply *slow = start(*_nam, *_service, "GET", "/api/app/payments?status=all&range=all&q=slow&offset=0");
        // Waits until the slow request is recorded, so the second one is surely sent while the
        // first is still waiting.
        QTRY_COMPARE(int(_service->requests().size()), 1);
        // The fast request is answered while the slow one is still pending, so one request's delay
        // does not hold up another.
        QCOMPARE(send(*_nam, *_service, "GET", "/api/app/payments?status=all&range=all&offset=0").status, 200);
        QVERIFY(!slow->isFinished());
        QCOMPARE(finish(slow).status, 200);
        // The elapsed time covers the full 3000 ms delay of the slow request.
        QVERIFY(timer.elapsed() >= 3000);
    }

    // Two-step sign-in keeps its state from call to call: started by a way,
    // enabled with the sample code, new backup codes, one of them turns it off.
    void sampleTwoStepKeepsItsState()
    {
        _service->setFallback(velmora::local::sampleBusiness());
        const auto act = [this](const QByteArray &body) {
            return send(*_nam, *_service, "POST", "/api/app/twofactor/action", body, {{"X-Velmora-Lang", "en"}});
        };
        const auto status = [this] { return send(*_nam, *_service, "GET", "/api/app/twofactor").json(); };
        QCOMPARE(status().value("active"), QJsonValue(false));
        QCOMPARE(status().value("feature_on"), QJsonValue(true));

        // A wrong password refuses the start with 422; the correct one starts the SMS way, which
        // allows a resend.
        QCOMPARE(act(R"({"action":"start","method":"sms","password":"wrong","email":""})").status, 422);
        const QJsonObject sms = act(R"({"action":"start","method":"sms","password":"neema2024","email":""})").json();
        QCOMPARE(sms.value("method").toString(), QStringLiteral("sms"));
        QVERIFY(sms.value("message").toString().startsWith("We sent a code to"));
        QCOMPARE(act(R"({"action":"resend"})").json().value("success"), QJsonValue(true));
        // Starting again with the app way replaces the SMS start: it returns an otpauth URI and a
        // secret, and resend is then refused.
        const QJsonObject app = act(R"({"action":"start","method":"app","password":"neema2024","email":""})").json();
        QVERIFY(app.value("uri").toString().startsWith("otpauth://totp/"));
        QVERIFY(!app.value("secret").toString().isEmpty());
        QCOMPARE(act(R"({"action":"resend"})").status, 422);

        // A wrong code leaves two-step off; the sample's code enables it and returns 10 backup
        // codes, with the app way active.
        QCOMPARE(act(R"({"action":"enable","code":"000000"})").status, 422);
        const QJsonArray first = act(R"({"action":"enable","code":"123456"})").json().value("backup_codes").toArray();
        QCOMPARE(first.size(), 10);
        QCOMPARE(status().value("active"), QJsonValue(true));
        QCOMPARE(status().value("method").toString(), QStringLiteral("app"));
        QCOMPARE(status().value("backup_left").toInt(), 10);
        // Once active, a new start is refused.
        QCOMPARE(act(R"({"action":"start","method":"app","password":"neema2024","email":""})").status, 422);

        QCOMPARE(act(R"({"action":"backup","password":""})").status, 422);
        // A new set of 10 codes, different from the first, replaces it only with the password
        // given.
        const QJsonArray fresh = act(R"({"action":"backup","password":"neema2024"})").json().value("backup_codes").toArray();
        QCOMPARE(fresh.size(), 10);
        QVERIFY(fresh != first);
        QCOMPARE(act(R"({"action":"off_code","password":"neema2024"})").status, 422); // codes come from the app

        const auto disable = [](const QJsonValue &code) {
            return QJsonDocument(QJsonObject{{"action", "disable"}, {"password", "neema2024"}, {"code", code}})
                .toJson(QJsonDocument::Compact);
        };
        // A code from the replaced first set no longer disables two-step, while one from the fresh
        // set does, leaving no backup codes.
        QCOMPARE(act(disable(first.at(0))).status, 422);
        QCOMPARE(act(disable(fresh.at(3))).status, 200);
        QCOMPARE(status().value("active"), QJsonValue(false));
        QCOMPARE(status().value("backup_left").toInt(), 0);
    }

    // A ticket link checks its holder in once; the same ticket after that,
    // typed as a code, is used; a code of no ticket is refused.
    void sampleChecksATicketInOnce()
    {
        _service->setFallback(velmora::local::sampleBusiness());
        const auto checkIn = [this](const QByteArray &code, const QByteArray &event = {}) {
            return send(*_nam, *_service, "POST", "/api/app/events/checkin",
                        "{\"code\":\"" + code + "\",\"event\":\"" + event + "\"}", {{"X-Velmora-Lang", "en"}})
                .json();
        };
        // The ticket is given as a full link, the base URL plus "t/" and its code; the answer
        // shows the code in dashed groups of four and the count of holders inside.
        const QJsonObject first = checkIn(bytes(_service->baseUrl()) + "t/K7Q2M9XW4TRA");
        QCOMPARE(first.value("result").toString(), QStringLiteral("ok"));
        QCOMPARE(first.value("holder").toString(), QStringLiteral("Juma Mwakyusa"));
        QCOMPARE(first.value("code").toString(), QStringLiteral("K7Q2-M9XW-4TRA"));
        QCOMPARE(first.value("inside").toObject(), QJsonObject({{"checked_in", 1}, {"sold", 120}}));

        // The same ticket typed in lower case with dashes is found again and reported as used.
        const QJsonObject again = checkIn("k7q2-m9xw-4tra");
        QCOMPARE(again.value("result").toString(), QStringLiteral("used"));
        QVERIFY(again.value("message").toString().startsWith("Let in at "));
        // A ticket checked against another event gives wrong_event; an unknown code gives invalid.
        QCOMPARE(checkIn("P3N8D5LH2VZE", "ev2").value("result").toString(), QStringLiteral("wrong_event"));
        QCOMPARE(checkIn("NOSUCHTICKET").value("result").toString(), QStringLiteral("invalid"));
    }

    // No pay address at start; a handle the service refuses leaves it so,
    // an accepted one makes the address under the host asked.
    void sampleChoosesAPayAddress()
    {
        _service->setFallback(velmora::local::sampleBusiness());
        const QJsonObject start = send(*_nam, *_service, "GET", "/api/app/qr").json();
        QCOMPARE(start.value("url").toString(), QString());
        QCOMPARE(start.value("can_edit"), QJsonValue(true));
        QCOMPARE(start.value("business_name").toString(), QStringLiteral("Duka la Mama Neema"));

        // An empty handle, a two-letter one, "duka" and one with spaces are each refused with a
        // status of 400 or more.
        for (const char *handle : {"", "ab", "duka", "a b c"}) {
            const Answer refused = send(*_nam, *_service, "POST", "/api/app/qr/save", QByteArray("{\"handle\":\"") + handle + "\"}");
            QVERIFY2(refused.status >= 400, handle);
            QCOMPARE(refused.json().value("success"), QJsonValue(false));
        }
        const QJsonObject saved = send(*_nam, *_service, "POST", "/api/app/qr/save", "{\"handle\":\"mama.neema\"}").json();
        // An accepted handle makes the address base URL + "@" + handle, and later reads of qr
        // return it.
        const QString url = QString::fromStdString(_service->baseUrl()) + QStringLiteral("@mama.neema");
        QCOMPARE(saved.value("url").toString(), url);
        QCOMPARE(saved.value("handle").toString(), QStringLiteral("mama.neema"));
        QCOMPARE(send(*_nam, *_service, "GET", "/api/app/qr").json().value("url").toString(), url);
    }

    void sampleReportsEachPeriod_data()
    {
        QTest::addColumn<QByteArray>("period");
        QTest::addColumn<int>("periods");
        QTest::addColumn<QString>("keyPattern");
        // The number of periods and a key pattern for each period; the monthly pattern, for
        // instance, is four digits, a dash and two digits.
        QTest::newRow("monthly") << QByteArray("monthly") << 12 << "^[0-9]{4}-[0-9]{2}$";
        QTest::newRow("quarterly") << QByteArray("quarterly") << 8 << "^[0-9]{4}-Q[1-4]$";
        QTest::newRow("yearly") << QByteArray("yearly") << 3 << "^[0-9]{4}$";
    }
    void sampleReportsEachPeriod()
    {
        QFETCH(QByteArray, period);
        QFETCH(int, periods);
        QFETCH(QString, keyPattern);
        _service->setFallback(velmora::local::sampleBusiness());
        const QJsonObject reply = send(*_nam, *_service, "GET", "/api/app/reports?period=" + period).json();
        QCOMPARE(reply.value("success"), QJsonValue(true));
        const QJsonArray keys = reply.value("periods").toArray();
        QCOMPARE(keys.size(), periods);
        // Every period key must match the row's pattern; a new QRegularExpression is built for
        // each entry.
        for (const QJsonValue entry : keys)
            QVERIFY(QRegularExpression(keyPattern).match(entry.toObject().value("key").toString()).hasMatch());
        QCOMPARE(reply.value("days").toArray().size(), 14);
        QVERIFY(reply.value("last30").toObject().value("received").toDouble() > 0);
        QVERIFY(reply.value("growth").isDouble());
        QCOMPARE(reply.value("networks").toArray().size(), 3);
        QVERIFY(!reply.value("reasons").toArray().isEmpty());
        QVERIFY(reply.value("all_time").toObject().value("payments").toDouble() > 0);
    }

    // Without a period: the days of the home card, and nothing more.
    void sampleReportsTheDaysWithoutAPeriod()
    {
        _service->setFallback(velmora::local::sampleBusiness());
        const QJsonObject reply = send(*_nam, *_service, "GET", "/api/app/reports").json();
        // QJsonObject::keys() comes back sorted, so this checks that exactly "days" and "success"
        // are present.
        QCOMPARE(QStringList(reply.keys()), QStringList({"days", "success"}));
        const QJsonArray days = reply.value("days").toArray();
        QCOMPARE(days.size(), 14);
        const QDate last = QDate::fromString(days.last().toObject().value("date").toString(), Qt::ISODate);
        // Fourteen days running: the first and last are 13 days apart, so they are consecutive if
        // each date appears once.
        QCOMPARE(QDate::fromString(days.first().toObject().value("date").toString(), Qt::ISODate).daysTo(last), 13);
        // An unknown period is refused with 422.
        QCOMPARE(send(*_nam, *_service, "GET", "/api/app/reports?period=weekly").status, 422);
    }

    // The sample's links: every kind listed, a new one listed first under the
    // id its creation gave, an empty description refused, a deleted one gone.
    void sampleLinksKeepWhatIsDone()
    {
        _service->setFallback(velmora::local::sampleBusiness());
        const HeaderList en{{"X-Velmora-Lang", "en"}};
        const auto items = [&] { return send(*_nam, *_service, "GET", "/api/app/links", {}, en).json().value("items").toArray(); };
        const auto post = [&](const QByteArray &path, const QByteArray &body) {
            return send(*_nam, *_service, "POST", "/api/app/" + path, body, en);
        };
        const QJsonArray before = items();
        QSet<QString> kinds;
        for (const QJsonValue item : before) {
            const QJsonObject link = item.toObject();
            // Each link is reduced to a kind: its type, plus " off" when it is not active and " no
            // currency" when the currency is missing. The expected set of five means every one of
            // those combinations appears.
            kinds << link.value("type").toString() + (link.value("active") == QJsonValue(true) ? "" : " off") +
                         (link.contains("currency") ? "" : " no currency");
        }
        QCOMPARE(kinds, QSet<QString>({"fixed", "dynamic", "custom", "fixed off", "fixed no currency"}));

        // The shared tail closes the JSON object that each create body opens.
        const QByteArray fields = R"(,"amount":"","min_amount":"","max_amount":"","expiry_days":"7"})";
        const Answer refused = post("links/create", R"({"type":"custom","description":"")" + fields);
        QCOMPARE(refused.status, 422);
        QCOMPARE(refused.json().value("message").toString(), QStringLiteral("Say what the link is for."));
        const QJsonObject made = post("links/create", R"({"type":"custom","description":"Tips")" + fields).json();
        QCOMPARE(made.value("success"), QJsonValue(true));
        QCOMPARE(items().size(), before.size() + 1);
        QCOMPARE(items().first().toObject().value("id"), made.value("id"));
        QCOMPARE(items().first().toObject().value("description").toString(), QStringLiteral("Tips"));

        // The link id is numeric, so it is read with toInteger and sent unquoted.
        const QByteArray id = QByteArray::number(made.value("id").toInteger());
        QCOMPARE(post("links/delete", "{\"id\":" + id + "}").json().value("message").toString(), QStringLiteral("The link was deleted."));
        // After deleting, the list equals the starting list; a second delete of the same id gives
        // 404.
        QCOMPARE(items(), before);
        QCOMPARE(post("links/delete", "{\"id\":" + id + "}").status, 404);
    }

    // The sample's drives by status, one drive's actions kept, and the
    // manager, who may see drives but not manage them.
    void sampleDrivesKeepWhatIsDone()
    {
        _service->setFallback(velmora::local::sampleBusiness());
        const HeaderList en{{"X-Velmora-Lang", "en"}};
        const auto get = [&](const QByteArray &target, const HeaderList &headers) {
            return send(*_nam, *_service, "GET", "/api/app/" + target, {}, headers).json();
        };
        const auto act = [&](const QByteArray &fields, const HeaderList &headers) {
            // Every action targets drive d2; the caller supplies the remaining fields as JSON
            // members.
            return send(*_nam, *_service, "POST", "/api/app/michango/action", "{\"id\":\"d2\"," + fields + "}", headers);
        };
        QCOMPARE(get("michango?status=open", en).value("items").toArray().size(), 1);
        QCOMPARE(get("michango?status=closed", en).value("items").toArray().size(), 1);
        QCOMPARE(get("michango?status=all", en).value("items").toArray().size(), 2);
        const auto drive = [&] { return get("michango/view?id=d2", en).value("drive").toObject(); };
        const QJsonObject before = drive();
        QCOMPARE(before.value("title").toString(), QStringLiteral("Harusi ya Amina na Juma"));
        QCOMPARE(before.value("can_manage"), QJsonValue(true));
        const QJsonArray pledges = before.value("pledge_list").toArray();
        // The pledge at index 1 is taken as one still owing.
        const QByteArray owing = QByteArray::number(pledges.at(1).toObject().value("id").toInteger());

        QCOMPARE(act(R"("action":"remind_all")", en).json().value("message").toString(), QStringLiteral("3 reminders went out."));
        QCOMPARE(act(R"("action":"remind","pledge":)" + owing, en).json().value("success"), QJsonValue(true));
        // A second reminder to the same pledge is refused with 429.
        QCOMPARE(act(R"("action":"remind","pledge":)" + owing, en).status, 429); // once a day
        // 100000 paid against that pledge marks it paid, and 5000 by bank is recorded by name;
        // raised grows by 100000 + 5000 = 105000.
        QCOMPARE(act(R"("action":"record","amount":"100000","method":"cash","note":"","pledge":)" + owing, en).json().value("success"),
                 QJsonValue(true));
        QCOMPARE(act(R"("action":"record","amount":"5000","method":"bank","note":"","name":"Juma")", en).json().value("success"),
                 QJsonValue(true));
        QCOMPARE(act(R"("action":"pledge_add","name":"Amina","phone":"","amount":"30000")", en).json().value("success"), QJsonValue(true));
        // A pledge that has payments cannot be removed: 422.
        QCOMPARE(act(R"("action":"pledge_remove","pledge":)" + owing, en).status, 422); // it has payments
        const QJsonObject after = drive();
        QCOMPARE(after.value("raised").toInteger(), before.value("raised").toInteger() + 105000);
        QCOMPARE(after.value("pledge_list").toArray().size(), pledges.size() + 1);
        QCOMPARE(after.value("pledge_list").toArray().at(1).toObject().value("state").toString(), QStringLiteral("paid"));
        QCOMPARE(after.value("gifts_list").toArray().first().toObject().value("method").toString(), QStringLiteral("Bank"));
        QCOMPARE(act(R"("action":"close")", en).json().value("success"), QJsonValue(true));
        QCOMPARE(drive().value("status").toString(), QStringLiteral("closed"));
        // A closed drive refuses new pledges; reopen is accepted.
        QCOMPARE(act(R"("action":"pledge_add","name":"Late","phone":"","amount":"1000")", en).status, 422);
        QCOMPARE(act(R"("action":"reopen")", en).json().value("success"), QJsonValue(true));

        const QJsonObject created = send(*_nam, *_service, "POST", "/api/app/michango/create",
                                         R"({"title":"Darasa","description":"","target":"","min_amount":"","ends_on":"2027-03-05",)"
                                         R"("show_names":1,"show_amounts":0,"language":"en"})", en).json();
        QCOMPARE(get("michango/view?id=" + created.value("id").toString().toUtf8(), en).value("drive").toObject().value("title").toString(),
                 QStringLiteral("Darasa"));

        // The manager, signed in with the e-mail code.
        const HeaderList manager{{"X-Velmora-Token", "dev-m"}, {"X-Velmora-Lang", "en"}};
        // The manager signs in under token dev-m with the password and then the e-mail code; after
        // that, role manager sees drives and links without the right to manage them or send
        // reminders.
        send(*_nam, *_service, "POST", "/api/app/auth/login", R"({"identifier":"rehema.kweka@example.com","password":"rehema2024"})", manager);
        send(*_nam, *_service, "POST", "/api/app/auth/verify_2fa", R"({"code":"482913"})", manager);
        QCOMPARE(get("app/me", manager).value("user").toObject().value("role").toString(), QStringLiteral("manager"));
        QCOMPARE(get("michango?status=all", manager).value("can_manage"), QJsonValue(false));
        QCOMPARE(get("michango/view?id=d2", manager).value("drive").toObject().value("can_manage"), QJsonValue(false));
        QCOMPARE(act(R"("action":"remind_all")", manager).status, 403);
        QCOMPARE(get("links", manager).value("can_delete"), QJsonValue(false));
    }

    // The dashboard's summary: the member, an announcement of each style,
    // money on hold, the latest payments; a dismissed announcement stays away.
    void sampleHomeAndDismiss()
    {
        _service->setFallback(velmora::local::sampleBusiness());
        const QJsonObject reply = send(*_nam, *_service, "GET", "/api/app/home").json();
        QCOMPARE(reply.value("user").toObject().value("first_name"), QJsonValue("Neema"));
        QCOMPARE(reply.value("user").toObject().value("two_factor_setup_needed"), QJsonValue(true));
        QStringList styles;
        for (const QJsonValue entry : reply.value("announcements").toArray())
            styles << entry.toObject().value("style").toString();
        QCOMPARE(styles, QStringList({"info", "success", "warning", "important"}));
        const QJsonObject balance = reply.value("balance").toObject();
        QVERIFY(balance.value("on_hold").toDouble() > 0);
        QVERIFY(balance.value("next_release").isString());
        // current must equal available plus on_hold.
        QCOMPARE(balance.value("current").toDouble(),
                 balance.value("available").toDouble() + balance.value("on_hold").toDouble());
        const QJsonArray recent = reply.value("recent").toArray();
        QVERIFY(!recent.isEmpty());
        // The month's total is at least today's.
        QVERIFY(reply.value("month").toObject().value("amount").toDouble() >=
                reply.value("today").toObject().value("amount").toDouble());

        const QString first = reply.value("announcements").toArray().first().toObject().value("id").toString();
        // Dismissing the first announcement leaves three, and none of them has its id.
        QCOMPARE(send(*_nam, *_service, "POST", "/api/app/home/dismiss", "{\"id\":\"" + first.toUtf8() + "\"}").status, 200);
        const QJsonArray after = send(*_nam, *_service, "GET", "/api/app/home").json().value("announcements").toArray();
        QCOMPARE(after.size(), 3);
        for (const QJsonValue entry : after)
            QVERIFY(entry.toObject().value("id").toString() != first);
    }

private:
    // Made in init and released in cleanup for each test; tests that need another scheme create a
    // local LocalService alongside it.
    std::unique_ptr<LocalService> _service;
    std::unique_ptr<QNetworkAccessManager> _nam;
};

// Runs the tests under a QCoreApplication; networking needs only the event loop, not a GUI.
QTEST_GUILESS_MAIN(TestLocalService)
#include "tst_local_service.moc"
