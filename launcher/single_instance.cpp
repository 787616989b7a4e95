#include "single_instance.h"

#include "platform/windows/toast_activation.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QFile>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <utility>

#ifdef Q_OS_WIN
#include "platform/windows/single_instance_mutex.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace velmora::launcher {

namespace {

constexpr const char *kBaseName = "Orvanest.Velmora.SingleInstance";
// A request is one short line ("activate", a blank, a token); anything
// longer is not ours.
constexpr qsizetype kMaxLine = 16 + SingleInstance::kMaxToken;
// A peer that says nothing is let go after this long.
constexpr int kPeerTimeoutMs = 2000;

#ifndef Q_OS_WIN
QString runtimeFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

// The socket lives in the user's own runtime folder; the peer's user is
// checked as well, so that nobody else can make this user's window jump.
bool peerIsThisUser(qintptr descriptor)
{
#ifdef SO_PEERCRED
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return false;
    return credentials.uid == geteuid();
#else
    uid_t user = 0;
    gid_t group = 0;
    return getpeereid(static_cast<int>(descriptor), &user, &group) == 0 && user == geteuid();
#endif
}
#endif

bool isToken(QByteArrayView token)
{
    if (token.isEmpty() || token.size() > SingleInstance::kMaxToken)
        return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

} // namespace

QByteArray SingleInstance::request(const QString &token)
{
    const QByteArray bytes = token.toUtf8();
    if (!isToken(bytes))
        return kRequest;
    return QByteArray(kRequest) + ' ' + bytes;
}

std::optional<QString> SingleInstance::tokenOf(const QByteArray &line)
{
    if (line == kRequest)
        return QString();
    const QByteArray prefix = QByteArray(kRequest) + ' ';
    if (!line.startsWith(prefix) || !isToken(QByteArrayView(line).sliced(prefix.size())))
        return std::nullopt;
    return QString::fromLatin1(line.sliced(prefix.size()));
}

QByteArray SingleInstance::clickRequest(const QString &launch)
{
    if (!windows::IsToastLaunch(launch.toStdWString()))
        return {};
    return QByteArray(kClick) + ' ' + launch.toLatin1();
}

std::optional<QString> SingleInstance::launchOf(const QByteArray &line)
{
    const QByteArray prefix = QByteArray(kClick) + ' ';
    if (!line.startsWith(prefix))
        return std::nullopt;
    const QString launch = QString::fromLatin1(line.sliced(prefix.size()));
    if (!windows::IsToastLaunch(launch.toStdWString()))
        return std::nullopt;
    return launch;
}

QString SingleInstance::startupToken()
{
    const QString activation = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return activation.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : activation;
}

SingleInstance::SingleInstance()
{
#ifdef Q_OS_WIN
    _channel = QString::fromLatin1(kBaseName) + QLatin1Char('.') +
               QString::fromStdString(windows::UserSessionTag());
#else
    const QString folder = runtimeFolder();
    if (!folder.isEmpty()) {
        const QString base = QDir(folder).filePath(QString::fromLatin1(kBaseName));
        _channel = base + QStringLiteral(".socket");
        _lockPath = base + QStringLiteral(".lock");
    }
#endif
}

SingleInstance::~SingleInstance()
{
    // The channel closes before the lock goes, so that a copy that takes the
    // lock next finds no listener of ours.
    _server.reset();
#ifndef Q_OS_WIN
    if (_lock >= 0)
        ::close(_lock);
#endif
}

bool SingleInstance::claim()
{
#ifdef Q_OS_WIN
    if (!windows::EnsureSingleInstance())
        return false;
#else
    if (_lockPath.isEmpty()) {
        qWarning().noquote() << "Launcher: single instance not checked (no runtime folder)";
        return true;
    }
    // flock(): the system lets go of the lock when the holder ends, however
    // it ends, so a copy that was killed leaves nothing stale, and a copy that
    // runs for weeks keeps it. Nothing is written, so nothing waits for the
    // disk (QLockFile syncs its file, some milliseconds before the first
    // frame where the runtime folder is on a disk).
    const QByteArray path = QFile::encodeName(_lockPath);
    _lock = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_lock < 0) {
        qWarning().noquote() << "Launcher: single instance not checked (lock file" << _lockPath << "not opened)";
        return true;
    }
    if (::flock(_lock, LOCK_EX | LOCK_NB) != 0) {
        const int why = errno;
        ::close(std::exchange(_lock, -1));
        if (why == EWOULDBLOCK)
            return false;
        qWarning().noquote() << "Launcher: single instance not checked (lock file" << _lockPath << "not taken)";
        return true;
    }
#endif
    return true;
}

bool SingleInstance::listen()
{
    if (_server || _channel.isEmpty())
        return false;
#ifndef Q_OS_WIN
    // A socket file left by a killed copy would block the listener; the
    // lock says that no live copy uses it.
    QLocalServer::removeServer(_channel);
#endif
    _server = std::make_unique<QLocalServer>();
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(_channel)) {
        qWarning().noquote() << "Launcher: second starts not heard (" + _server->errorString() + ")";
        _server.reset();
        return false;
    }
    QObject::connect(_server.get(), &QLocalServer::newConnection, _server.get(), [this] { accept(); });
    return true;
}

void SingleInstance::setComeForward(std::function<bool(const QString &token)> comeForward)
{
    _comeForward = std::move(comeForward);
}

void SingleInstance::setClicked(std::function<bool(const QString &launch)> clicked)
{
    _clicked = std::move(clicked);
}

void SingleInstance::accept()
{
    while (QLocalSocket *peer = _server->nextPendingConnection()) {
        QObject::connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
#ifndef Q_OS_WIN
        if (!peerIsThisUser(peer->socketDescriptor())) {
            peer->abort();
            peer->deleteLater();
            continue;
        }
#endif
        auto received = std::make_shared<QByteArray>();
        QObject::connect(peer, &QLocalSocket::readyRead, peer, [this, peer, received] { answer(peer, received); });
        QTimer::singleShot(kPeerTimeoutMs, peer, [peer] {
            peer->abort();
            peer->deleteLater();
        });
        if (peer->bytesAvailable() > 0)
            answer(peer, received);
    }
}

void SingleInstance::answer(QLocalSocket *peer, const std::shared_ptr<QByteArray> &received)
{
    if (received->contains('\n'))
        return; // answered already
    received->append(peer->read(kMaxLine + 1 - received->size()));
    const qsizetype end = received->indexOf('\n');
    if (end < 0) {
        if (received->size() > kMaxLine) {
            peer->abort();
            peer->deleteLater();
        }
        return;
    }
    const QByteArray line = received->left(end);
    QByteArray reply;
    if (const std::optional<QString> token = tokenOf(line)) {
        const bool shown = _comeForward && _comeForward(*token);
        reply = shown ? kShown : kNotReady;
    } else if (const std::optional<QString> launch = launchOf(line)) {
        const bool taken = _clicked && _clicked(*launch);
        reply = taken ? kTaken : kNotReady;
    } else {
        peer->abort();
        peer->deleteLater();
        return;
    }
    peer->write(reply + '\n');
    peer->disconnectFromServer();
}

QByteArray SingleInstance::askRunningCopy(const QString &token, int timeoutMs) const
{
    return exchange(request(token), timeoutMs);
}

QByteArray SingleInstance::passClick(const QString &launch, int timeoutMs) const
{
    const QByteArray line = clickRequest(launch);
    return line.isEmpty() ? QByteArray() : exchange(line, timeoutMs);
}

QByteArray SingleInstance::exchange(const QByteArray &line, int timeoutMs) const
{
    if (_channel.isEmpty())
        return {};
    QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(_channel);
    if (!socket.waitForConnected(static_cast<int>(deadline.remainingTime())))
        return {};
#ifdef Q_OS_WIN
    // Windows lets the program in front hand the foreground on; without
    // this the running copy could only flash its taskbar button (a click
    // while the app is locked brings its window up).
    windows::AllowPipeServerToComeForward(reinterpret_cast<void *>(socket.socketDescriptor()));
#endif
    socket.write(line + '\n');
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return {};
    QByteArray reply;
    while (!reply.contains('\n') && reply.size() <= kMaxLine) {
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            break;
        reply += socket.readAll();
    }
    reply += socket.readAll();
    const qsizetype end = reply.indexOf('\n');
    return end < 0 ? QByteArray() : reply.left(end);
}

} // namespace velmora::launcher
