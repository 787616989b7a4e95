#include "termination_signal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace velmora::launcher {

#ifdef Q_OS_UNIX

namespace {

// The pipe's writing end, for the signal handler (a plain int: the handler
// may touch nothing else).
volatile sig_atomic_t writeEnd = -1;

void onTerminate(int)
{
    const int saved = errno;
    const char byte = 1;
    if (writeEnd >= 0) {
        const ssize_t written = ::write(writeEnd, &byte, 1);
        (void)written;
    }
    errno = saved;
}

} // namespace

TerminationSignal::TerminationSignal()
{
    int ends[2] = {-1, -1};
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    _read = ends[0];
    _write = ends[1];
    writeEnd = _write;
    _notifier = std::make_unique<QSocketNotifier>(_read, QSocketNotifier::Read);
    QObject::connect(_notifier.get(), &QSocketNotifier::activated, _notifier.get(), [this] {
        char drained[16];
        while (::read(_read, drained, sizeof drained) > 0) {
        }
        // Not quit(): that asks every window to close first, and the main
        // window refuses while it hides in the tray.
        QCoreApplication::exit(0);
    });
    struct sigaction action {};
    action.sa_handler = onTerminate;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
}

TerminationSignal::~TerminationSignal()
{
    if (_write < 0)
        return;
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    writeEnd = -1;
    _notifier.reset();
    ::close(_read);
    ::close(_write);
}

#else

TerminationSignal::TerminationSignal() = default;
TerminationSignal::~TerminationSignal() = default;

#endif

} // namespace velmora::launcher
