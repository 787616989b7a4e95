#pragma once

// A loopback HTTP / HTTPS server standing in for the Velmora service.
// Tests script what each path answers and read back what the client sent;
// the velmora-local-service program serves a sample business with it.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::local {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// What one scripted request is answered with.
struct Reply {
    enum class Mode {
        Answer, // send status, headers and body (after the delay)
        Drop,   // start the answer, then close the connection mid-body
        Hang,   // never answer; the connection is held until the service stops
        // Read the whole request, then close the connection without a byte
        // of answer (a service that crashed or restarted after acting on it).
        Unanswered,
        // On a connection's first request, as Answer; on a kept-alive
        // connection that carried a request before, as Unanswered (a
        // connection the service closed just as the client used it again).
        UnansweredWhenReused,
    };
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    HeaderList headers; // extra response headers, e.g. {"Location", "..."}
    std::chrono::milliseconds delay{0};
    Mode mode = Mode::Answer;
    // Held until LocalService::release() (or stop()), then answered as above:
    // a test looks at the client while the request is on its way, for as
    // long as it needs on a busy machine.
    bool held = false;

    static Reply json(std::string body, int status = 200);
    static Reply drop();
    static Reply hang();
    static Reply unanswered();
    // `answer` on a fresh connection, Unanswered on a reused one.
    static Reply unansweredWhenReused(Reply answer);
};

struct Part {
    std::string name;
    std::string filename; // empty for a text field
    std::string contentType;
    std::string content;
};

struct Request {
    std::string method;
    std::string target; // path with query, as sent ("/api/app/payments?status=completed")
    std::string path;   // without the query, still percent-encoded as sent
    HeaderList headers; // every request header (the HTTP library hands them over sorted by name)
    std::string body;   // empty for a multipart form: its parts are in `parts`
    std::vector<Part> parts; // multipart parts, in their order

    // Value of the first header of that name (case-insensitive), if any.
    std::optional<std::string> header(const std::string &name) const;
};

// Answers a request for which nothing is scripted; the sample business
// installs one. Without a fallback, unscripted requests get 404 with
// {"success":false,"message":"Not found"}.
using Fallback = std::function<Reply(const Request &)>;

class LocalService {
public:
    enum class Scheme { Http, Https };

    // Https makes a fresh self-signed certificate for 127.0.0.1 and localhost.
    explicit LocalService(Scheme scheme = Scheme::Http);
    ~LocalService();
    LocalService(const LocalService &) = delete;
    LocalService &operator=(const LocalService &) = delete;

    // Binds 127.0.0.1 (port 0 picks a free one) and serves on a thread of
    // its own. Returns false when it cannot listen.
    bool start(int port = 0);
    void stop(); // ends held connections too; called by the destructor

    int port() const;
    // "http://127.0.0.1:PORT/" or "https://127.0.0.1:PORT/".
    std::string baseUrl() const;
    // PEM text of the certificate (Https only), for a client to trust.
    std::string certificatePem() const;

    // Scripts the answer for `method` and `target`. The target is matched
    // exactly against the request's path with query ("/api/app/app/hello").
    // Several replies for one target are used in turn; the last one repeats.
    void script(const std::string &method, const std::string &target, Reply reply);
    void script(const std::string &method, const std::string &target, std::vector<Reply> replies);
    void clearScripts();
    void setFallback(Fallback fallback);

    // Every request received so far, in arrival order.
    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string &method, const std::string &target) const;
    void clearRequests();

    // The next `count` connections are closed as soon as they are accepted,
    // before a byte of them is read; none of them is a request.
    void closeOnAccept(int count);
    // Connections accepted since start() or the last clearRequests().
    int accepted() const;

    // Lets the held answers of every request received so far go.
    void release();

    // Whether a request is still being answered (read, waited on, held or
    // sent). One that hangs by script is held until stop() and does not count.
    bool busy() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace velmora::local
