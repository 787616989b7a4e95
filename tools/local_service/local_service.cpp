#include "local_service.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#endif
#include <httplib.h>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>
#include <thread>

namespace velmora::local {

namespace {

constexpr const char *loopback = "127.0.0.1";

bool sameName(const std::string &a, const std::string &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

Reply notFound()
{
    return Reply::json(R"({"success":false,"message":"Not found"})", 404);
}

// The self-signed certificate of an Https service, made afresh in memory.
struct Identity {
    EVP_PKEY *key = nullptr;
    X509 *cert = nullptr;
    std::string pem;

    Identity() = default;
    Identity(const Identity &) = delete;
    Identity &operator=(const Identity &) = delete;
    ~Identity()
    {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

void addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext || X509_add_ext(cert, ext, -1) != 1) {
        X509_EXTENSION_free(ext);
        throw std::runtime_error("certificate extension");
    }
    X509_EXTENSION_free(ext);
}

std::unique_ptr<Identity> makeIdentity()
{
    auto id = std::make_unique<Identity>();
    id->key = EVP_EC_gen("P-256");
    id->cert = X509_new();
    if (!id->key || !id->cert)
        throw std::runtime_error("certificate key");

    X509_set_version(id->cert, 2);
    unsigned char serial[16];
    if (RAND_bytes(serial, sizeof serial) != 1)
        throw std::runtime_error("certificate serial");
    serial[0] &= 0x7f; // a positive serial number
    BIGNUM *bn = BN_bin2bn(serial, sizeof serial, nullptr);
    if (!bn || !BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(id->cert))) {
        BN_free(bn);
        throw std::runtime_error("certificate serial");
    }
    BN_free(bn);

    X509_gmtime_adj(X509_getm_notBefore(id->cert), -24L * 3600);
    X509_gmtime_adj(X509_getm_notAfter(id->cert), 10L * 24 * 3600);
    X509_set_pubkey(id->cert, id->key);

    X509_NAME *name = X509_get_subject_name(id->cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("Velmora local service"), -1, -1, 0);
    X509_set_issuer_name(id->cert, name);

    addExtension(id->cert, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(id->cert, NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(id->cert, NID_ext_key_usage, "serverAuth");
    addExtension(id->cert, NID_subject_key_identifier, "hash");
    addExtension(id->cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");

    if (X509_sign(id->cert, id->key, EVP_sha256()) <= 0)
        throw std::runtime_error("certificate signature");

    BIO *bio = BIO_new(BIO_s_mem());
    if (!bio || PEM_write_bio_X509(bio, id->cert) != 1) {
        BIO_free(bio);
        throw std::runtime_error("certificate text");
    }
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    id->pem.assign(data, static_cast<std::size_t>(size));
    BIO_free(bio);
    return id;
}

// The open connections that the server accepted on `port`: each socket's
// descriptor by its inode, which no other socket has while it is open.
std::map<ino_t, int> acceptedSockets(int port)
{
    std::map<ino_t, int> found;
    DIR *dir = opendir("/proc/self/fd");
    if (!dir)
        return found;
    const int own = dirfd(dir);
    while (dirent *entry = readdir(dir)) {
        char *end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own)
            continue;
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(int(fd), reinterpret_cast<sockaddr *>(&local), &localSize) != 0 ||
            localSize != sizeof local || local.sin_family != AF_INET)
            continue;
        if (ntohs(local.sin_port) != port || local.sin_addr.s_addr != htonl(INADDR_LOOPBACK))
            continue;
        // Only connected sockets: a listening one has no peer.
        if (getpeername(int(fd), reinterpret_cast<sockaddr *>(&peer), &peerSize) != 0)
            continue;
        struct stat info {};
        if (fstat(int(fd), &info) == 0)
            found[info.st_ino] = int(fd);
    }
    closedir(dir);
    return found;
}

// Ends every connection that the server accepted on `port`: shuts the
// sockets down (they stay open; the server closes them). Without this a
// client's idle keep-alive connection would hold stop() for the server's
// whole keep-alive time.
void shutDownAcceptedSockets(int port)
{
    for (const auto &[inode, fd] : acceptedSockets(port))
        ::shutdown(fd, SHUT_RDWR);
}

// The connection that the current handler serves: httplib serves each one on
// one worker thread, request after request, from accept to close.
struct Connection {
    int socket = -1;
    int requests = 0;
};
thread_local Connection connection;

// Ends the current connection without a byte of answer: the client sees it
// close; httplib's own answer then finds the socket shut.
void closeUnanswered()
{
    if (connection.socket >= 0)
        ::shutdown(connection.socket, SHUT_RDWR);
}

// An answer that the client cannot take for a whole one: the connection
// closes after `partial` of a longer declared body.
void closeMidAnswer(httplib::Response &res, int status, std::string partial, const std::string &contentType)
{
    res.status = status;
    const std::size_t declared = partial.size() + 64;
    res.set_content_provider(declared, contentType.empty() ? "application/json" : contentType,
                             [partial = std::move(partial)](std::size_t offset, std::size_t, httplib::DataSink &sink) {
                                 if (offset == 0 && !partial.empty())
                                     sink.write(partial.data(), partial.size());
                                 return false;
                             });
}

} // namespace

Reply Reply::json(std::string body, int status)
{
    Reply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

Reply Reply::drop()
{
    Reply reply;
    reply.mode = Mode::Drop;
    return reply;
}

Reply Reply::hang()
{
    Reply reply;
    reply.mode = Mode::Hang;
    return reply;
}

Reply Reply::unanswered()
{
    Reply reply;
    reply.mode = Mode::Unanswered;
    return reply;
}

Reply Reply::unansweredWhenReused(Reply answer)
{
    answer.mode = Mode::UnansweredWhenReused;
    return answer;
}

std::optional<std::string> Request::header(const std::string &name) const
{
    for (const auto &[key, value] : headers)
        if (sameName(key, name))
            return value;
    return std::nullopt;
}

struct LocalService::Impl {
    Scheme scheme = Scheme::Http;
    std::unique_ptr<Identity> identity;

    // Owned by the thread that calls start() and stop().
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    std::atomic<bool> threadDone{false};

    mutable std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    int port = 0;
    struct Script {
        std::vector<Reply> replies;
        std::size_t next = 0;
    };
    std::map<std::pair<std::string, std::string>, Script> scripts;
    Fallback fallback;
    std::vector<Request> log;
    int answering = 0; // requests inside handle(), hangs excepted
    int accepted = 0;
    int closeOnAccept = 0;
    // The accepted sockets open at the last accept; only the listening
    // thread uses it.
    std::set<ino_t> known;

    // Called on the listening thread right after each accept, before the
    // connection is served: the socket it gave is the one not open before.
    int acceptedNow();
    class Queue;
    long long releases = 0; // release() calls so far

    void handle(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader *reader);
    // The reply, and the number of releases before the request was logged.
    std::pair<Reply, long long> choose(const Request &request);
    // Waits up to `delay` (forever when absent); false when the service stops meanwhile.
    bool wait(std::optional<std::chrono::milliseconds> delay);
};

int LocalService::Impl::acceptedNow()
{
    int fd = -1;
    int fresh = 0;
    std::set<ino_t> open;
    int listening = 0;
    {
        std::lock_guard lock(mutex);
        listening = port;
    }
    for (const auto &[inode, socket] : acceptedSockets(listening)) {
        open.insert(inode);
        if (!known.count(inode)) {
            fd = socket;
            ++fresh;
        }
    }
    known = std::move(open);
    return fresh == 1 ? fd : -1;
}

// The task queue of the server: httplib's own pool, which learns of each
// connection as it is accepted, so that the connection can be closed at once
// or its handlers can close it.
class LocalService::Impl::Queue : public httplib::TaskQueue {
public:
    explicit Queue(Impl *impl) : _impl(impl), _pool(CPPHTTPLIB_THREAD_POOL_COUNT) {}

    void enqueue(std::function<void()> fn) override
    {
        const int socket = _impl->acceptedNow();
        bool close = false;
        {
            std::lock_guard lock(_impl->mutex);
            ++_impl->accepted;
            if (_impl->closeOnAccept > 0) {
                --_impl->closeOnAccept;
                close = true;
            }
        }
        if (close && socket >= 0) {
            // Closed at once, unread (shut down, it would still give what had
            // arrived). httplib goes on with a socket in its place whose peer
            // is gone: its first read ends there, and it closes it.
            int ended[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ended) == 0) {
                ::close(ended[1]);
                ::dup2(ended[0], socket);
                ::close(ended[0]);
            }
        }
        _pool.enqueue([fn = std::move(fn), socket] {
            connection = Connection{socket, 0};
            fn();
            connection = Connection{};
        });
    }
    void shutdown() override { _pool.shutdown(); }

private:
    Impl *_impl;
    httplib::ThreadPool _pool;
};

std::pair<Reply, long long> LocalService::Impl::choose(const Request &request)
{
    Fallback fb;
    long long released = 0;
    {
        std::lock_guard lock(mutex);
        log.push_back(request);
        released = releases;
        auto it = scripts.find({request.method, request.target});
        if (it != scripts.end() && !it->second.replies.empty()) {
            Script &script = it->second;
            const std::size_t index = std::min(script.next, script.replies.size() - 1);
            if (script.next < script.replies.size())
                ++script.next;
            return {script.replies[index], released};
        }
        fb = fallback;
    }
    if (!fb)
        return {notFound(), released};
    try {
        return {fb(request), released};
    } catch (...) {
        return {Reply::json(R"({"success":false,"message":"Local service failed"})", 500), released};
    }
}

bool LocalService::Impl::wait(std::optional<std::chrono::milliseconds> delay)
{
    std::unique_lock lock(mutex);
    if (!delay) {
        wake.wait(lock, [this] { return stopping; });
        return false;
    }
    return !wake.wait_for(lock, *delay, [this] { return stopping; });
}

void LocalService::Impl::handle(const httplib::Request &req, httplib::Response &res,
                                const httplib::ContentReader *reader)
{
    {
        std::lock_guard lock(mutex);
        ++answering;
    }
    // Counted out when the handler returns, or when it starts to hang.
    bool counted = true;
    auto uncount = [this, &counted] {
        if (!counted)
            return;
        counted = false;
        std::lock_guard lock(mutex);
        --answering;
    };
    struct Uncount {
        decltype(uncount) &run;
        ~Uncount() { run(); }
    } uncountAtEnd{uncount};

    const bool reused = ++connection.requests > 1;

    Request request;
    request.method = req.method;
    request.target = req.target;
    request.path = req.target.substr(0, req.target.find('?'));
    for (const auto &[name, value] : req.headers)
        request.headers.emplace_back(name, value);

    // Without a length or chunks there is no body: reading would wait for
    // one until the read times out.
    if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding"))
        reader = nullptr;

    bool bodyRead = true;
    if (reader && req.is_multipart_form_data()) {
        // httplib parses the form; its callbacks come in the order of the parts.
        bodyRead = (*reader)(
            [&](const httplib::MultipartFormData &part) {
                request.parts.push_back({part.name, part.filename, part.content_type, {}});
                return true;
            },
            [&](const char *data, std::size_t size) {
                request.parts.back().content.append(data, size);
                return true;
            });
    } else if (reader) {
        bodyRead = (*reader)([&](const char *data, std::size_t size) {
            request.body.append(data, size);
            return true;
        });
    } else {
        request.body = req.body;
    }
    if (!bodyRead) {
        // The body did not arrive whole (or the form was malformed).
        closeMidAnswer(res, 400, {}, {});
        return;
    }

    const std::pair<Reply, long long> chosen = choose(request);
    const Reply &reply = chosen.first;

    if (reply.held) {
        std::unique_lock lock(mutex);
        const long long released = chosen.second;
        wake.wait(lock, [this, released] { return stopping || releases > released; });
        if (stopping) {
            lock.unlock();
            closeMidAnswer(res, reply.status, {}, {});
            return;
        }
    }
    if (reply.delay.count() > 0 && !wait(reply.delay)) {
        closeMidAnswer(res, reply.status, {}, {});
        return;
    }
    switch (reply.mode) {
    case Reply::Mode::Unanswered:
        closeUnanswered();
        return;
    case Reply::Mode::UnansweredWhenReused:
        if (reused) {
            closeUnanswered();
            return;
        }
        [[fallthrough]];
    case Reply::Mode::Answer:
        res.status = reply.status;
        for (const auto &[name, value] : reply.headers)
            res.set_header(name, value);
        if (reply.contentType.empty())
            res.body = reply.body;
        else
            res.set_content(reply.body, reply.contentType);
        return;
    case Reply::Mode::Drop: {
        std::string partial = reply.body.empty() ? std::string(R"({"success":true,"items":[)")
                                                 : reply.body.substr(0, reply.body.size() / 2);
        closeMidAnswer(res, reply.status, std::move(partial), reply.contentType);
        return;
    }
    case Reply::Mode::Hang:
        uncount();
        wait(std::nullopt);
        closeMidAnswer(res, reply.status, {}, {});
        return;
    }
}

void LocalService::release()
{
    {
        std::lock_guard lock(_impl->mutex);
        ++_impl->releases;
    }
    _impl->wake.notify_all();
}

bool LocalService::busy() const
{
    std::lock_guard lock(_impl->mutex);
    return _impl->answering > 0;
}

LocalService::LocalService(Scheme scheme) : _impl(std::make_unique<Impl>())
{
    _impl->scheme = scheme;
    if (scheme == Scheme::Https)
        _impl->identity = makeIdentity();
}

LocalService::~LocalService()
{
    stop();
}

bool LocalService::start(int port)
{
    Impl &d = *_impl;
    if (d.server)
        return false;

    std::unique_ptr<httplib::Server> server;
    if (d.scheme == Scheme::Https)
        server = std::make_unique<httplib::SSLServer>(d.identity->cert, d.identity->key);
    else
        server = std::make_unique<httplib::Server>();
    if (!server->is_valid())
        return false;

    // SO_REUSEADDR only: httplib's default also sets SO_REUSEPORT, which
    // would let two services share one port.
    server->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server->set_tcp_nodelay(true);

    // httplib matches the decoded path; every path goes to one handler,
    // which matches the raw target itself.
    const std::string any = R"([\s\S]*)";
    Impl *impl = &d;
    server->new_task_queue = [impl] { return new Impl::Queue(impl); };
    auto plain = [impl](const httplib::Request &req, httplib::Response &res) { impl->handle(req, res, nullptr); };
    auto reading = [impl](const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &reader) {
        impl->handle(req, res, &reader);
    };
    server->Get(any, plain);
    server->Post(any, plain);
    server->Post(any, httplib::Server::HandlerWithContentReader(reading));
    server->Put(any, plain);
    server->Put(any, httplib::Server::HandlerWithContentReader(reading));
    server->Delete(any, plain);
    server->Delete(any, httplib::Server::HandlerWithContentReader(reading));

    const int bound = port == 0 ? server->bind_to_any_port(loopback) : (server->bind_to_port(loopback, port) ? port : -1);
    if (bound <= 0)
        return false;

    {
        std::lock_guard lock(d.mutex);
        d.stopping = false;
        d.port = bound;
    }
    d.threadDone = false;
    httplib::Server *raw = server.get();
    d.server = std::move(server);
    d.known.clear();
    d.thread = std::thread([raw, impl] {
        // A closed connection fails a write; it must not end the process.
        // The server's worker threads start from this one and keep the mask.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        raw->listen_after_bind();
        impl->threadDone = true;
    });
    // stop() only reaches a server that has begun listening.
    while (!d.server->is_running() && !d.threadDone)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (d.threadDone) {
        d.thread.join();
        d.server.reset();
        return false;
    }
    return true;
}

void LocalService::stop()
{
    Impl &d = *_impl;
    if (!d.server)
        return;
    int port = 0;
    {
        std::lock_guard lock(d.mutex);
        port = d.port;
    }
    d.server->stop();              // no new connections
    shutDownAcceptedSockets(port); // ends idle, held and delayed connections
    {
        std::lock_guard lock(d.mutex);
        d.stopping = true;
    }
    d.wake.notify_all(); // releases held and delayed handlers
    d.thread.join();
    d.server.reset();
}

int LocalService::port() const
{
    std::lock_guard lock(_impl->mutex);
    return _impl->port;
}

std::string LocalService::baseUrl() const
{
    const char *scheme = _impl->scheme == Scheme::Https ? "https" : "http";
    return std::string(scheme) + "://" + loopback + ":" + std::to_string(port()) + "/";
}

std::string LocalService::certificatePem() const
{
    return _impl->identity ? _impl->identity->pem : std::string();
}

void LocalService::script(const std::string &method, const std::string &target, Reply reply)
{
    script(method, target, std::vector<Reply>{std::move(reply)});
}

void LocalService::script(const std::string &method, const std::string &target, std::vector<Reply> replies)
{
    std::lock_guard lock(_impl->mutex);
    _impl->scripts[{method, target}] = Impl::Script{std::move(replies), 0};
}

void LocalService::clearScripts()
{
    std::lock_guard lock(_impl->mutex);
    _impl->scripts.clear();
}

void LocalService::setFallback(Fallback fallback)
{
    std::lock_guard lock(_impl->mutex);
    _impl->fallback = std::move(fallback);
}

std::vector<Request> LocalService::requests() const
{
    std::lock_guard lock(_impl->mutex);
    return _impl->log;
}

std::vector<Request> LocalService::requests(const std::string &method, const std::string &target) const
{
    std::lock_guard lock(_impl->mutex);
    std::vector<Request> found;
    for (const Request &request : _impl->log)
        if (request.method == method && request.target == target)
            found.push_back(request);
    return found;
}

void LocalService::clearRequests()
{
    std::lock_guard lock(_impl->mutex);
    _impl->log.clear();
    _impl->accepted = 0;
}

void LocalService::closeOnAccept(int count)
{
    std::lock_guard lock(_impl->mutex);
    _impl->closeOnAccept = count;
}

int LocalService::accepted() const
{
    std::lock_guard lock(_impl->mutex);
    return _impl->accepted;
}

} // namespace velmora::local
