#include "getpaid/refund_request.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_button.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/icons.h"
#include "ui/common/keyboard_rule.h"
#include "ui/common/line_input.h"
#include "ui/common/sheet.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace velmora {

namespace {

constexpr int kReasonMax = 300;

QLabel *plainLabel(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// The answer of one refund request as the app's writes yield it: only in
// the session it was sent in. It outlives the sheet that sent it, so that
// an accepted request still reaches the caller of requestRefund.
class RefundRequest : public QObject {
    Q_OBJECT

public:
    bool running = false;
    // Once the service accepted (its reply) or no answer came (no reply).
    std::optional<FormOutcome> outcome;

    void end(std::optional<FormOutcome> ended)
    {
        outcome = std::move(ended);
        running = false;
        emit answered();
    }

signals:
    void answered();
};

// The window a refund's outcome is told over: the main one, also from a
// dialog over it, which may close before the answer comes.
QWidget *mainWindowOf(QWidget *view)
{
    QWidget *window = view ? view->window() : nullptr;
    if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->parentWidget())
        return dialog->parentWidget()->window();
    return window;
}

// The request form: amount, reason and the member's password.
class RefundSheet : public QWidget {
public:
    RefundSheet(QJsonObject payment, std::shared_ptr<RefundRequest> request, SheetHandle handle, QPointer<QObject> view)
        : _payment(std::move(payment)), _request(std::move(request)), _handle(std::move(handle)), _view(std::move(view))
    {
        setObjectName(QStringLiteral("refundSheet"));
        _info = _payment.value(QStringLiteral("refund")).toObject();
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(24, 8, 24, 24);
        column->setSpacing(12);

        auto *title = plainLabel(QString());
        title->setFont(headingFont(22));
        bindText(title, QStringLiteral("request_refund"));
        column->addWidget(title);
        _summary = plainLabel(QString());
        setMuted(_summary);
        column->addWidget(_summary);

        column->addWidget(_label(QStringLiteral("refund_amount")));
        _amount = new QLineEdit(QString::number(qint64(fieldNumber(_info, "refundable"))));
        _amount->setObjectName(QStringLiteral("amount"));
        setLook(_amount, QStringLiteral("field"));
        amountDigits(_amount);
        // The currency sits inside the field, before the digits.
        auto *prefix = new QLabel(QStringLiteral("TSh"), _amount);
        prefix->setTextFormat(Qt::PlainText);
        setMuted(prefix);
        auto *inside = new QHBoxLayout(_amount);
        inside->setContentsMargins(11, 0, 0, 0);
        inside->addWidget(prefix, 0, Qt::AlignVCenter);
        inside->addStretch(1);
        _amount->setTextMargins(prefix->sizeHint().width() + 4, 0, 0, 0);
        column->addWidget(_amount);

        column->addWidget(_label(QStringLiteral("reason")));
        _reason = new QPlainTextEdit;
        _reason->setObjectName(QStringLiteral("reason"));
        setLook(_reason, QStringLiteral("field"));
        _reason->setTabChangesFocus(true);
        _reason->setFixedHeight(_reason->fontMetrics().lineSpacing() * 2 + 26);
        connect(_reason, &QPlainTextEdit::textChanged, this, [this] { _limitReason(); });
        column->addWidget(_reason);
        _count = plainLabel(QString());
        _count->setAlignment(Qt::AlignRight);
        setMuted(_count);
        column->addWidget(_count);

        column->addWidget(_label(QStringLiteral("your_password")));
        _password = new QLineEdit;
        _password->setObjectName(QStringLiteral("password"));
        setLook(_password, QStringLiteral("field"));
        _password->setEchoMode(QLineEdit::Password);
        _password->addAction(icon(QStringLiteral("lock"), 18, Tone::muted), QLineEdit::LeadingPosition);
        _eye = _password->addAction(QIcon(), QLineEdit::TrailingPosition);
        _eye->setObjectName(QStringLiteral("showPassword"));
        connect(_eye, &QAction::triggered, this, [this] {
            _password->setEchoMode(_password->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
            _render();
        });
        connect(_password, &QLineEdit::returnPressed, this, [this] { _send(); });
        column->addWidget(_password);

        auto *note = plainLabel(QString());
        note->setFont(bodyFont(12.5));
        setMuted(note);
        bindText(note, QStringLiteral("refund_note"));
        column->addWidget(note);
        _errorLabel = plainLabel(QString());
        _errorLabel->setObjectName(QStringLiteral("error"));
        setTextTone(_errorLabel, TextTone::failed);
        column->addWidget(_errorLabel);

        _busy = new Busy(this, {});
        auto *button = new BusyButton(_busy, QStringLiteral("request_refund"));
        button->setObjectName(QStringLiteral("send"));
        connect(button, &QPushButton::clicked, this, [this] { _send(); });
        column->addWidget(button);
        // A refund of this payment still on its way or being checked, also
        // from a sheet closed since: Send is held and says why.
        _controls = writeControls(_busy, WriteOf(QStringLiteral("refunds/request"), fieldId(_payment, "id")), button);
        _render();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LanguageChange)
            _render();
    }

private:
    QLabel *_label(const QString &key)
    {
        auto *label = plainLabel(QString());
        label->setFont(bodyFont(13, QFont::DemiBold));
        bindText(label, key);
        return label;
    }

    // The field takes at most 300 characters, typed or pasted.
    void _limitReason()
    {
        const QString text = _reason->toPlainText();
        if (text.size() > kReasonMax) {
            const QSignalBlocker quiet(_reason);
            _reason->setPlainText(text.left(kReasonMax));
            _reason->moveCursor(QTextCursor::End);
        }
        _render();
    }

    void _render()
    {
        _summary->setText(fieldText(_payment, "customer_name") + QStringLiteral(" · ") + money(fieldNumber(_payment, "amount"))
                          + QStringLiteral(" · ") + uiText(QStringLiteral("up_to")) + QLatin1Char(' ')
                          + money(fieldNumber(_info, "refundable")));
        _count->setText(QString::number(_reason->toPlainText().size()) + QLatin1Char('/') + QString::number(kReasonMax));
        _reason->setPlaceholderText(uiText(QStringLiteral("reason_hint")));
        const bool hidden = _password->echoMode() == QLineEdit::Password;
        _eye->setIcon(icon(hidden ? QStringLiteral("visibility") : QStringLiteral("visibility_off"), 18, Tone::muted));
        _errorLabel->setText(_error.value_or(QString()));
        _errorLabel->setVisible(_error.has_value());
    }

    QCoro::Task<> _send()
    {
        if (focusFieldInError(this))
            co_return;
        if (QWidget *focused = QApplication::focusWidget(); focused && isAncestorOf(focused))
            parkFocus(focused); // on the sheet, where Esc still closes it
        if (_password->text().isEmpty()) {
            _error = uiText(QStringLiteral("enter_password"));
            _render();
            co_return;
        }
        _error.reset();
        _render();
        JsonBody body;
        body.emplace_back(QStringLiteral("payment"), _payment.value(QStringLiteral("id")));
        body.emplace_back(QStringLiteral("amount"), numberText(_amount).value_or(QString()));
        body.emplace_back(QStringLiteral("reason"), _reason->toPlainText().trimmed());
        body.emplace_back(QStringLiteral("password"), _password->text());
        co_await _post(this, std::move(body));
    }

    // Sends the request over the main window, which outlives this sheet: its
    // outcome, as the writes yield it in this session, reaches the caller of
    // requestRefund and the member whatever became of the sheet meanwhile.
    static QCoro::Task<> _post(QPointer<RefundSheet> self, JsonBody body)
    {
        const std::shared_ptr<RefundRequest> request = self->_request;
        const SheetHandle handle = self->_handle;
        const QPointer<QWidget> window(mainWindowOf(self));
        if (!window)
            co_return;
        const WriteOf write(QStringLiteral("refunds/request"), fieldId(self->_payment, "id"));
        // The payment's detail it was asked from shows the refund.
        WriteEnds ends{window, self->_controls, WriteView::of(self->_view)};
        request->running = true;
        const std::optional<ApiResult> reply = co_await postFrom(std::move(ends), write, std::move(body));
        // Held, or its session ended: nothing of it is told, to anybody.
        if (!reply) {
            request->end(std::nullopt);
            co_return;
        }
        if (reply->ok()) {
            const FormOutcome accepted{reply->value()};
            if (self)
                handle.close(QVariant::fromValue(accepted));
            request->end(accepted);
            co_return;
        }
        if (outcomeUnknown(*reply)) {
            // It may have been taken: Request refund stays held until the
            // refunds Velmora has were loaded again.
            // Over the sheet's window while it shows (a dialog over the main one).
            if (self)
                toastUnknown(self);
            else if (window)
                toastUnknown(window);
            if (self)
                handle.close(QVariant::fromValue(FormOutcome{}));
            request->end(FormOutcome{});
            co_return;
        }
        const std::optional<QString> text = handleApiError(reply->error());
        request->end(std::nullopt);
        if (self) {
            // It stays through a change of language.
            self->_error = text;
            self->_render();
        } else if (window && text) {
            toast(window, *text, true);
        }
    }

    QJsonObject _payment;
    QJsonObject _info;
    std::shared_ptr<RefundRequest> _request;
    SheetHandle _handle;
    QPointer<QObject> _view;
    std::optional<QString> _error;
    Busy *_busy = nullptr;
    WriteControls _controls;
    QLabel *_summary = nullptr;
    QLineEdit *_amount = nullptr;
    QPlainTextEdit *_reason = nullptr;
    QLabel *_count = nullptr;
    QLineEdit *_password = nullptr;
    QAction *_eye = nullptr;
    QLabel *_errorLabel = nullptr;
};

} // namespace

QCoro::Task<std::optional<FormOutcome>> requestRefund(QWidget *context, QJsonObject payment)
{
    auto request = std::make_shared<RefundRequest>();
    // Named: GCC destroys a temporary closure in a co_await expression twice.
    const QPointer<QObject> view(context);
    SheetBuilder builder = [payment, request, view](SheetHandle handle) -> QWidget * {
        return new RefundSheet(payment, request, handle, view);
    };
    const std::optional<QVariant> answer = co_await showSheet(std::move(builder), context, true);
    if (answer && answer->canConvert<FormOutcome>())
        co_return answer->value<FormOutcome>();
    // Closed while the request ran: its answer still decides.
    if (request->running)
        co_await qCoro(request.get(), &RefundRequest::answered);
    co_return request->outcome;
}

} // namespace velmora

#include "refund_request.moc"
