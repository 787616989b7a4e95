/*
 * A row showing one payment from its JSON: a tinted status circle, a title, a subtitle of time and
 * translated status, an optional origin line, and the amount. It becomes clickable and focusable
 * only when an onTap callback is given; a left release inside it, or Return, Enter or Space, then
 * calls it, and a faint hover fill is painted. _render builds the subtitle, the row's only
 * retranslated text, and changeEvent calls it again after each language change.
 */
#include "ui/common/payment_row.h"

#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/elided_label.h"
#include "ui/common/focus_mark.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/payment_look.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/ui_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr int kCircle = 40;

} // namespace

// Falls back from the trimmed customer name to the trimmed phone number, then to the reference as
// it is; a name of only spaces counts as empty.
QString PaymentRow::titleOf(const QJsonObject &payment)
{
    const QString name = fieldText(payment, "customer_name").trimmed();
    if (!name.isEmpty())
        return name;
    const QString phone = fieldText(payment, "phone_number").trimmed();
    if (!phone.isEmpty())
        return phone;
    return fieldText(payment, "reference");
}

PaymentRow::PaymentRow(QJsonObject payment, std::function<void()> onTap, QWidget *parent)
    : QWidget(parent), _payment(std::move(payment)), _onTap(std::move(onTap))
{
    const QString status = fieldText(_payment, "status");
    const PaymentLook look = paymentLook(status);
    // Without a callback the row stays a plain display: no hover tracking, hand cursor or focus
    // stop.
    if (_onTap) {
        setAttribute(Qt::WA_Hover);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // WA_Hover makes entering and leaving repaint the row, which paintEvent needs for its
        // hover fill.
        markFocus(this, 12, 2);
    }

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 2, 14, 2);
    row->setSpacing(16);
    row->addWidget(new TintCircle(look.icon, look.color, kCircle, 22, this), 0, Qt::AlignVCenter);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    _title = new ElidedLabel(titleOf(_payment), this);
    _title->setFont(bodyFont(14, QFont::DemiBold));
    column->addWidget(_title);

    _subtitle = new ElidedLabel(QString(), this);
    _subtitle->setFont(bodyFont(12.5));
    setMuted(_subtitle);
    column->addWidget(_subtitle);

    const QString from = paymentFrom(_payment);
    // The origin label is created only when there is an origin, so _from stays null otherwise.
    if (!from.isEmpty()) {
        _from = new ElidedLabel(from, this);
        _from->setFont(bodyFont(12, QFont::DemiBold));
        setMuted(_from);
        column->addWidget(_from);
    }
    row->addLayout(column, 1);

    const QString currency = fieldText(_payment, "currency");
    // A payment with no currency is shown in TZS.
    _amount = new QLabel(money(paymentAmount(_payment), currency.isEmpty() ? QStringLiteral("TZS") : currency), this);
    _amount->setTextFormat(Qt::PlainText);
    _amount->setFont(bodyFont(14, QFont::Bold));
    // Green only when completed; otherwise the theme's text colour, which
    // follows a change of theme by itself.
    if (status == QLatin1String("completed"))
        setTextTone(_amount, TextTone::done);
    row->addWidget(_amount, 0, Qt::AlignVCenter);
    _render();
}

void PaymentRow::_render()
{
    const QString created = fieldText(_payment, "created_at");
    // A missing created_at is passed as std::nullopt rather than as empty text; the result reads
    // as the time, " · ", then the status label in the current language.
    _subtitle->setText(when(uiLang(), created.isEmpty() ? std::nullopt : std::optional(created)) + QStringLiteral(" · ") +
                       uiText(paymentLook(fieldText(_payment, "status")).labelKey));
}

void PaymentRow::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void PaymentRow::mousePressEvent(QMouseEvent *event)
{
    // Accepting the press makes this row receive the matching release, where the tap is decided.
    if (_onTap)
        event->accept();
    else
        QWidget::mousePressEvent(event);
}

void PaymentRow::mouseReleaseEvent(QMouseEvent *event)
{
    // The release must fall inside the row, so dragging out before letting go cancels the tap.
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        event->accept();
        _onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void PaymentRow::keyPressEvent(QKeyEvent *event)
{
    if (_onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        event->accept();
        _onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PaymentRow::paintEvent(QPaintEvent *)
{
    // Nothing is painted unless the row is tappable and under the pointer; the rest comes from its
    // child widgets.
    if (!_onTap || !underMouse())
        return;
    QPainter painter(this);
    QColor hover = currentColors().primary;
    // The fill is the theme's primary colour at 7% opacity over the whole row.
    hover.setAlphaF(0.07f);
    painter.fillRect(rect(), hover);
}

} // namespace velmora
