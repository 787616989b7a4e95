/*
 * Shows the refunds the service returns from "refunds": a table when Desk::wide is set, otherwise
 * a card of tappable rows, with each entry opening a detail sheet. The constructor builds the page
 * bar and a scroll area under a LoadView. Pull-to-refresh, the load view's callback and any write
 * under "refunds" all call _load. _load keeps only the newest answer and stores either the reply
 * or an error text. _render then rebuilds the list from that stored state, and it runs again on
 * each language change, so the texts follow the app's language.
 */
#include "getpaid/refunds_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/form_save.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/focus_mark.h"
#include "ui/common/desk_table.h"
#include "ui/common/elided_label.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/info_line.h"
#include "ui/common/load_view.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/sheet.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>


namespace velmora {

namespace {

// "completed" gets the done colour and "rejected" or "failed" the failed colour. Any other status,
// including an empty or unknown one, shows in the waiting colour.
QColor refundColor(const QString &status)
{
    if (status == QLatin1String("completed"))
        return QColor::fromRgb(StatusColors::done);
    if (status == QLatin1String("rejected") || status == QLatin1String("failed"))
        return QColor::fromRgb(StatusColors::failed);
    return QColor::fromRgb(StatusColors::waiting);
}

QString whenOf(const QJsonObject &object)
{
    // An empty "created_at" reaches when() as nullopt rather than as an empty text, so when()
    // alone decides what a missing date shows.
    const QString at = fieldText(object, "created_at");
    return when(uiLang(), at.isEmpty() ? std::nullopt : std::optional(at));
}

// "payment_reference · money of payment_amount".
QString paymentLine(const QJsonObject &refund)
{
    return fieldText(refund, "payment_reference") + QStringLiteral(" · ") + money(fieldNumber(refund, "payment_amount"));
}

Pill *statusPill(const QJsonObject &refund)
{
    // The pill's words come from the service's "status_label", while its colour comes from the raw
    // "status" through refundColor.
    return new Pill(fieldText(refund, "status_label"), refundColor(fieldText(refund, "status")));
}

QLabel *plainLabel(const QString &text, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLabel *textCell(const QString &text, bool muted, bool bold)
{
    // Muted cells carry secondary facts such as date and reason, and bold cells carry customer and
    // amount.
    QLabel *cell = DeskTable::textCell(text);
    cell->setFont(bodyFont(13.5, bold ? QFont::Bold : QFont::Medium));
    setMuted(cell, muted);
    return cell;
}

// The payment's reference and amount: a long reference gives way, the amount stays whole.
QLabel *paymentCell(const QJsonObject &refund)
{
    QLabel *cell = textCell(paymentLine(refund), false, false);
    // The cast relies on DeskTable::textCell returning an ElidedLabel. ElideLeft cuts from the
    // start, so in "reference · amount" a long reference loses its first characters while the
    // amount at the end stays readable.
    static_cast<ElidedLabel *>(cell)->setElideMode(Qt::ElideLeft);
    return cell;
}

// One refund in the narrow list: the status badge, the amount, who and when, the status.
class RefundRow : public QWidget {
public:
    RefundRow(const QJsonObject &refund, std::function<void()> onTap) : _onTap(std::move(onTap))
    {
        // StrongFocus with markFocus makes the row reachable and visible by keyboard. WA_Hover
        // makes Qt repaint on mouse enter and leave, so the paintEvent tint follows the pointer.
        setObjectName(QStringLiteral("refundRow"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        markFocus(this, 12, 2);
        setAttribute(Qt::WA_Hover);
        const QColor colour = refundColor(fieldText(refund, "status"));
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(14, 10, 14, 10);
        row->setSpacing(14);
        row->addWidget(new TintCircle(QStringLiteral("undo"), colour, 40, 22, this));
        auto *column = new QVBoxLayout;
        column->setSpacing(2);
        auto *title = new QLabel(money(fieldNumber(refund, "amount")), this);
        title->setTextFormat(Qt::PlainText);
        title->setFont(bodyFont(14, QFont::Bold));
        column->addWidget(title);
        auto *subtitle = new ElidedLabel(fieldText(refund, "customer_name") + QStringLiteral(" · ") + whenOf(refund), this);
        subtitle->setFont(bodyFont(12.5));
        setMuted(subtitle);
        column->addWidget(subtitle);
        row->addLayout(column, 1);
        row->addWidget(statusPill(refund), 0, Qt::AlignVCenter);
    }

protected:
    // Accepting the press keeps it from passing to the parent scroll area, so the matching release
    // arrives here.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // A tap fires only on a left-button release inside the row. Pressing and then dragging off
        // the row does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onTap)
            _onTap();
        event->accept();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        // Return, Enter and Space act like a tap. Every other key goes to QWidget so that focus
        // navigation keeps working.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) && _onTap) {
            _onTap();
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent *) override
    {
        // Only a hovered row paints: a 7% tint of the theme's primary colour over its whole rect.
        // Otherwise the parent's background shows through.
        if (!underMouse())
            return;
        QPainter painter(this);
        QColor hover = currentColors().primary;
        hover.setAlphaF(0.07f);
        painter.fillRect(rect(), hover);
    }

private:
    std::function<void()> _onTap;
};

// The detail of one refund.
QWidget *refundDetail(const QJsonObject &refund)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("refundDetail"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(10);
    auto *amount = plainLabel(money(fieldNumber(refund, "amount")));
    amount->setObjectName(QStringLiteral("amount"));
    amount->setFont(headingFont(30));
    column->addWidget(amount);
    column->addWidget(statusPill(refund), 0, Qt::AlignLeft);
    // Each key serves as the translation key of the label and as the InfoLine's object name. Only
    // "reference" passes true as InfoLine's third argument.
    const std::pair<const char *, QString> lines[] = {
        {"reference", fieldText(refund, "id")},       {"customer", fieldText(refund, "customer_name")},
        {"payment", paymentLine(refund)},             {"reason", fieldText(refund, "reason")},
        {"date", whenOf(refund)},                     {"velmora_note", fieldText(refund, "note")},
    };
    for (const auto &[key, value] : lines) {
        auto *line = new InfoLine(uiText(QLatin1String(key)), value, QLatin1String(key) == QLatin1String("reference"), view);
        line->setObjectName(QLatin1String(key));
        column->addWidget(line);
    }
    return view;
}

} // namespace

// The content widget _list is emptied and refilled by _render. _body wraps the scroll area so that
// loading and error states can replace it.
RefundsScreen::RefundsScreen(QWidget *parent) : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("refunds")));

    auto *scroll = newPageScroll(QStringLiteral("refundList"));
    _list = new QWidget;
    auto *column = new QVBoxLayout(_list);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(14);
    scroll->setWidget(_list);
    // Three triggers lead to the same _load: a pull on the list, the load view's callback, and any
    // write under "refunds", such as a refund requested from a payment's detail.
    new PullRefresh(scroll, [this] { _load(); });
    _body = new LoadView(scroll, [this] { _load(); });
    onWritten(this, {QStringLiteral("refunds")}, [this] { _load(); });
    page->addWidget(deskNarrow(_body), 1);
    // _render runs before the first load. With neither reply nor error, the load view is told it
    // is loading and the list stays empty.
    _render();
    _load();
}

void RefundsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> RefundsScreen::_load()
{
    AppState *state = AppState::instance();
    // Without an AppState instance nothing is fetched, and the screen keeps its current state.
    if (!state)
        co_return;
    // Each load takes a ticket. If a newer load started meanwhile, an older reply is dropped so it
    // cannot overwrite fresher data.
    const LoadOrder::Ticket ticket = _order.next();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("refunds")));
    // No reply ends the load without touching the screen.
    if (!reply || !_order.newest(ticket))
        co_return;
    if (reply->ok()) {
        _reply = reply->value();
        _error.reset();
    } else {
        // The pointer is taken before handleApiError so that, if the screen no longer exists when
        // that call returns, nothing is written to it.
        const QPointer<RefundsScreen> self(this);
        const std::optional<QString> message = handleApiError(reply->error());
        if (!self)
            co_return;
        _error = message;
    }
    _render();
}

void RefundsScreen::_render()
{
    // Loading is reported only while there is neither reply nor error, and the content is shown
    // whenever a reply exists.
    _body->present(!_reply && !_error, _error, _reply.has_value());
    QLayout *column = _list->layout();
    // Every item is taken out and deleted, including the stretch added last time. Without this,
    // rows and stretches would pile up on each render.
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!_reply)
        return;

    auto *banner = new QFrame;
    banner->setObjectName(QStringLiteral("refundsBanner"));
    setLook(banner, QStringLiteral("infoBand"));
    auto *bannerRow = new QHBoxLayout(banner);
    bannerRow->setContentsMargins(14, 12, 14, 12);
    bannerRow->setSpacing(12);
    bannerRow->addWidget(new GlyphView(QStringLiteral("info"), 22, QColor::fromRgb(BrandColors::blue), banner), 0,
                         Qt::AlignTop);
    // The banner explains refunds when the reply's "enabled" is true, and otherwise says they are
    // off.
    auto *bannerText = plainLabel(uiText(fieldTrue(*_reply, "enabled") ? QStringLiteral("refunds_help")
                                                                       : QStringLiteral("refunds_off")),
                                  banner);
    bannerText->setObjectName(QStringLiteral("bannerText"));
    setMuted(bannerText);
    bannerRow->addWidget(bannerText, 1);
    column->addWidget(banner);

    const QList<QJsonObject> refunds = fieldObjects(*_reply, "items");
    if (Desk::wide) {
        QList<QList<QWidget *>> rows;
        for (const QJsonObject &refund : refunds) {
            auto *pill = new QWidget;
            auto *pillBox = new QHBoxLayout(pill);
            pillBox->setContentsMargins(0, 0, 0, 0);
            pillBox->addWidget(statusPill(refund), 0, Qt::AlignLeft);
            // The six cells follow the column order below. The pill sits in its own widget,
            // aligned left, so it keeps its natural size instead of filling the cell.
            rows.append({textCell(whenOf(refund), true, false), textCell(fieldText(refund, "customer_name"), false, true),
                         paymentCell(refund), textCell(fieldText(refund, "reason"), true, false),
                         textCell(money(fieldNumber(refund, "amount")), false, true), pill});
        }
        const auto label = [](const char *key) { return uiText(QLatin1String(key)); };
        auto *table = new DeskTable({{label("date"), 15},
                                     {label("customer"), 18},
                                     {label("payment"), 18},
                                     {label("reason"), 22},
                                     {label("amount"), 13, true, true},
                                     {label("status"), 13, false, true}},
                                    rows, [this, refunds](int index) { _show(refunds.value(index)); },
                                    uiText(QStringLiteral("no_refunds")));
        column->addWidget(table);
    } else {
        auto *card = new QFrame;
        card->setObjectName(QStringLiteral("card"));
        auto *rows = new QVBoxLayout(card);
        rows->setContentsMargins(0, 4, 0, 4);
        rows->setSpacing(0);
        for (qsizetype i = 0; i < refunds.size(); ++i) {
            // A divider goes before every row except the first, so three refunds get two dividers.
            if (i > 0) {
                auto *divider = new QFrame(card);
                divider->setFixedHeight(1);
                divider->setAttribute(Qt::WA_StyledBackground);
                setLook(divider, QStringLiteral("divider"));
                rows->addWidget(divider);
            }
            const QJsonObject refund = refunds.at(i);
            // The refund is captured by value, so each row opens its own refund even after _render
            // rebuilds the list.
            rows->addWidget(new RefundRow(refund, [this, refund] { _show(refund); }));
        }
        if (refunds.isEmpty()) {
            auto *empty = plainLabel(uiText(QStringLiteral("no_refunds")), card);
            empty->setObjectName(QStringLiteral("noRefunds"));
            empty->setContentsMargins(18, 18, 18, 18);
            setMuted(empty);
            rows->addWidget(empty);
        }
        column->addWidget(card);
    }
    // The cast relies on _list having the QVBoxLayout made in the constructor. The stretch keeps
    // the banner and list at the top.
    qobject_cast<QVBoxLayout *>(column)->addStretch(1);
}

void RefundsScreen::_show(const QJsonObject &refund)
{
    // The detail widget is built when the sheet opens, from a copy of the refund. The SheetHandle
    // is not needed because the detail has no actions.
    showSheet([refund](SheetHandle) -> QWidget * { return refundDetail(refund); }, this);
}

} // namespace velmora

