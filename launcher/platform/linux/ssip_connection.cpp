#include "platform/linux/ssip_connection.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace velmora::platform_linux {

namespace {

using Clock = std::chrono::steady_clock;

// A reply larger than this is not the service's: some 13,000 voices fit.
constexpr qsizetype kMaxBuffer = 64 * 1024 * 1024;

int remainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return int(std::clamp<long long>(left, 0, 1000 * 1000));
}

void pause(int ms)
{
    ::poll(nullptr, 0, ms);
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether a process stands stopped by a signal (SIGSTOP, SIGTSTP); a
// debugger's stop does not count.
bool standsStopped(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.read(512);
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && line.at(close + 2) == 'T';
}

// Our starts of the service, one at a time for the whole process: the first
// process of the start we spawned, from its spawn until it was reaped. It
// comes up on the socket (or finds one running and leaves), then ends; while
// it runs, the pid file it holds keeps any other start from coming up. A
// start may outlive the connect that made it (a busy machine slows it past
// the limit): it is left to finish, and the next connect waits for it rather
// than start another beside it. A start that stands stopped is ended, at the
// limit of the connect that waits for it or by the next connect, since it
// holds the pid file (and maybe the socket, unanswered) and would come up
// only if someone continued it; nothing of it stays in the way of the next
// start, which replaces its pid file and its socket. Its id stays ours until
// it is reaped, so a signal never hits another process. Never destroyed: a
// connect may still run on a thread left behind at the app's end.
class Starts {
public:
    enum class Outcome {
        Running, // it has not ended yet
        Ended,   // by itself: the service is up, or another start's is coming
        Cut,     // ended by a signal, before it was done
    };

    static Starts &instance()
    {
        static Starts &starts = *new Starts;
        return starts;
    }

    // Reaps a start that ended meanwhile, and ends one that stands stopped.
    void tidy()
    {
        QMutexLocker locked(&_lock);
        settle();
    }

    // Makes sure a start is under way: the one still running, else a fresh
    // one. Its id in `pid`; false, with the reason, when none could be made.
    bool begin(const QByteArray &path, pid_t *pid, QString *error)
    {
        QMutexLocker locked(&_lock);
        settle();
        if (_pid == 0 && !spawn(path, error))
            return false;
        *pid = _pid;
        return true;
    }

    // How the start `pid` stands; one reaped meanwhile by another connect
    // (on another thread) as it ended then.
    Outcome outcome(pid_t pid)
    {
        QMutexLocker locked(&_lock);
        if (pid == _pid)
            return check();
        return pid == _lastPid ? _lastOutcome : Outcome::Ended;
    }

    // The connect that waited for `pid` gives up: a start that stands
    // stopped is ended; one that is merely slow goes on, for the next.
    void giveUp(pid_t pid)
    {
        QMutexLocker locked(&_lock);
        if (pid == _pid)
            settle();
    }

private:
    bool spawn(const QByteArray &path, QString *error)
    {
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        // It writes its log to the terminal: not to the app's.
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&files, 1, 2);
        // Nothing of the app's stays open in a service that outlives it.
        posix_spawn_file_actions_addclosefrom_np(&files, 3);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // The speech thread holds back SIGPIPE: the service must not.
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (const int signal : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM})
            sigaddset(&defaults, signal);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        QByteArray program("speech-dispatcher"), spawn("--spawn"), method("--communication-method"),
            unixSocket("unix_socket"), socketPath("--socket-path"), where(path);
        char *arguments[] = {program.data(), spawn.data(), method.data(), unixSocket.data(),
                             socketPath.data(), where.data(), nullptr};
        pid_t child = 0;
        const int started = posix_spawnp(&child, program.constData(), &files, &attributes, arguments, environ);
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&files);
        if (started != 0) {
            *error = started == ENOENT ? QStringLiteral("speech-dispatcher is not installed")
                                       : QStringLiteral("speech-dispatcher could not be started: ") + systemError(started);
            return false;
        }
        _pid = child;
        return true;
    }

    void settle()
    {
        if (_pid != 0 && check() == Outcome::Running && standsStopped(_pid))
            end();
    }

    // How the start under way stands; reaped when it ended.
    Outcome check()
    {
        int status = 0;
        pid_t ended = 0;
        do {
            ended = ::waitpid(_pid, &status, WNOHANG);
        } while (ended < 0 && errno == EINTR);
        if (ended == 0)
            return Outcome::Running;
        // Reaped by someone else (ended < 0) counts as ended by itself: the
        // connection tells whether the service came up.
        const Outcome outcome = ended == _pid && WIFSIGNALED(status) ? Outcome::Cut : Outcome::Ended;
        done(outcome);
        return outcome;
    }

    void end()
    {
        ::kill(_pid, SIGKILL);
        int status = 0;
        while (::waitpid(_pid, &status, 0) < 0 && errno == EINTR) {
        }
        done(Outcome::Cut);
    }

    void done(Outcome outcome)
    {
        _lastPid = std::exchange(_pid, 0);
        _lastOutcome = outcome;
    }

    QMutex _lock;
    pid_t _pid = 0; // the start under way, not yet reaped
    pid_t _lastPid = 0;
    Outcome _lastOutcome = Outcome::Ended;
};

// The service's folder in the session's runtime folder.
QString serviceFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QDir::homePath() + QStringLiteral("/.cache");
    return runtime + QStringLiteral("/speech-dispatcher");
}

// Whether a service holds its pid file: one is running, or another
// program's start of it is still under way (every other start then leaves
// at once). The file is locked for as long as its process lives.
bool pidFileHeld()
{
    const QByteArray path = QFile::encodeName(serviceFolder() + QStringLiteral("/pid/speech-dispatcher.pid"));
    const int file = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (file < 0)
        return false;
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = ::fcntl(file, F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    ::close(file);
    return held;
}

} // namespace

QString SsipConnection::socketPath()
{
    const QByteArray address = qgetenv("SPEECHD_ADDRESS");
    const QByteArray local("unix_socket:");
    if (address.startsWith(local) && address.size() > local.size())
        return QString::fromLocal8Bit(address.mid(local.size()));
    return serviceFolder() + QStringLiteral("/speechd.sock");
}

std::unique_ptr<SsipConnection> SsipConnection::open(const QByteArray &component, bool start,
                                                     std::chrono::milliseconds limit, Failure *why, QString *error)
{
    const Clock::time_point deadline = Clock::now() + limit;
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof(address.sun_path))) {
        *why = Failure::NoService;
        *error = QStringLiteral("the path of speech-dispatcher's socket is too long");
        return nullptr;
    }
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    Starts &starts = Starts::instance();
    if (start)
        starts.tidy();
    bool startedOnce = false;
    pid_t starting = 0; // the start of ours this connect waits for
    int closedTries = 0;
    for (;;) {
        const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (socket < 0) {
            *why = Failure::NoService;
            *error = QStringLiteral("no socket for speech-dispatcher: ") + systemError(errno);
            return nullptr;
        }
        if (::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0) {
            const int failed = errno;
            ::close(socket);
            if (failed == EINTR)
                continue;
            if (failed == EAGAIN) {
                // Its queue of connections is full: it takes none.
                *why = Failure::NotAnswering;
                *error = QStringLiteral("speech-dispatcher does not answer");
                return nullptr;
            }
            if (failed != ENOENT && failed != ECONNREFUSED) {
                *why = Failure::NoService;
                *error = QStringLiteral("speech-dispatcher could not be reached: ") + systemError(failed);
                return nullptr;
            }
            if (start && !startedOnce) {
                startedOnce = true;
                if (!starts.begin(path, &starting, error)) {
                    *why = Failure::NoService;
                    return nullptr;
                }
                pause(std::min(20, remainingMs(deadline)));
                continue;
            }
            if (starting != 0) {
                switch (starts.outcome(starting)) {
                case Starts::Outcome::Running:
                    break;
                case Starts::Outcome::Ended:
                    starting = 0;
                    break;
                case Starts::Outcome::Cut:
                    // Killed before it was done: the next start may well come up.
                    *why = Failure::StartUnfinished;
                    *error = QStringLiteral("speech-dispatcher was ended during its start");
                    return nullptr;
                }
            }
            // Started, by us or by another program at the same time: it may
            // still be making its socket.
            if (startedOnce && remainingMs(deadline) > 0) {
                pause(std::min(starting != 0 ? 20 : 50, remainingMs(deadline)));
                continue;
            }
            if (starting != 0 || (startedOnce && pidFileHeld())) {
                // Slowed or stopped: the start did not finish in time, ours
                // or the one of another program that ours found under way.
                if (starting != 0)
                    starts.giveUp(starting);
                *why = Failure::StartUnfinished;
                *error = QStringLiteral("speech-dispatcher did not start in time");
                return nullptr;
            }
            *why = Failure::NoService;
            *error = startedOnce ? QStringLiteral("speech-dispatcher did not start")
                                 : QStringLiteral("speech-dispatcher is not running");
            return nullptr;
        }
        std::unique_ptr<SsipConnection> connection(new SsipConnection(socket));
        const Reply named =
            connection->command("SET SELF CLIENT_NAME user:velmora:" + component, std::chrono::milliseconds(remainingMs(deadline)));
        if (named.ok())
            return connection;
        // A service that was ending took the connection and closed it: a
        // fresh try finds it gone (and starts another) or finds the next one.
        if (connection->failure() == Failure::Closed && ++closedTries < 3 && remainingMs(deadline) > 0) {
            startedOnce = false;
            starting = 0;
            pause(std::min(50, remainingMs(deadline)));
            continue;
        }
        *why = named.code != 0 ? Failure::Garbled : connection->failure();
        *error = named.code != 0 ? QStringLiteral("speech-dispatcher refused the connection (%1)").arg(named.code)
                                 : connection->failureText();
        return nullptr;
    }
}

SsipConnection::SsipConnection(int socket) : _socket(socket) {}

SsipConnection::~SsipConnection()
{
    // A goodbye the service may read or not; nothing waits for it.
    if (!closed())
        (void)::send(_socket, "QUIT\r\n", 6, MSG_NOSIGNAL | MSG_DONTWAIT);
    ::close(_socket);
}

QString SsipConnection::failureText() const
{
    switch (_failure.load()) {
    case Failure::None:
        break;
    case Failure::NoService:
        return QStringLiteral("speech-dispatcher is not running");
    case Failure::NotAnswering:
        return QStringLiteral("speech-dispatcher does not answer");
    case Failure::StartUnfinished:
        return QStringLiteral("speech-dispatcher did not finish its start");
    case Failure::Closed:
        return QStringLiteral("the connection to speech-dispatcher closed");
    case Failure::Garbled:
        return QStringLiteral("speech-dispatcher answered something unexpected");
    }
    return QString();
}

void SsipConnection::fail(Failure failure)
{
    Failure none = Failure::None;
    if (_failure.compare_exchange_strong(none, failure) && failure != Failure::Closed) {
        // What it says later would be read as the reply to another command.
        ::shutdown(_socket, SHUT_RDWR);
    }
}

void SsipConnection::cutOff()
{
    fail(Failure::Closed);
    ::shutdown(_socket, SHUT_RDWR);
}

bool SsipConnection::send(const QByteArray &data, Clock::time_point deadline)
{
    qsizetype sent = 0;
    while (sent < data.size()) {
        if (closed())
            return false;
        const ssize_t wrote = ::send(_socket, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (wrote > 0) {
            sent += wrote;
            continue;
        }
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd waiting{_socket, POLLOUT, 0};
            const int ready = ::poll(&waiting, 1, remainingMs(deadline));
            if (ready == 0) {
                fail(Failure::NotAnswering);
                return false;
            }
            continue;
        }
        fail(Failure::Closed);
        return false;
    }
    return true;
}

bool SsipConnection::fill()
{
    char chunk[16384];
    for (;;) {
        const ssize_t got = ::recv(_socket, chunk, sizeof(chunk), MSG_DONTWAIT);
        if (got > 0) {
            _buffer.append(chunk, got);
            if (_buffer.size() > kMaxBuffer) {
                fail(Failure::Garbled);
                return false;
            }
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false; // ended (0), or an error
    }
}

bool SsipConnection::readLine(QByteArray *line, Clock::time_point deadline)
{
    bool ended = false;
    for (;;) {
        const qsizetype end = _buffer.indexOf('\n');
        if (end >= 0) {
            *line = _buffer.left(end);
            _buffer.remove(0, end + 1);
            if (line->endsWith('\r'))
                line->chop(1);
            return true;
        }
        if (ended || closed()) {
            fail(Failure::Closed);
            return false;
        }
        pollfd waiting{_socket, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, remainingMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            fail(Failure::NotAnswering);
            return false;
        }
        // Lines that came before an end are still read.
        ended = !fill();
    }
}

bool SsipConnection::take(const QByteArray &line, Reply *reply)
{
    const auto digit = [&line](int at) { return line.at(at) >= '0' && line.at(at) <= '9'; };
    if (line.size() < 4 || !digit(0) || !digit(1) || !digit(2) || (line.at(3) != '-' && line.at(3) != ' ')) {
        fail(Failure::Garbled);
        return true;
    }
    const int code = line.left(3).toInt();
    const bool last = line.at(3) == ' ';
    if (code >= 700 && code < 800) {
        // News: "7NN-message", "7NN-client", ..., "7NN NAME".
        if (!_inNews) {
            _inNews = true;
            _news = News{code, 0};
            _newsLines = 0;
        }
        if (!last) {
            if (_newsLines++ == 0)
                _news.message = line.mid(4).trimmed().toLongLong();
            return false;
        }
        _inNews = false;
        if (_onNews)
            _onNews(_news);
        return false;
    }
    if (!reply)
        return false; // a reply nobody waits for
    if (!last) {
        reply->lines.append(line.mid(4));
        return false;
    }
    reply->code = code;
    return true;
}

SsipConnection::Reply SsipConnection::command(const QByteArray &line, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    if (!send(line + "\r\n", deadline))
        return Reply{};
    return awaitReply(deadline);
}

SsipConnection::Reply SsipConnection::speak(const QString &text, std::chrono::milliseconds limit)
{
    const Clock::time_point deadline = Clock::now() + limit;
    const Reply receiving = command("SPEAK", limit);
    if (receiving.code != 230)
        return receiving;
    // The text's lines end with "\r\n"; a line that begins with a dot gets
    // another, and a line of a dot alone ends the text.
    QByteArray body;
    for (QByteArray part : text.toUtf8().split('\n')) {
        if (part.endsWith('\r'))
            part.chop(1);
        if (part.startsWith('.'))
            body.append('.');
        body.append(part).append("\r\n");
    }
    body.append(".\r\n");
    if (!send(body, deadline))
        return Reply{};
    return awaitReply(deadline);
}

SsipConnection::Reply SsipConnection::awaitReply(Clock::time_point deadline)
{
    Reply reply;
    QByteArray got;
    while (readLine(&got, deadline)) {
        if (take(got, &reply))
            return replied(reply);
    }
    return Reply{};
}

SsipConnection::Reply SsipConnection::replied(const Reply &reply)
{
    // News read in with the reply is told now: the socket has nothing left
    // to read, so the event loop would not come back for it until the next
    // news (a text's start would be told only at its end).
    QByteArray line;
    const Clock::time_point now = Clock::now();
    while (!closed() && _buffer.contains('\n') && readLine(&line, now))
        take(line, nullptr);
    return closed() ? Reply{} : reply;
}

void SsipConnection::readNews()
{
    if (closed())
        return;
    const bool open = fill();
    const Clock::time_point now = Clock::now();
    QByteArray line;
    while (_buffer.contains('\n') && readLine(&line, now))
        take(line, nullptr);
    if (!open)
        fail(Failure::Closed);
}

} // namespace velmora::platform_linux
