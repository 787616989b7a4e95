#include "core/app_state.h"
#include "core/json_fields.h"
#include "shell/two_step_parts.h"
#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/line_input.h"
#include "ui/common/spinner.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/wait.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

using namespace two_step_form;

// Turns two-step sign-in off with the password and a current or backup code;
// for codes by SMS or e-mail it can ask the service to send one.
class OffSheet : public QWidget {
    Q_OBJECT

public:
    OffSheet(QString method, SheetHandle handle, QObject *view)
        : _method(std::move(method)), _handle(std::move(handle)), _view(view)
    {
        setObjectName(QStringLiteral("twoStepOff"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 8, 24, 24);
        column->setSpacing(14);
        auto *heading = new QLabel(this);
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(headingFont(20));
        bindText(heading, QStringLiteral("turn_off"));
        column->addWidget(heading);
        auto *text = new QLabel(this);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        setMuted(text);
        bindText(text, QStringLiteral("turn_off_text"));
        column->addWidget(text);

        _password = new TextField(QStringLiteral("your_password"), this);
        _password->setObjectName(QStringLiteral("password"));
        _password->setObscured(true);
        column->addWidget(_password);

        if (_method != QLatin1String("app")) {
            auto *send = new QPushButton(this);
            send->setObjectName(QStringLiteral("sendCode"));
            bindText(send, QStringLiteral("send_me_code"));
            setButtonKind(send, ButtonKind::text);
            send->setAutoDefault(false);
            connect(send, &QPushButton::clicked, this, [this] { _sendCode(); });
            column->addWidget(send, 0, Qt::AlignLeft);
            _infoLine = new QLabel(this);
            _infoLine->setObjectName(QStringLiteral("info"));
            _infoLine->setTextFormat(Qt::PlainText);
            _infoLine->setWordWrap(true);
            setMuted(_infoLine);
            column->addWidget(_infoLine);
        }

        _code = new TextField(QStringLiteral("code_or_backup"), this);
        _code->setObjectName(QStringLiteral("code"));
        codeInput(_code->edit());
        connect(_code->edit(), &QLineEdit::returnPressed, this, [this] { _off(); });
        column->addWidget(_code);

        _errorLine = errorLine(this);
        column->addWidget(_errorLine);
        auto *off = mainButton(QStringLiteral("turn_off"), this);
        off->setObjectName(QStringLiteral("off"));
        off->setProperty("danger", true);
        _busy = new Busy(this, {off});
        spinWhileBusy(off, _busy);
        // A turn-off on its way or being checked, also from this sheet opened
        // before: held, saying why.
        _controls = writeControls(_busy, WriteOf(QStringLiteral("twofactor/action"), QStringLiteral("disable")), off);
        connect(off, &QPushButton::clicked, this, [this] { _off(); });
        column->addWidget(off);
        _render();
    }

private:
    QCoro::Task<> _sendCode()
    {
        AppState *state = AppState::instance();
        if (!state)
            co_return;
        _error.reset();
        _render();
        JsonBody body{{QStringLiteral("action"), QStringLiteral("off_code")},
                      {QStringLiteral("password"), _password->text()}};
        const auto reply = co_await whileAlive(this, twoStepAction(state, std::move(body)));
        if (!reply)
            co_return;
        if (reply->ok()) {
            const QString message = fieldText(reply->value(), "message");
            _info = message.isEmpty() ? std::nullopt : std::optional(message);
        } else {
            _error = handleApiError(reply->error());
        }
        _render();
    }

    QCoro::Task<> _off()
    {
        if (!AppState::instance())
            co_return;
        JsonBody body{{QStringLiteral("action"), QStringLiteral("disable")},
                      {QStringLiteral("password"), _password->text()},
                      {QStringLiteral("code"), _code->text().trimmed()}};
        // Through the app's writes: a sheet left while it is on its way (Esc,
        // a click beside) does not take the outcome with it; the member reads
        // it over the window, and the status page loads again.
        // The status page it was opened from shows what Velmora has after it.
        const WriteOf kept(QStringLiteral("twofactor/action"), QStringLiteral("disable"));
        if (Writes *writes = Writes::instance(); writes && writes->phase(kept.key()) == Writes::Phase::none) {
            _error.reset();
            _render();
        }
        WriteEnds ends{this, _controls, WriteView::of(_view)};
        const auto reply = co_await postFrom(std::move(ends), kept, std::move(body));
        if (!reply)
            co_return;
        if (reply->ok()) {
            _handle.close(true);
            co_return;
        }
        // Without an answer it may be off: the status page loads again.
        if (outcomeUnknown(*reply)) {
            _handle.close(QVariant::fromValue(FormOutcome{}));
            co_return;
        }
        _error = handleApiError(reply->error());
        _render();
    }

    void _render()
    {
        if (_infoLine) {
            _infoLine->setText(_info.value_or(QString()));
            _infoLine->setVisible(_info.has_value());
        }
        showError(_errorLine, _error);
    }

    QString _method;
    SheetHandle _handle;
    std::optional<QString> _error;
    std::optional<QString> _info;

    Busy *_busy = nullptr;
    WriteControls _controls;
    QPointer<QObject> _view; // the status page it was opened from
    TextField *_password = nullptr;
    TextField *_code = nullptr;
    QLabel *_infoLine = nullptr;
    QLabel *_errorLine = nullptr;
};

} // namespace

QWidget *newOffSheet(QString method, SheetHandle handle, QObject *view)
{
    return new OffSheet(std::move(method), std::move(handle), view);
}

} // namespace velmora

#include "two_step_off.moc"
