#include "ui/common/form_save.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "ui/common/error_line.h"
#include "ui/common/line_input.h"
#include "ui/common/page_value.h"
#include "ui/common/toast.h"
#include "ui/common/wait.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace velmora {

QCoro::Task<> saveForm(QWidget *form, Busy *busy, QLabel *error, std::function<QCoro::Task<ApiResult>()> send,
                       SaveSteps steps)
{
    if (focusFieldInError(form))
        co_return;
    AppState *state = AppState::instance();
    // Before the button is disabled, which would hand the focus on and scroll to it.
    if (QWidget *focused = QApplication::focusWidget(); focused && form->isAncestorOf(focused))
        focused->clearFocus();
    Busy::Hold hold = busy->take();
    if (!state || !hold)
        co_return;
    if (error)
        showError(error, std::nullopt);
    const auto reply = co_await whileAlive(form, send());
    if (!reply)
        co_return;
    if (reply->ok()) {
        if (steps.saved)
            co_await steps.saved(reply->value());
        co_return;
    }
    if (outcomeUnknown(*reply)) {
        toastUnknown(form);
        if (steps.unknown)
            co_await steps.unknown();
        co_return;
    }
    // Signing out replaces the screens; the form may not outlive it.
    const QPointer<QWidget> alive(form);
    const std::optional<QString> text = handleApiError(reply->error());
    if (!alive)
        co_return;
    if (error)
        showError(error, text);
    else if (text)
        toast(form, *text, true);
}

QCoro::Task<> saveForm(QWidget *form, Busy *busy, QLabel *error, QString path, JsonBody body, SaveSteps steps)
{
    // Named: GCC 12 was seen destroying a temporary closure in a co_await expression twice.
    std::function<QCoro::Task<ApiResult>()> send = [path = std::move(path), body = std::move(body)]() mutable {
        AppState *state = AppState::instance();
        return state->api.post(std::move(path), std::move(body));
    };
    co_await saveForm(form, busy, error, std::move(send), std::move(steps));
}

QCoro::Task<bool> writeOutcome(QWidget *context, ApiResult reply, std::function<QCoro::Task<>()> reload)
{
    const bool again = toastWrite(context, reply);
    if (again && reload)
        co_await reload();
    co_return reply.ok();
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
