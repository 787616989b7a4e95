#pragma once

#include <memory>

class QSocketNotifier;

namespace velmora::launcher {

// SIGTERM (the session ending, a service manager, `kill`) ends the program
// the way quitting does: the event loop ends, the app shuts down and
// everything is released in order. The signal handler only writes one byte
// to a pipe; the event loop reads it and quits. Nothing on Windows.
class TerminationSignal {
public:
    TerminationSignal();
    ~TerminationSignal();
    TerminationSignal(const TerminationSignal &) = delete;
    TerminationSignal &operator=(const TerminationSignal &) = delete;

private:
    std::unique_ptr<QSocketNotifier> _notifier;
    int _read = -1;
    int _write = -1;
};

} // namespace velmora::launcher
