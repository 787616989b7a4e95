#pragma once

#include "ui/common/released.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace velmora {

// Waits for `task` and yields its value while `owner` still lives; nothing when
// the owner was destroyed (or, a widget, released) during the wait, so the
// caller returns without touching it. One call per await: a second wait needs a second whileAlive.
template <typename T>
QCoro::Task<std::optional<T>> whileAlive(const QObject *owner, QCoro::Task<T> task)
{
    const QPointer<const QObject> guard(owner);
    T value = co_await std::move(task);
    if (!guard || isReleased(qobject_cast<const QWidget *>(guard.data())))
        co_return std::nullopt;
    co_return std::optional<T>(std::move(value));
}

// For a task without a value: whether the owner still lives after it.
QCoro::Task<bool> whileAlive(const QObject *owner, QCoro::Task<> task);

// The busy flag of one action and the controls it disables while it runs.
// A child of its screen: a hold that ends after the screen closed touches
// nothing. The action takes a hold first; while one is held every further
// take (a second click, a second Enter) gets none, so the action runs once.
// When the hold ends the controls are enabled again: a screen that disables
// one for reasons of its own applies them again on `changed`. A control that
// had the keyboard focus gives it for the busy time to what holds it (the
// sheet or the page around it, where Esc and Tab still work, and no field
// takes typed keys) and gets it back after, once the screen has applied its
// own rules on `changed`, unless the member moved it meanwhile or the control
// does not work then (it stays where it waited: never on the next control).
class Busy : public QObject {
    Q_OBJECT

public:
    // Ends the busy time when it goes (or when release() is called).
    class Hold {
    public:
        Hold() = default;
        Hold(Hold &&other) noexcept
            : _busy(std::exchange(other._busy, nullptr)), _held(std::exchange(other._held, false)) {}
        Hold &operator=(Hold &&other) noexcept;
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        ~Hold() { release(); }

        explicit operator bool() const { return _held; }
        void release();

    private:
        friend class Busy;
        explicit Hold(Busy *busy) : _busy(busy), _held(true) {}
        QPointer<Busy> _busy;
        bool _held = false;
    };

    explicit Busy(QObject *screen, QList<QWidget *> controls = {});

    // Disables `control` whenever the action is busy.
    void add(QWidget *control);
    bool isBusy() const { return _busy; }

    // A hold that makes the action busy, or an empty one when it is busy already.
    [[nodiscard]] Hold take();
    // The same for a write the controls follow (followWrite), held by the
    // app's writes and sent from elsewhere or from before: the controls are
    // held, but no action of this screen runs.
    [[nodiscard]] Hold takeFollowing(bool whileMade);
    // Busy because an action of its own runs (a send from here), not only
    // because it follows a write held elsewhere.
    bool acting() const { return _busy && !_following; }
    // The same for a screen still being made (what it follows is held as it
    // opens): its controls are disabled at once, so no press gets through,
    // and `changed` is told from the event loop, once the screen is whole.
    [[nodiscard]] Hold takeWhileMade();

signals:
    // After every change of the flag, so a screen can render its own rules.
    void changed(bool busy);

private:
    void _set(bool busy, bool tell = true);

    bool _busy = false;
    bool _following = false; // held by a followed write only
    quint64 _changes = 0; // a `changed` told later is dropped after a newer change
    QList<QPointer<QWidget>> _controls;
    QPointer<QWidget> _focused; // held by a control when the action began
    QPointer<QWidget> _waiting; // where it waits meanwhile
};

// Runs `reload` each time the data-change counter moves while `owner` lives.
void onDataChanged(QObject *owner, std::function<void()> reload);

} // namespace velmora
