#include "ui/common/wait.h"
#include "ui/common/busy_turn.h"
#include "ui/common/keyboard_rule.h"

#include "core/app_state.h"
#include "core/writes.h"

#include <QApplication>
#include <qcoro/qcorosignal.h>

namespace velmora {

namespace {

// Wakes a waiting turn, from the event loop, once its Busy is free or gone:
// never inside the hold's release, whose action is still unwinding.
class TurnWait : public QObject {
    Q_OBJECT

public:
    explicit TurnWait(Busy *busy)
    {
        const auto wake = [this] { QMetaObject::invokeMethod(this, &TurnWait::free, Qt::QueuedConnection); };
        connect(busy, &Busy::changed, this, [wake](bool busy) {
            if (!busy)
                wake();
        });
        connect(busy, &QObject::destroyed, this, wake);
        // A turn of a session that ended is given up at once.
        if (Writes *writes = Writes::instance())
            connect(writes, &Writes::sessionEnded, this, wake);
    }

signals:
    void free();
};

} // namespace

QCoro::Task<bool> whileAlive(const QObject *owner, QCoro::Task<> task)
{
    const QPointer<const QObject> guard(owner);
    co_await std::move(task);
    co_return guard && !isReleased(qobject_cast<const QWidget *>(guard.data()));
}

Busy::Hold &Busy::Hold::operator=(Hold &&other) noexcept
{
    if (this != &other) {
        release();
        _busy = std::exchange(other._busy, nullptr);
        _held = std::exchange(other._held, false);
    }
    return *this;
}

void Busy::Hold::release()
{
    if (!_held)
        return;
    _held = false;
    if (Busy *busy = _busy.data())
        busy->_set(false);
    _busy = nullptr;
}

Busy::Busy(QObject *screen, QList<QWidget *> controls) : QObject(screen)
{
    keepKeysAimed();
    for (QWidget *control : controls)
        add(control);
}

void Busy::add(QWidget *control)
{
    if (!control)
        return;
    _controls.removeIf([](const QPointer<QWidget> &known) { return known.isNull(); });
    for (const QPointer<QWidget> &known : _controls)
        if (known == control)
            return;
    _controls.append(control);
    if (_busy)
        control->setEnabled(false);
}

Busy::Hold Busy::take()
{
    if (_busy)
        return Hold();
    _set(true);
    return Hold(this);
}

Busy::Hold Busy::takeFollowing(bool whileMade)
{
    Hold hold = whileMade ? takeWhileMade() : take();
    if (hold)
        _following = true;
    return hold;
}

Busy::Hold Busy::takeWhileMade()
{
    if (_busy)
        return Hold();
    _set(true, false);
    // A newer change told its own `changed`; a Busy gone takes this with it.
    QMetaObject::invokeMethod(
        this,
        [this, change = _changes] {
            if (_changes == change)
                emit changed(_busy);
        },
        Qt::QueuedConnection);
    return Hold(this);
}

QCoro::Task<Busy::Hold> takeTurn(Busy *busy)
{
    const QPointer<Busy> self(busy);
    // The turn belongs to the session it was asked in.
    const QPointer<Writes> writes(Writes::instance());
    const quint64 session = writes ? writes->session() : 0;
    const auto ended = [&writes, session] { return writes && writes->session() != session; };
    // In the order the turns were asked for: each wakes in the order it was
    // connected, and one that finds the action busy again waits anew.
    while (self && self->isBusy() && !ended()) {
        TurnWait wait(self);
        co_await qCoro(&wait, &TurnWait::free);
    }
    if (!self || ended())
        co_return Busy::Hold();
    co_return self->take();
}

namespace {

// Where the focus waits while `control` is disabled: the nearest place around
// it that the busy time leaves enabled (a sheet, a page's scroll area, a
// page), else its window. Keys go on to where they went from the control:
// Esc still reaches the sheet or the page, and Tab goes on from there;
// nothing takes typed text.
QWidget *waitingPlace(QWidget *control, const QList<QPointer<QWidget>> &controls)
{
    return focusPlace(control, [&controls](const QWidget *widget) {
        for (const QPointer<QWidget> &held : controls)
            if (held && (held == widget || held->isAncestorOf(widget)))
                return true;
        return false;
    });
}

} // namespace

void Busy::_set(bool busy, bool tell)
{
    _busy = busy;
    _following = false;
    ++_changes;
    if (busy) {
        // A control that is disabled with the focus would hand it on down the
        // tab chain, into the next field with its text selected, where the
        // member's next key would replace it, or onto a button that acts. The
        // focus waits around it (also in a window that is not the active one,
        // whose focus comes back when it is).
        _focused = nullptr;
        _waiting = nullptr;
        for (const QPointer<QWidget> &control : std::as_const(_controls)) {
            QWidget *focus = control ? control->window()->focusWidget() : nullptr;
            if (focus && (control == focus || control->isAncestorOf(focus))) {
                _focused = focus;
                _waiting = waitingPlace(control, _controls);
                if (_waiting)
                    _waiting->setFocus(Qt::OtherFocusReason);
                else
                    focus->clearFocus();
                break;
            }
        }
    }
    for (const QPointer<QWidget> &control : std::as_const(_controls))
        if (control)
            control->setEnabled(!busy);
    const QPointer<QWidget> back = busy ? nullptr : std::exchange(_focused, nullptr);
    const QPointer<QWidget> waiting = busy ? nullptr : std::exchange(_waiting, nullptr);
    const QPointer<Busy> self(this);
    // The screen applies its own rules first (a Send that stays off while the
    // sale waits), so the focus goes back only onto a control that works.
    if (tell)
        emit changed(busy);
    if (!self || !back)
        return;
    // Back where it was, unless the member put it somewhere meanwhile.
    QWidget *now = back->window()->focusWidget();
    const bool waited = !now || now == waiting.data() || isFocusPlace(now);
    if (waited && back->isEnabled() && back->isVisible())
        back->setFocus(Qt::OtherFocusReason);
}

void onDataChanged(QObject *owner, std::function<void()> reload)
{
    AppState *state = AppState::instance();
    if (!owner || !state || !reload)
        return;
    QObject::connect(state, &AppState::changed, owner,
                     [state, seen = state->version, reload = std::move(reload)]() mutable {
                         if (state->version == seen)
                             return;
                         seen = state->version;
                         reload();
                     });
}

} // namespace velmora

#include "wait.moc"
