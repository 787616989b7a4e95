#pragma once

#include "core/velmora_api.h"
#include "core/writes.h"
#include "ui/common/sheet.h"

#include <QJsonObject>
#include <QMetaType>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QBoxLayout;
class QLabel;
class QWidget;

namespace velmora {

class Busy;

// What a write writes, for the app's writes (core/writes.h): the path and,
// for an action on a record, the action and the record ("remove 42"); a
// create is known by its path alone, so that the same form opened again is
// held as well.
struct WriteOf {
    WriteOf(QString path, QString record = {}) : path(std::move(path)), record(std::move(record)) {}
    WriteOf(const char *path) : path(QLatin1String(path)) {}
    QString key() const;
    QString path;
    QString record;
};

// The one way a screen sends a write: it names both ends, the controls that
// send it and the view that shows its record.
//
// The controls: a Busy over the buttons (and Enter handlers) that send it,
// and its note. Made with the screen (writeControls), they follow the write
// at once, so a page or sheet opened again while it is held is held too,
// with its note saying whether it is on its way or being checked, until its
// outcome is known.
struct WriteControls {
    Busy *busy = nullptr;
    QLabel *note = nullptr;
    // For an action the member has confirmed (a question's yes, a typed
    // password) that must not be lost: a write of another record that these
    // controls follow, held when this one is sent, is waited for instead of
    // refusing this one, which then goes in its turn (takeTurn's keyed form:
    // it says that it waits, and the same write asked again while it waits
    // is not sent twice). The same write held is refused, as without it.
    bool waitTurn = false;
};
// The controls `busy` of the write `follow` (a key as followWrite takes it:
// one ending with "#" for any record of an action, with a "*" for any key
// with its two ends), their note made under `below` (none without it).
WriteControls writeControls(Busy *busy, const QString &follow, QWidget *below);
WriteControls writeControls(Busy *busy, const WriteOf &write, QWidget *below);

// The view that shows a write's record: loaded again when the write ends
// (done, or without an answer), and waited for before the write is free
// again or said to be checked.
class WriteView {
public:
    // `view` said which record it shows (Writes::showsRecord or showsWrites,
    // a DetailPage, a list page of the kind).
    static WriteView of(QObject *view);
    // `view` shows `record` of `kind` (every record of it when empty), and
    // `reload` loads it again (true once it answered, or when it was
    // overtaken or went): said to the writes now, for this write and each
    // after it, until `view` goes.
    // `load`, when given, is the path `reload` gets (Writes::showsRecord):
    // the check of a write without an answer does not send it beside it.
    static WriteView shows(QObject *view, QString kind, QString record, std::function<QCoro::Task<bool>()> reload,
                           QString load = {});
    // No view shows what it writes: `reason` says why, one of those
    // scripts/check-writes lists (its outcome is then told, never shown).
    static WriteView none(const char *reason);

    QObject *view() const { return _view; }
    const char *reason() const { return _reason; }

private:
    friend struct WriteViewAccess;
    QPointer<QObject> _view;
    QString _kind;
    QString _record;
    std::function<QCoro::Task<bool>()> _reload;
    const char *_reason = nullptr;
};

// Both ends of a write, and the screen (page, sheet, row) it is sent from.
struct WriteEnds {
    QWidget *from = nullptr;
    WriteControls controls;
    WriteView view;
};

// Sends `write` from `ends`: the controls are held from the press until the
// outcome is known (also when another action of theirs runs: it waits its
// turn), the view is loaded again after it and waited for. While the write
// is held (on its way, being checked, or done and not shown yet) nothing is
// sent and the press says why, in the controls' note or over the screen;
// so too while another write the controls follow is held, unless they wait
// their turn (WriteControls::waitTurn).
// Yields the reply while `from` lives, in the session it was sent in; after
// `from` went (Back, a click beside its sheet, another page) its outcome is
// told over the window it was in: the reply's "message", the refusal in red,
// or the unknown-outcome text, and the lists of what it changes load again.
// Without an answer, the member reads later that Velmora could not be
// reached to check (while the settling load fails) or that what it has is
// shown now (once it answered). The entry points here are ordinary
// functions that move what they are given into the coroutine they start: a
// caller may hand them temporaries. A
// write that waited its turn on controls that outlive `from` (lastingBusy)
// still goes when its turn comes, sent from the window `from` was in: its
// reply is then yielded while that window lives, for the caller to tell it
// there.
QCoro::Task<std::optional<ApiResult>> sendFrom(WriteEnds ends, WriteOf write, Writes::Send send);
// The same for a post of `body`.
QCoro::Task<std::optional<ApiResult>> postFrom(WriteEnds ends, WriteOf write, JsonBody body);

// For an action asked before it is sent (a menu's entry behind a question):
// whether a press on `write` from `controls` would be held, saying why as
// postFrom does, so that no question is asked for what cannot be sent.
bool pressHeld(QWidget *from, const WriteControls &controls, const WriteOf &write);

// Whether the session `session` (Writes::session(), taken when the write was
// sent) is still the one signed in: what a write brings back after an await
// of its own (a toast after a reload, dataChanged, a sheet's close) is done
// only then, so nothing of it reaches the next member.
bool sameSession(quint64 session);

// A post of `body` through the app's writes, for a screen that tells all of
// its outcome itself and asks the service what became of it when no answer
// came (a sale's prompt, a two-step action): held while it is on its way
// and bound to its session like every write, but neither checked by the
// writes nor told over the window. When it is not sent (the same write is
// held, or the session ended) the failure says it is on its way already.
QCoro::Task<ApiResult> postOwn(WriteOf write, JsonBody body);

// A muted line named "writeNote" that a Busy following a write fills,
// put under `below` in its layout; hidden while the write is not held.
QLabel *writeNote(QWidget *below);
// The same line put in `layout` at `index` (above what a page shows).
QLabel *writeNote(QBoxLayout *layout, int index);
// `busy` is busy too while the app's writes hold the write `key` (a key
// ending with "#": any record of its action; with a "*": any key with its
// two ends), sent from here or from a screen closed since, also when this
// screen was opened again; `note` (hidden otherwise) says whether it is on
// its way or being checked. Held at once when it is; `busy` tells its
// `changed` of that from the event loop, so a screen may follow before it is whole.
void followWrite(Busy *busy, const QString &key, QLabel *note = nullptr);
// The same for `write`, its note made under `below`.
void followWrite(Busy *busy, const WriteOf &write, QWidget *below);

// Runs `reload` each time a write of one of `kinds` is known done or its
// unknown outcome was settled, while `owner` lives: at once while it shows,
// else once when it shows again.
// With `busy`, not while it is held (a write of the owner's own reloads it
// itself, and a newer load would replace that one): once it is free. Not
// for a write that loads `owner` again as its view (Writes::showsRecord).
void onWritten(QWidget *owner, QStringList kinds, std::function<void()> reload, Busy *busy = nullptr);
// The kind of what a load of `path` shows: its first part ("invoices" of
// "invoices?status=open", "support" of "support/view?id=7").
QString kindOfLoad(const QString &path);

// The one rule of a write's outcome, for every form, sheet and action that
// posts or uploads:
// - a success goes to `saved`, still under the write's hold;
// - a refusal (an answer came) keeps the form as it is, with the service's
//   message in red: in the form's error line, or a red toast without one;
// - without an answer (`outcomeUnknown`) the service may have done it: the
//   member is told so (`toastUnknown`), and `unknown` runs, still under the
//   hold, so the same press cannot send it again before the member sees
//   what the service has: a form that makes a record closes for its opener
//   to load its list again (`closeOnSave`), one that stays loads again what
//   it changes, its button disabled until that load has answered.
struct SaveSteps {
    std::function<QCoro::Task<>(const QJsonObject &reply)> saved;
    std::function<QCoro::Task<>()> unknown;
};

// Sends a write of a form through sendFrom: nothing while a field of digits
// in it has no value (focusFieldInError); else the form gives up the keyboard
// focus and the outcome is handled by the rule above; after a lost sign-in
// nothing is shown. `ends.from` is the form, `ends.controls` its Save,
// `ends.view` what shows the record it writes. After the form closed its
// outcome reaches the member over the window, as sendFrom tells it.
QCoro::Task<> saveForm(WriteEnds ends, QLabel *error, WriteOf write, Writes::Send send, SaveSteps steps);
// The same for a post of `body` to the write's path.
QCoro::Task<> saveForm(WriteEnds ends, QLabel *error, WriteOf write, JsonBody body, SaveSteps steps);

// The outcome of a write whose hold the caller took (an action behind a
// question, a row's action, a page's own post), by the same rule: the
// reply's "message" as a toast after a success, the failure in red after a
// refusal, the unknown-outcome text without an answer; `reload` is awaited
// after a success and without an answer, still under the caller's hold.
// True after a success.
QCoro::Task<bool> writeOutcome(QWidget *context, ApiResult reply, std::function<QCoro::Task<>()> reload);

// What a form or sheet that makes a record closes with for its opener: the
// reply of its save, or none when no answer came.
struct FormOutcome {
    std::optional<QJsonObject> reply;
};

// The steps of a form that makes a record: a page pushed with pushForValue,
// or a sheet, closes with its FormOutcome, a success's and an unknown one's.
SaveSteps closeOnSave(QWidget *page);
SaveSteps closeOnSave(SheetHandle sheet);

// At the opener, what such a form closed with: nothing after the member
// left it (Back, a click beside the sheet), else the reply after showing its
// "message" over `context` (an empty bar when it has none; nothing without a
// context), or an empty object when no answer came (the form said so as it
// closed). Either way the opener loads again what the form makes.
std::optional<QJsonObject> savedReply(QWidget *context, const std::optional<QVariant> &closed);

} // namespace velmora

Q_DECLARE_METATYPE(velmora::FormOutcome)
