#pragma once

#include "core/velmora_api.h"
#include "ui/common/sheet.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace velmora {

class Busy;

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

// Sends a write of a form: nothing while a field of digits in it has no
// value (focusFieldInError); else the form gives up the keyboard focus, `busy` is
// held while `send` runs (a save while it is held sends nothing), and the
// outcome is handled by the rule above; after a lost sign-in nothing is
// shown. A reply after the form closed is dropped.
QCoro::Task<> saveForm(QWidget *form, Busy *busy, QLabel *error, std::function<QCoro::Task<ApiResult>()> send,
                       SaveSteps steps);
// The same for a post of `body` to `path`.
QCoro::Task<> saveForm(QWidget *form, Busy *busy, QLabel *error, QString path, JsonBody body, SaveSteps steps);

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
