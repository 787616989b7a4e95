#include "getpaid/payment_detail.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/url_value.h"
#include "core/writes.h"
#include "getpaid/receipt_picture.h"
#include "getpaid/refund_request.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/dialogs.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/icons.h"
#include "ui/common/info_line.h"
#include "ui/common/links.h"
#include "ui/common/load_view.h"
#include "ui/common/navigator.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/payment_look.h"
#include "ui/common/pill.h"
#include "ui/common/share.h"
#include "ui/common/sheet.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace velmora {

namespace {

constexpr int kDialogWidth = 460;
constexpr int kDialogHeight = 640;
constexpr int kDialogInset = 6; // above and below the panel on the dialog's card
constexpr int kLoadingHeight = 260;

// The main window of a view, also from inside a dialog over it.
QWidget *mainWindowOf(QWidget *view)
{
    QWidget *window = view ? view->window() : nullptr;
    if (auto *dialog = qobject_cast<QDialog *>(window); dialog && dialog->parentWidget())
        return dialog->parentWidget()->window();
    return window;
}

QLabel *centred(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

QPushButton *wideButton(const QString &objectName, const QString &iconName, const QString &key, ButtonKind kind,
                        QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(objectName);
    bindText(button, key);
    setButtonKind(button, kind);
    const QColor colour = kind == ButtonKind::filled ? currentColors().onPrimary : currentColors().primary;
    button->setIcon(icon(iconName, 18, colour));
    return button;
}

// Loads one payment and shows it. With a close action it fills a panel or a
// dialog and scrolls by itself; without one it is a bottom sheet's content.
class PaymentSheet : public QWidget {
public:
    PaymentSheet(QString id, std::function<void()> close, SheetHandle handle, QWidget *parent = nullptr)
        : QWidget(parent), _id(std::move(id)), _close(std::move(close)), _handle(std::move(handle))
    {
        setObjectName(QStringLiteral("paymentSheet"));
        _refunding = new Busy(this);
        auto *holder = new QWidget;
        _column = new QVBoxLayout(holder);
        _column->setContentsMargins(20, 8, 20, 24);
        _column->setSpacing(0);
        QWidget *content = holder;
        if (_close) {
            auto *scroll = newPageScroll(QString());
            scroll->setWidget(holder);
            // The panel's or the dialog's own surface shows through.
            scroll->viewport()->setAutoFillBackground(false);
            holder->setAutoFillBackground(false);
            content = scroll;
        }
        _body = new LoadView(content, [this] { _load(); });
        // Opened again while its refund is checked: said over a failed load too.
        _body->followWrite(WriteOf(QStringLiteral("refunds/request"), _id).key());
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(_body, 1);
        if (_close)
            box->addStretch(0);
        // A refund of this payment that ends while it shows (one asked before
        // the layout changed, from the sheet or dialog it had then): the
        // payment as Velmora has it, what may still be refunded too.
        if (Writes *writes = Writes::instance())
            writes->showsRecord(this, QStringLiteral("refunds"), _id, [this] { return _load(); });
        shownDetails().append(this);
        _render();
        _load();
    }

protected:
    void changeEvent(QEvent *event) override
    {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::LanguageChange && _payment)
            _render();
    }

private:
    // Whether it answered (also when the detail went meanwhile).
    QCoro::Task<bool> _load()
    {
        AppState *state = AppState::instance();
        if (!state)
            co_return true;
        const auto reply =
            co_await whileAlive(this, state->api.get(QStringLiteral("payments/view?id=") + queryValue(_id)));
        if (!reply)
            co_return true;
        const QPointer<PaymentSheet> self(this);
        const bool answered = reply->ok() && reply->value().value(QStringLiteral("payment")).isObject();
        if (answered) {
            const QJsonObject payment = reply->value().value(QStringLiteral("payment")).toObject();
            // The same payment again: what shows stays, the member's place and focus in it too.
            if (_payment == payment && !_error)
                co_return true;
            _payment = payment;
            _error.reset();
        } else {
            // A sign-out may take this view with it.
            const std::optional<QString> message =
                handleApiError(reply->ok() ? VelmoraApi::unreadable(state->api.lang) : reply->error());
            if (!self)
                co_return true;
            _error = message;
        }
        _render();
        co_return answered;
    }

    void _render()
    {
        _body->present(!_payment && !_error, _error, _payment.has_value());
        if (!_payment) {
            _body->setFixedHeight(kLoadingHeight);
            return;
        }
        _body->setMinimumHeight(0);
        _body->setMaximumHeight(QWIDGETSIZE_MAX);
        // A bottom sheet opens at three quarters of the window's height.
        if (!_close && window())
            _body->setMinimumHeight(window()->height() * 3 / 4);
        delete _shown;
        _shown = _view(*_payment);
        _column->addWidget(_shown);
        _column->addStretch(0);
    }

    QWidget *_view(const QJsonObject &payment)
    {
        auto *view = new QWidget;
        auto *column = new QVBoxLayout(view);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);
        const QString status = fieldText(payment, "status");
        const PaymentLook look = paymentLook(status);
        column->addWidget(new TintCircle(look.icon, look.color, 64, 32, view), 0, Qt::AlignHCenter);

        const QString currency = fieldText(payment, "currency");
        QLabel *amount = centred(money(paymentAmount(payment), currency.isEmpty() ? QStringLiteral("TZS") : currency), view);
        amount->setObjectName(QStringLiteral("amount"));
        amount->setFont(headingFont(30));
        column->addWidget(amount);
        auto *pill = new Pill(uiText(look.labelKey), look.color, view);
        pill->setObjectName(QStringLiteral("status"));
        column->addWidget(pill, 0, Qt::AlignHCenter);

        const QString failure = fieldText(payment, "failure");
        if (!failure.isEmpty()) {
            QLabel *line = centred(failure, view);
            line->setObjectName(QStringLiteral("failure"));
            setTextTone(line, TextTone::failed);
            column->addWidget(line);
        }

        auto *card = new QFrame(view);
        card->setObjectName(QStringLiteral("card"));
        auto *lines = new QVBoxLayout(card);
        lines->setContentsMargins(16, 8, 16, 8);
        lines->setSpacing(0);
        const auto line = [&](const char *key, const QString &value, bool copy = false) {
            auto *info = new InfoLine(uiText(QLatin1String(key)), value, copy, card);
            info->setObjectName(QLatin1String(key));
            lines->addWidget(info);
        };
        const QString created = fieldText(payment, "created_at");
        line("customer", fieldText(payment, "customer_name"));
        line("phone", fieldText(payment, "phone_number"), true);
        line("email", fieldText(payment, "customer_email"));
        line("description", fieldText(payment, "description"));
        line("reference", fieldText(payment, "reference"), true);
        line("payment_from", paymentFrom(payment));
        line("date", when(uiLang(), created.isEmpty() ? std::nullopt : std::optional(created)));
        if (status == QLatin1String("completed")) {
            line("fee", money(fieldNumber(payment, "fee")));
            line("you_receive", money(fieldNumber(payment, "net_amount")));
        }
        column->addSpacing(6);
        column->addWidget(card);

        if (payment.value(QStringLiteral("receipt")).isObject()) {
            const QJsonObject receipt = payment.value(QStringLiteral("receipt")).toObject();
            column->addSpacing(6);
            QPushButton *share = wideButton(QStringLiteral("shareReceipt"), QStringLiteral("share"),
                                            QStringLiteral("share_receipt"), ButtonKind::filled, view);
            connect(share, &QPushButton::clicked, this, [this, receipt] {
                const QString message = fieldText(receipt, "message");
                shareText(this, message.isEmpty() ? fieldText(receipt, "url") : message);
            });
            column->addWidget(share);
            QPushButton *picture = wideButton(QStringLiteral("receiptPicture"), QStringLiteral("image"),
                                              QStringLiteral("receipt_picture"), ButtonKind::outlined, view);
            connect(picture, &QPushButton::clicked, this, [this] { _openPicture(); });
            column->addWidget(picture);
            QPushButton *open = wideButton(QStringLiteral("openReceipt"), QStringLiteral("receipt"),
                                           QStringLiteral("open_receipt"), ButtonKind::outlined, view);
            connect(open, &QPushButton::clicked, this, [this, receipt] { openInApp(fieldText(receipt, "url"), this); });
            column->addWidget(open);
        }

        const QJsonValue refund = payment.value(QStringLiteral("refund"));
        if (!refund.isNull() && !refund.isUndefined()) {
            auto *button = new QPushButton(view);
            button->setObjectName(QStringLiteral("requestRefund"));
            bindText(button, QStringLiteral("request_refund"));
            setButtonKind(button, ButtonKind::text);
            setTextTone(button, TextTone::failed);
            button->setIcon(icon(QStringLiteral("undo"), 18, QColor::fromRgb(StatusColors::failed)));
            _refunding->add(button);
            // Held, it looks held: the red of the action would read as free.
            connect(_refunding, &Busy::changed, button, [button](bool held) {
                setTextTone(button, held ? TextTone::normal : TextTone::failed);
                button->setIcon(icon(QStringLiteral("undo"), 18,
                                     held ? QColor::fromRgb(StatusColors::cancelled) : QColor::fromRgb(StatusColors::failed)));
            });
            connect(button, &QPushButton::clicked, this, [this] { _refund(this); });
            column->addWidget(button, 0, Qt::AlignHCenter);
            // Held while a refund of this payment is on its way or being
            // checked, also after this detail was closed and opened again.
            followWrite(_refunding, WriteOf(QStringLiteral("refunds/request"), fieldId(payment, "id")), button);
        }
        return view;
    }

    // Closes the dialog or the side panel through the close action, else the bottom sheet.
    void _closeDetail()
    {
        if (_close)
            _close();
        else
            _handle.dismiss();
    }

    void _openPicture()
    {
        if (!_payment)
            return;
        // Pages go under a sheet or a dialog: those step aside for the picture.
        if (Sheet *sheet = _handle.sheet()) {
            Navigator *navigator = sheet->navigator();
            _closeDetail();
            openReceiptPicture(navigator, *_payment);
        } else if (qobject_cast<QDialog *>(window())) {
            Navigator *navigator = Desk::navigator() ? Desk::navigator() : rootNavigator();
            const QJsonObject payment = *_payment;
            _closeDetail();
            openReceiptPicture(navigator, payment);
        } else {
            openReceiptPicture(this, *_payment);
        }
    }

    // The details shown now, for a refund that closes every one of its payment.
    static QList<QPointer<PaymentSheet>> &shownDetails()
    {
        static QList<QPointer<PaymentSheet>> shown;
        shown.removeAll(QPointer<PaymentSheet>());
        return shown;
    }

    // An accepted request closes the details of the payment still shown (the
    // one it was asked from, or the one a change of width made in its
    // place), says the service's message once over the window and tells the
    // lists, even when the detail it came from went meanwhile; all of it
    // only in the session it was asked in. Without an answer the refund
    // sheet has said so, and the detail stays as a view of what Velmora
    // has, its Request refund held until that has loaded.
    static QCoro::Task<> _refund(QPointer<PaymentSheet> self)
    {
        if (!self || !self->_payment)
            co_return;
        Busy::Hold hold = self->_refunding->take();
        if (!hold)
            co_return;
        const QPointer<Writes> writes(Writes::instance());
        const quint64 session = writes ? writes->session() : 0;
        const QString id = self->_id;
        const QPointer<QWidget> window(mainWindowOf(self));
        const std::optional<FormOutcome> outcome = co_await requestRefund(self.data(), *self->_payment);
        if (!outcome || !outcome->reply || !writes || !writes->inSession() || writes->session() != session)
            co_return;
        const QList<QPointer<PaymentSheet>> shown = shownDetails();
        for (const QPointer<PaymentSheet> &detail : shown)
            if (detail && detail->_id == id)
                detail->_closeDetail();
        if (window)
            toast(window, fieldText(*outcome->reply, "message"));
        if (AppState *state = AppState::instance())
            state->dataChanged();
    }

    QString _id;
    std::function<void()> _close;
    SheetHandle _handle;
    std::optional<QJsonObject> _payment;
    std::optional<QString> _error;
    LoadView *_body = nullptr;
    QVBoxLayout *_column = nullptr;
    QPointer<QWidget> _shown;
    Busy *_refunding = nullptr;
};

// What the dialog's card holds: it asks for 460 by 640, and the card gives it
// less only in a smaller window.
class DetailBody : public QWidget {
public:
    QSize sizeHint() const override { return QSize(kDialogWidth, kDialogHeight - 2 * kDialogInset); }
};

} // namespace

PaymentPanel::PaymentPanel(QString id, std::function<void()> close, QWidget *parent)
    : QWidget(parent), _id(std::move(id))
{
    setObjectName(QStringLiteral("paymentPanel"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 10, 4);
    auto *title = new QLabel(this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(headingFont(18));
    bindText(title, QStringLiteral("payment_details"));
    header->addWidget(title, 1);
    QToolButton *closeButton = flatIconButton(QStringLiteral("close"), QStringLiteral("close"), this);
    closeButton->setObjectName(QStringLiteral("closePanel"));
    connect(closeButton, &QToolButton::clicked, this, [close] {
        if (close)
            close();
    });
    header->addWidget(closeButton);
    column->addLayout(header);
    column->addWidget(new PaymentSheet(_id, close ? close : [] {}, SheetHandle(), this), 1);
}

QCoro::Task<> showPayment(QWidget *context, QString id)
{
    QWidget *window = context ? context->window() : nullptr;
    if (!window)
        co_return;
    if (!Desk::wide) {
        // Named: GCC destroys a temporary closure in a co_await expression twice.
        SheetBuilder builder = [id](SheetHandle handle) -> QWidget * { return new PaymentSheet(id, {}, handle); };
        co_await showSheet(std::move(builder), context, true);
        co_return;
    }
    auto *dialog = new CardDialog(window);
    dialog->setObjectName(QStringLiteral("paymentDialog"));
    dialog->setPreferredWidth(kDialogWidth);
    dialog->column()->setContentsMargins(0, kDialogInset, 0, kDialogInset);
    auto *body = new DetailBody;
    auto *box = new QVBoxLayout(body);
    box->setContentsMargins(0, 0, 0, 0);
    const QPointer<QDialog> shown(dialog);
    box->addWidget(new PaymentPanel(id, [shown] {
        if (shown)
            shown->reject();
    }));
    dialog->column()->addWidget(body);
    co_await openDialog(dialog, context);
}

QString networkOf(const QString &phone)
{
    QString digits;
    for (const QChar c : phone)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    if (digits.startsWith(QLatin1String("255")))
        digits.remove(0, 3);
    else if (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    if (digits.size() < 2)
        return {};
    const QStringView prefix = QStringView(digits).left(2);
    const auto any = [prefix](std::initializer_list<const char16_t *> list) {
        for (const char16_t *p : list)
            if (prefix == QStringView(p))
                return true;
        return false;
    };
    if (any({u"74", u"75", u"76"}))
        return QStringLiteral("M-Pesa");
    if (any({u"65", u"67", u"71", u"77"}))
        return QStringLiteral("Mixx by Yas");
    if (any({u"68", u"69", u"78"}))
        return QStringLiteral("Airtel Money");
    if (any({u"61", u"62"}))
        return QStringLiteral("HaloPesa");
    return {};
}

} // namespace velmora
