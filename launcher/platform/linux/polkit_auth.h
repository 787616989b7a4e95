#pragma once

#include "platform/platform.h"

#include <QByteArray>
#include "platform/linux/lazy_bus.h"

#include <QDBusConnection>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace velmora::platform_linux {

// Local verification through the PolicyKit authority: the app's own action
// kAction (installed with the program as org.orvanest.velmora.policy, the
// member's own password for an active session) is checked for this process
// with interaction allowed, so the desktop's authentication agent asks
// (password, fingerprint, whatever it offers). Every call is asynchronous;
// nothing blocks the UI thread.
class PolkitAuth final : public platform::LocalAuth {
public:
    static constexpr const char *kService = "org.freedesktop.PolicyKit1";
    static constexpr const char *kPath = "/org/freedesktop/PolicyKit1/Authority";
    static constexpr const char *kInterface = "org.freedesktop.PolicyKit1.Authority";
    static constexpr const char *kAction = "org.orvanest.velmora.unlock";

    // The process as the authority identifies it: pid, start time (clock
    // ticks after boot, field 22 of /proc/<pid>/stat) and real uid.
    struct Process {
        quint32 pid = 0;
        quint64 startTime = 0;
        qint32 uid = -1;
    };
    using Subject = std::function<std::optional<Process>()>;

    // `bus` is the system bus in the program. A prompt still open after
    // `promptLimit` is cancelled and counts as refused; the question of
    // isSupported() waits at most `queryLimit`. `subject` names the process
    // to verify for: this one in the program (a test names another).
    explicit PolkitAuth(LazyBus bus = LazyBus::system(),
                        std::chrono::milliseconds promptLimit = std::chrono::minutes(2),
                        std::chrono::milliseconds queryLimit = std::chrono::seconds(10), Subject subject = {});
    // Cancels the prompts still open, so that no dialog outlives the program.
    ~PolkitAuth() override;
    PolkitAuth(const PolkitAuth &) = delete;
    PolkitAuth &operator=(const PolkitAuth &) = delete;

    // True when the authority, asked without interaction, grants kAction or
    // would ask for it; false when there is no authority, it does not know
    // the action or refuses it outright; absent when the question itself
    // failed (no answer in time).
    QCoro::Task<std::optional<bool>> isSupported() override;
    // Verified only when the authority says authorised; unavailable when it
    // hands the challenge back (no agent to ask), is not there or fails;
    // refused when the prompt was dismissed, not passed or not answered in
    // time. The prompt's text is the action's message in the desktop's
    // language, so `reason` is not sent: the authority refuses details from
    // an unprivileged caller.
    QCoro::Task<platform::Verification> authenticate(QString reason) override;

    // This process; absent when its start time cannot be read.
    static std::optional<Process> thisProcess();
    // The start time from the text of /proc/<pid>/stat; absent when malformed.
    static std::optional<quint64> startTimeFromStat(const QByteArray &stat);

private:
    void cancel(const QString &cancellationId);

    LazyBus _bus;
    Subject _subject;
    std::chrono::milliseconds _promptLimit;
    std::chrono::milliseconds _queryLimit;
    std::set<QString> _open; // cancellation ids of the prompts in flight
    quint64 _asked = 0;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);
};

} // namespace velmora::platform_linux
