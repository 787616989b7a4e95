#pragma once

// The pieces of the two-step page that only the two-step files use: the
// status as the service sends it, the setup page, the turn-off sheet, the
// backup-codes dialog and what their forms share.

#include "core/app_state.h"
#include "core/json_fields.h"
#include "ui/common/error_line.h"
#include "ui/common/form_save.h"
#include "ui/common/sheet.h"

#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QWidget;

namespace velmora {

// The reply of GET "twofactor", kept as received. A flag counts only when it
// is exactly JSON true; a text that is absent reads as "".
struct TwoStepStatus {
    QJsonObject reply;

    bool active() const { return fieldTrue(reply, "active"); }
    bool required() const { return fieldTrue(reply, "required"); }
    bool featureOn() const { return fieldTrue(reply, "feature_on"); }
    bool hasPhone() const { return fieldTrue(reply, "has_phone"); }
    bool hasEmail() const { return fieldTrue(reply, "has_email"); }
    QString method() const { return fieldText(reply, "method"); }
    QString target() const { return fieldText(reply, "target"); }
    QString backupLeft() const { return textForm(reply.value(QLatin1String("backup_left"))); }
};

// The page that turns two-step sign-in on: a way and the password, then the
// first code. When the service has turned it on, the page closes (when still
// shown) and `onEnabled` gets the reply's backup codes, also when the page was
// left while the service answered; none when no answer came, after which it
// may be on all the same. Leaving it earlier reports nothing.
QWidget *newSetupScreen(TwoStepStatus status, std::function<void(std::optional<QStringList>)> onEnabled);

// The content of the sheet that turns two-step sign-in off for codes that come
// by `method`; it closes its sheet with true once the service has done it,
// and with an empty FormOutcome when no answer came.
// `view` is the status page it was opened from, which shows its outcome.
QWidget *newOffSheet(QString method, SheetHandle handle, QObject *view);

// Posts one action of two-step sign-in ("twofactor/action") with `body`
// through the app's writes, known by its action.
inline QCoro::Task<ApiResult> twoStepAction(AppState *, JsonBody body)
{
    const QString action = body.empty() ? QString() : body.front().second.value().toString();
    return postOwn(WriteOf(QStringLiteral("twofactor/action"), action), std::move(body));
}

// The texts of the reply's "backup_codes" list; nothing when it is no list.
std::optional<QStringList> backupCodes(const QJsonObject &reply);

// Shows the codes over the whole of `window` until "saved_them"; done when the
// dialog has closed, at once when there is no window.
QCoro::Task<> showBackupCodes(QPointer<QWidget> window, QStringList codes);

namespace two_step_form {

// A full-width filled button with the text of `key`.
QPushButton *mainButton(const QString &key, QWidget *parent);

// Takes the keyboard focus from whatever in `page` has it.
void dropFocus(QWidget *page);

} // namespace two_step_form

} // namespace velmora
