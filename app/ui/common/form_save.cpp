#include "ui/common/form_save.h"

#include "core/app_state.h"
#include "ui/common/error_line.h"
#include "ui/common/wait.h"

#include <QApplication>
#include <QWidget>

namespace velmora {

QCoro::Task<> saveForm(QWidget *form, Busy *busy, QLabel *error, QString path, JsonBody body,
                       std::function<void(const QJsonObject &reply)> saved)
{
    AppState *state = AppState::instance();
    // Before the button is disabled, which would hand the focus on and scroll to it.
    if (QWidget *focused = QApplication::focusWidget(); focused && form->isAncestorOf(focused))
        focused->clearFocus();
    Busy::Hold hold = busy->take();
    if (!state || !hold)
        co_return;
    showError(error, std::nullopt);
    const auto reply = co_await whileAlive(form, state->api.post(path, std::move(body)));
    if (!reply)
        co_return;
    if (reply->ok()) {
        saved(reply->value());
        co_return;
    }
    showError(error, handleApiError(reply->error()));
}

} // namespace velmora
