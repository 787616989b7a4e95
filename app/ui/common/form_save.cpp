#include "ui/common/form_save.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/writes.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_turn.h"
#include "ui/common/error_line.h"
#include "ui/common/keyboard_rule.h"
#include "ui/common/line_input.h"
#include "ui/common/page_value.h"
#include "ui/common/released.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace velmora {

namespace {

// The box layout under `layout` that holds `widget`, and its index there.
std::pair<QBoxLayout *, int> layoutPlace(QLayout *layout, QWidget *widget)
{
    if (auto *box = qobject_cast<QBoxLayout *>(layout); box && box->indexOf(widget) >= 0)
        return {box, box->indexOf(widget)};
    for (int i = 0; i < layout->count(); ++i)
        if (QLayout *inner = layout->itemAt(i)->layout())
            if (auto found = layoutPlace(inner, widget); found.first)
                return found;
    return {nullptr, -1};
}

} // namespace

QString WriteOf::key() const
{
    return Writes::key(path, record);
}

namespace {

// The window a write's late outcome is told over: the one its screen was
// in while it shows, else the one the member is using.
QWidget *shownWindow(QWidget *window)
{
    if (window && window->isVisible())
        return window;
    if (QWidget *active = QApplication::activeWindow())
        return active->window();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->isVisible() && top->isWindow() && top->windowType() == Qt::Window)
            return top;
    return nullptr;
}

// Where the outcome of a write is told once its screen may be gone.
QWidget *outcomeWindow(const QPointer<QWidget> &window)
{
    const AppState *state = AppState::instance();
    // Over a lock screen or the sign-in there is nothing to tell it on.
    if (!state || !state->user || state->locked)
        return nullptr;
    return shownWindow(window);
}

// Over a dialog that covers the window, once it closed: an outcome that
// came meanwhile is never lost under it.
void tell(const QPointer<QWidget> &window, const QString &key, bool error, Toast::Options options = {})
{
    QWidget *over = outcomeWindow(window);
    if (!over)
        return;
    options.error = error;
    options.duration = 8000; // a longer sentence, and the member should read it
    openUncovered(over, uiText(key), std::move(options));
}

void tellLate(QWidget *over, const QString &message, bool error)
{
    Toast::Options options;
    options.error = error;
    if (error)
        options.duration = 8000;
    openUncovered(over, message, std::move(options));
}

// Tells the member what the app's writes learn of the write `key` after no
// answer came: that Velmora could not be reached to check (once, while the
// settling load fails), and that what it has is shown, once it answered.
class CheckReport : public QObject {
public:
    // `done`: its answer came, and it waits for the views that show it.
    CheckReport(Writes *writes, QString key, QWidget *window, bool done = false)
        : QObject(writes), _writes(writes), _key(std::move(key)), _window(window), _done(done)
    {
        connect(writes, &Writes::checked, this, [this](const QString &key, bool reached) {
            if (key != _key || _settled)
                return;
            if (reached && _done) {
                _settled = true;
                deleteLater();
            } else if (reached) {
                _settled = true;
                // After the lists of what it changes have sent their loads.
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        tell(_window, QStringLiteral("outcome_checked"), false);
                        deleteLater();
                    },
                    Qt::QueuedConnection);
            } else if (!std::exchange(_told, true)) {
                // What the member looks at could not be loaded: never "checked", and a way to try again.
                Toast::Options options;
                options.actionLabel = uiText(QStringLiteral("try_again"));
                options.action = [report = QPointer<CheckReport>(this), writes = QPointer<Writes>(_writes), key = _key] {
                    // A try that fails again is said again.
                    if (report)
                        report->_told = false;
                    if (writes)
                        writes->checkAgain(key);
                };
                // Done: only the page could not show it yet.
                tell(_window, _done ? QStringLiteral("write_done_unshown") : QStringLiteral("outcome_unreachable"), true,
                     std::move(options));
            }
        });
        connect(writes, &Writes::phaseChanged, this, [this](const QString &key) {
            // Forgotten without a check (a sign-out), or shown and let go.
            if (key == _key && !_settled && _writes->phase(_key) == Writes::Phase::none) {
                _settled = true;
                deleteLater();
            }
        });
    }

private:
    Writes *_writes;
    QString _key;
    QPointer<QWidget> _window;
    bool _done = false;
    bool _told = false;
    bool _settled = false;
};

} // namespace

// Sends a write through the app's writes, which hold it until its outcome is
// known, whatever becomes of `context`: its reply while `context` lives, else
// its outcome told over the window it was in (sendFrom says what). `view`,
// the one its screen named, is loaded again for it and waited for.
static QCoro::Task<std::optional<ApiResult>> sendKept(QWidget *context, QString key, QString path,
                                                      Writes::Send send, QPointer<QObject> view = {})
{
    Writes *writes = Writes::instance();
    if (!writes || !context)
        co_return std::nullopt;
    const QPointer<QWidget> alive(context);
    const QPointer<QWidget> window(context->window());
    const QPointer<Writes> writesAlive(writes);
    QCoro::Task<std::optional<ApiResult>> sent = writes->send(key, path, std::move(send));
    // Held from here on (the task runs up to its send at once): the view its screen named waits with it.
    if (view)
        writes->shownBy(key, view);
    const std::optional<ApiResult> reply = co_await std::move(sent);
    if (!reply || !writesAlive)
        co_return std::nullopt;
    if (outcomeUnknown(*reply) && writes->phase(key) == Writes::Phase::checking)
        new CheckReport(writes, key, window);
    else if (reply->ok() && writes->phase(key) != Writes::Phase::none)
        new CheckReport(writes, key, window, true);
    // A page left with Back lives on until its deferred delete: it is gone for this.
    if (alive && !isReleased(alive))
        co_return reply;
    // The screen that sent it went meanwhile: the member still learns how it
    // ended, and the lists of what it changed load again.
    if (reply->ok()) {
        writes->revise(Writes::routeOf(path).kind, key);
        if (QWidget *over = outcomeWindow(window)) {
            const QString message = fieldText(reply->value(), "message");
            tellLate(over, message.isEmpty() ? uiText(QStringLiteral("saved")) : message, false);
        }
    } else if (outcomeUnknown(*reply)) {
        if (QWidget *over = outcomeWindow(window))
            tellLate(over, uiText(QStringLiteral("outcome_unknown")), true);
    } else {
        const std::optional<QString> text = handleApiError(reply->error());
        if (QWidget *over = outcomeWindow(window); over && text)
            tellLate(over, *text, true);
    }
    co_return std::nullopt;
}

static Writes::Send postOf(QString path, JsonBody body)
{
    return [path = std::move(path), body = std::move(body)](const WritePass &pass) mutable {
        return AppState::instance()->api.post(pass, std::move(path), std::move(body));
    };
}

static QCoro::Task<ApiResult> postOwnKept(QString key, QString path, JsonBody body)
{
    Writes *writes = Writes::instance();
    const AppState *state = AppState::instance();
    const QString lang = state ? state->api.lang : QStringLiteral("sw");
    std::optional<ApiResult> reply;
    if (writes)
        reply = co_await writes->post(std::move(key), std::move(path), std::move(body), false);
    if (!reply)
        co_return ApiException{velmora::tr(lang, QStringLiteral("turn_on_its_way")), false, false, {}};
    co_return std::move(*reply);
}

QCoro::Task<ApiResult> postOwn(WriteOf write, JsonBody body)
{
    QString key = write.key();
    return postOwnKept(std::move(key), std::move(write.path), std::move(body));
}

namespace {

// Puts `note` under `below` in the layout that holds it, once `below` has a
// parent widget and is in its layout; false while it is not yet.
bool placeNote(QLabel *note, QWidget *below)
{
    QWidget *parent = below->parentWidget();
    if (!parent)
        return false;
    if (note->parentWidget() == parent)
        return true;
    auto [layout, index] = parent->layout() ? layoutPlace(parent->layout(), below) : std::pair<QBoxLayout *, int>{nullptr, -1};
    if (parent->layout() && !layout)
        return false;
    const bool shown = !note->isHidden();
    note->setParent(parent);
    if (layout)
        layout->insertWidget(index + 1, note);
    note->setVisible(shown);
    return true;
}

} // namespace

// The muted line a held write's controls say why in, hidden until then.
static QLabel *heldNote(QWidget *parent)
{
    auto *note = new QLabel(parent);
    note->setObjectName(QStringLiteral("writeNote"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    setMuted(note);
    note->hide();
    return note;
}

QLabel *writeNote(QBoxLayout *layout, int index)
{
    if (!layout)
        return nullptr;
    QLabel *note = heldNote(layout->parentWidget());
    layout->insertWidget(index, note);
    return note;
}

QLabel *writeNote(QWidget *below)
{
    if (!below)
        return nullptr;
    // Held by `below` until it is placed: a form's button is often put in
    // its layout before that layout is set on a widget.
    QLabel *note = heldNote(below);
    if (!placeNote(note, below))
        QTimer::singleShot(0, note, [note, below] { placeNote(note, below); });
    return note;
}

namespace {

// What a held write's note says, and what a press on it says (`pressed`):
// on its way, being checked, its check could not reach the service, or done
// and waiting for the page that shows it.
QString heldText(Writes::Phase phase, bool unreachable, bool done, bool pressed)
{
    if (phase == Writes::Phase::sending)
        return pressed ? QStringLiteral("write_held_sending") : QStringLiteral("write_sending");
    if (done && unreachable)
        return pressed ? QStringLiteral("write_held_unshown") : QStringLiteral("write_done_unshown");
    if (unreachable)
        return pressed ? QStringLiteral("write_held_unreachable") : QStringLiteral("outcome_unreachable");
    return pressed ? QStringLiteral("write_held_checking") : QStringLiteral("write_checking");
}

// Keeps a Busy held while the app's writes hold one of its followed writes:
// a hold of its own, taken as soon as the Busy is free (its own action
// ended), so that every control it disables stays so and every take and
// turn of it waits.
class WriteFollow : public QObject {
public:
    explicit WriteFollow(Busy *busy) : QObject(busy), _busy(busy)
    {
        connect(Writes::instance(), &Writes::phaseChanged, this, [this] { _update(); });
        connect(busy, &Busy::changed, this, [this](bool busy) {
            if (!busy)
                _update();
        });
    }

    // Called while the screen that follows is being made: the hold a held
    // write takes tells the screen from the event loop, once it is whole.
    void add(const QString &key)
    {
        if (!_keys.contains(key))
            _keys.append(key);
        _update(true);
    }
    // A later note replaces the one before (a page's own under its actions
    // in place of its kit's), which hides.
    void setNote(QLabel *note)
    {
        if (_note && _note != note)
            _note->hide();
        _note = note;
        _update(true);
    }
    QLabel *note() const { return _note; }
    // The first of its writes that is held, or none.
    QString held() const
    {
        const Writes *writes = Writes::instance();
        for (const QString &key : std::as_const(_keys))
            if (writes && writes->phase(key) != Writes::Phase::none)
                return key;
        return {};
    }

private:
    void _update(bool making = false)
    {
        const Writes *writes = Writes::instance();
        Writes::Phase phase = Writes::Phase::none;
        bool unreachable = false;
        bool done = false;
        for (const QString &key : std::as_const(_keys)) {
            if (!writes || phase != Writes::Phase::none)
                break;
            phase = writes->phase(key);
            unreachable = writes->unreachable(key);
            done = writes->done(key);
        }
        if (_note) {
            _note->setVisible(phase != Writes::Phase::none);
            if (phase == Writes::Phase::sending)
                bindText(_note.data(), QStringLiteral("write_sending"));
            else if (phase == Writes::Phase::checking)
                bindText(_note.data(), heldText(phase, unreachable, done, false));
        }
        if (phase != Writes::Phase::none && !_hold)
            _hold = _busy->takeFollowing(making);
        else if (phase == Writes::Phase::none && _hold)
            _hold.release();
    }

    Busy *_busy;
    QStringList _keys;
    QPointer<QLabel> _note;
    Busy::Hold _hold;
};

WriteFollow *followOf(Busy *busy)
{
    // By its name: without a meta-object of its own, findChild would take any child for it.
    static const QString name = QStringLiteral("writeFollow");
    if (QObject *found = busy->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return static_cast<WriteFollow *>(found);
    auto *follow = new WriteFollow(busy);
    follow->setObjectName(name);
    return follow;
}

// Runs a reload of a page that was hidden when what it shows was written.
class WrittenReload : public QObject {
public:
    WrittenReload(QWidget *owner, QStringList kinds, std::function<void()> reload, Busy *busy)
        : QObject(owner), _owner(owner), _kinds(std::move(kinds)), _reload(std::move(reload)), _busy(busy)
    {
        owner->installEventFilter(this);
        connect(Writes::instance(), &Writes::revised, this, [this](const QString &kind) {
            if (!_kinds.isEmpty() && !_kinds.contains(kind))
                return;
            // A page that is also a view of the write is loaded again by it already.
            if (const Writes *writes = Writes::instance(); writes && writes->loadedForRevision(_owner))
                return;
            _stale = true;
            _reloadIfDue();
        });
        if (busy)
            connect(busy, &Busy::changed, this, [this](bool held) {
                if (!held)
                    _reloadIfDue();
            });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == _owner && event->type() == QEvent::Show)
            _reloadIfDue();
        return false;
    }

private:
    void _reloadIfDue()
    {
        if (!_stale || !_owner->isVisible() || (_busy && _busy->isBusy()))
            return;
        _stale = false;
        _reload();
    }

    QWidget *_owner;
    QStringList _kinds;
    std::function<void()> _reload;
    QPointer<Busy> _busy;
    bool _stale = false;
};

} // namespace

void followWrite(Busy *busy, const QString &key, QLabel *note)
{
    if (!busy || !Writes::instance() || key.isEmpty())
        return;
    WriteFollow *follow = followOf(busy);
    if (note)
        follow->setNote(note);
    follow->add(key);
}

void followWrite(Busy *busy, const WriteOf &write, QWidget *below)
{
    followWrite(busy, write.key(), writeNote(below));
}

void onWritten(QWidget *owner, QStringList kinds, std::function<void()> reload, Busy *busy)
{
    if (!owner || !Writes::instance() || !reload)
        return;
    new WrittenReload(owner, std::move(kinds), std::move(reload), busy);
}

QString kindOfLoad(const QString &path)
{
    qsizetype end = path.size();
    for (const QChar stop : {QLatin1Char('?'), QLatin1Char('/')})
        if (const qsizetype at = path.indexOf(stop); at >= 0 && at < end)
            end = at;
    return path.left(end);
}

static QCoro::Task<> savedOutcome(QWidget *form, QLabel *error, ApiResult reply, SaveSteps steps);
namespace {
bool sayHeld(QWidget *from, Busy *busy, const QString &key, bool followed = true);
} // namespace

static QCoro::Task<> savedOutcome(QWidget *form, QLabel *error, ApiResult reply, SaveSteps steps)
{
    if (reply.ok()) {
        if (steps.saved)
            co_await steps.saved(reply.value());
        co_return;
    }
    if (outcomeUnknown(reply)) {
        toastUnknown(form);
        if (steps.unknown)
            co_await steps.unknown();
        co_return;
    }
    // Signing out replaces the screens; the form may not outlive it.
    const QPointer<QWidget> alive(form);
    const std::optional<QString> text = handleApiError(reply.error());
    if (!alive)
        co_return;
    if (error)
        showError(error, text);
    else if (text)
        toast(form, *text, true);
}

QCoro::Task<bool> writeOutcome(QWidget *context, ApiResult reply, std::function<QCoro::Task<>()> reload)
{
    const bool again = toastWrite(context, reply);
    if (again && reload)
        co_await reload();
    co_return reply.ok();
}

WriteControls writeControls(Busy *busy, const QString &follow, QWidget *below)
{
    WriteControls controls{busy, below ? writeNote(below) : nullptr};
    followWrite(busy, follow, controls.note);
    return controls;
}

WriteControls writeControls(Busy *busy, const WriteOf &write, QWidget *below)
{
    return writeControls(busy, write.key(), below);
}

WriteView WriteView::of(QObject *view)
{
    WriteView shown;
    shown._view = view;
    return shown;
}

WriteView WriteView::shows(QObject *view, QString kind, QString record, std::function<QCoro::Task<bool>()> reload,
                           QString load)
{
    WriteView shown;
    shown._view = view;
    if (Writes *writes = Writes::instance())
        writes->showsRecord(view, std::move(kind), std::move(record), std::move(reload), std::move(load));
    return shown;
}

WriteView WriteView::none(const char *reason)
{
    WriteView shown;
    shown._reason = reason;
    return shown;
}

bool sameSession(quint64 session)
{
    const Writes *writes = Writes::instance();
    return writes && writes->inSession() && writes->session() == session;
}

namespace {

// Says why a press sends nothing when the write `key`, or (`followed`)
// another that its controls follow, is held: in the controls' note while it
// shows, else over `from`. True when it is held.
bool sayHeld(QWidget *from, Busy *busy, const QString &key, bool followed)
{
    const Writes *writes = Writes::instance();
    if (!writes || !from)
        return false;
    QString held = writes->phase(key) != Writes::Phase::none ? key : QString();
    QLabel *note = nullptr;
    if (busy) {
        WriteFollow *follow = followOf(busy);
        note = follow->note();
        if (held.isEmpty() && followed)
            held = follow->held();
    }
    if (held.isEmpty())
        return false;
    const QString text =
        heldText(writes->phase(held), writes->unreachable(held), writes->done(held), true);
    if (note && note->isVisible())
        bindText(note, text);
    else
        toast(from, uiText(text), true);
    return true;
}

} // namespace

bool pressHeld(QWidget *from, const WriteControls &controls, const WriteOf &write)
{
    return sayHeld(from, controls.busy, write.key());
}

static QCoro::Task<std::optional<ApiResult>> sendEnds(WriteEnds ends, QString key, QString path, Writes::Send send)
{
    Writes *writes = Writes::instance();
    QWidget *from = ends.from;
    Busy *busy = ends.controls.busy;
    if (!writes || !from || !busy) {
        // A screen that names no controls sends nothing: scripts/check-writes finds it first.
        qWarning("velmora: a write of %s sent without its controls", qPrintable(key));
        co_return std::nullopt;
    }
    if (!ends.view.view() && !ends.view.reason()) {
        qWarning("velmora: a write of %s sent without the view that shows it, nor a reason", qPrintable(key));
        co_return std::nullopt;
    }
    const QPointer<QWidget> alive(from);
    const QPointer<QWidget> window(from->window());
    // Held from the press on, also when the controls follow a wider key.
    followWrite(busy, key, ends.controls.note);
    const bool waits = ends.controls.waitTurn;
    // The same write held is refused; another the controls follow is too,
    // unless this one waits its turn behind it.
    if (sayHeld(from, busy, key, !waits))
        co_return std::nullopt;
    Busy::Hold hold;
    if (waits) {
        // Behind what holds the controls (another write they follow, until its
        // outcome is known, or another action of theirs), saying that it
        // waits; the same write asked again meanwhile is not sent twice.
        hold = co_await takeTurn(busy, from, key);
        if (!hold)
            co_return std::nullopt;
        // Controls that outlive their screen: it goes all the same, its
        // outcome told over the window.
        if (!alive || isReleased(alive))
            from = window.data();
        if (!from || sayHeld(from, busy, key))
            co_return std::nullopt;
    } else {
        hold = busy->take();
        if (!hold) {
            // Another action of the same controls runs: this one waits its turn.
            hold = co_await takeTurn(busy);
            if (!hold || !alive)
                co_return std::nullopt;
            if (sayHeld(from, busy, key))
                co_return std::nullopt;
        }
    }
    if (ends.view.view() && !writes->shows(ends.view.view(), key))
        qWarning("velmora: the view named for %s does not show it (say so with showsRecord first)", qPrintable(key));
    co_return co_await sendKept(from, std::move(key), std::move(path), std::move(send), ends.view.view());
}

QCoro::Task<std::optional<ApiResult>> sendFrom(WriteEnds ends, WriteOf write, Writes::Send send)
{
    QString key = write.key();
    return sendEnds(std::move(ends), std::move(key), std::move(write.path), std::move(send));
}

QCoro::Task<std::optional<ApiResult>> postFrom(WriteEnds ends, WriteOf write, JsonBody body)
{
    QString key = write.key();
    Writes::Send send = postOf(write.path, std::move(body));
    return sendEnds(std::move(ends), std::move(key), std::move(write.path), std::move(send));
}

static QCoro::Task<> saveEnds(WriteEnds ends, QLabel *error, QString key, QString path, Writes::Send send,
                              SaveSteps steps)
{
    QWidget *form = ends.from;
    if (!form || focusFieldInError(form))
        co_return;
    // Before the button is disabled, which would hand the focus on and scroll to it.
    if (QWidget *focused = QApplication::focusWidget(); focused && form->isAncestorOf(focused))
        parkFocus(focused);
    if (!AppState::instance())
        co_return;
    if (error && Writes::instance() && Writes::instance()->phase(key) == Writes::Phase::none)
        showError(error, std::nullopt);
    const auto reply = co_await sendEnds(std::move(ends), std::move(key), std::move(path), std::move(send));
    if (!reply)
        co_return;
    co_await savedOutcome(form, error, *reply, std::move(steps));
}

QCoro::Task<> saveForm(WriteEnds ends, QLabel *error, WriteOf write, Writes::Send send, SaveSteps steps)
{
    QString key = write.key();
    return saveEnds(std::move(ends), error, std::move(key), std::move(write.path), std::move(send), std::move(steps));
}

QCoro::Task<> saveForm(WriteEnds ends, QLabel *error, WriteOf write, JsonBody body, SaveSteps steps)
{
    QString key = write.key();
    Writes::Send send = postOf(write.path, std::move(body));
    return saveEnds(std::move(ends), error, std::move(key), std::move(write.path), std::move(send), std::move(steps));
}

SaveSteps closeOnSave(QWidget *page)
{
    const QPointer<QWidget> form(page);
    SaveSteps steps;
    steps.saved = [form](const QJsonObject &reply) -> QCoro::Task<> {
        if (form)
            closePage(form, QVariant::fromValue(FormOutcome{reply}));
        co_return;
    };
    steps.unknown = [form]() -> QCoro::Task<> {
        if (form)
            closePage(form, QVariant::fromValue(FormOutcome{}));
        co_return;
    };
    return steps;
}

SaveSteps closeOnSave(SheetHandle sheet)
{
    SaveSteps steps;
    steps.saved = [sheet](const QJsonObject &reply) -> QCoro::Task<> {
        sheet.close(QVariant::fromValue(FormOutcome{reply}));
        co_return;
    };
    steps.unknown = [sheet]() -> QCoro::Task<> {
        sheet.close(QVariant::fromValue(FormOutcome{}));
        co_return;
    };
    return steps;
}

std::optional<QJsonObject> savedReply(QWidget *context, const std::optional<QVariant> &closed)
{
    if (!closed || !closed->canConvert<FormOutcome>())
        return std::nullopt;
    const FormOutcome outcome = closed->value<FormOutcome>();
    if (!outcome.reply)
        return QJsonObject();
    if (context)
        toast(context, fieldText(*outcome.reply, "message"));
    return *outcome.reply;
}

} // namespace velmora
