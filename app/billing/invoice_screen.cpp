/*
 * Shows one invoice loaded by its DetailPage base and offers the actions a managing member may
 * take on it. The constructor builds the head card, the share row, the action buttons and the item
 * and payment sections once. _show then refills them from each loaded invoice, rebuilding the
 * pill, the items and the payments. The send, record and cancel handlers each check that an
 * invoice is loaded and that the busy holder is free, ask through a dialog or sheet, then go
 * through _post, which puts the invoice's id first in the body.
 */
#include "billing/invoice_screen.h"

#include "billing/invoice_look.h"
#include "billing/record_money_sheet.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/dialogs.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/share.h"
#include "ui/common/share_row.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A label with no text yet; _show fills it on each load.
QLabel *plainLabel(const QFont &font, QWidget *parent)
{
    return textLabel(QString(), font, parent);
}

// A tall outlined button with a 20 px icon in the primary tone; the caller binds its text.
QPushButton *outlined(const QString &name, const QString &iconName, QWidget *parent)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setIcon(icon(iconName, 20, Tone::primary));
    button->setIconSize(QSize(20, 20));
    button->setProperty("tall", true);
    setButtonKind(button, ButtonKind::outlined);
    return button;
}

// A whole number without ".0", a fraction as it is: 2 gives "2", 1.5 "1.5".
QString count(double value)
{
    return textForm(QJsonValue(value));
}

} // namespace

InvoiceScreen::InvoiceScreen(QString id, QWidget *parent)
    : DetailPage({QStringLiteral("invoiceDetail"), QStringLiteral("invoices/view?id="), "invoice"}, std::move(id), parent)
{
    setObjectName(QStringLiteral("invoiceScreen"));
    QVBoxLayout *column = this->column();
    // The column's parent widget owns the share row and the action block.
    QWidget *content = column->parentWidget();

    // The invoice's card.
    QVBoxLayout *headColumn = addHead();
    QWidget *head = headColumn->parentWidget();
    _customer = plainLabel(headingFont(19), head);
    _customer->setObjectName(QStringLiteral("customer"));
    _phone = plainLabel(bodyFont(13.5), head);
    _phone->setObjectName(QStringLiteral("phone"));
    setMuted(_phone);
    _total = plainLabel(headingFont(28), head);
    _total->setObjectName(QStringLiteral("total"));
    headColumn->addWidget(_customer);
    headColumn->addWidget(_phone);
    headColumn->addWidget(_total);
    // Holds the state pill alone, so _show can clear it and put in a new one on every load.
    _pill = new QVBoxLayout;
    _pill->setContentsMargins(0, 0, 0, 4);
    headColumn->addLayout(_pill);
    _lines = new QVBoxLayout;
    _lines->setSpacing(6);
    headColumn->addLayout(_lines);

    // Share and copy, always there.
    column->addLayout(shareLinkRow(content, [this] { _share(); }, [this] { _copy(); }));

    // The actions of a member who may manage an invoice still to be paid.
    _actions = new QWidget(content);
    // Shown or hidden by _show on every load, depending on the member's rights and the invoice's
    // state.
    _actions->setObjectName(QStringLiteral("actions"));
    auto *actionColumn = new QVBoxLayout(_actions);
    actionColumn->setContentsMargins(0, 0, 0, 0);
    actionColumn->setSpacing(6);
    auto *actionRow = new QHBoxLayout;
    actionRow->setSpacing(10);
    // Its wording is bound in _show, because it depends on whether the invoice was sent.
    _sendButton = outlined(QStringLiteral("send"), QStringLiteral("sms"), _actions);
    connect(_sendButton, &QPushButton::clicked, this, [this] { _send(); });
    _recordButton = outlined(QStringLiteral("record_payment"), QStringLiteral("payments"), _actions);
    bindText(_recordButton, QStringLiteral("record_payment"));
    connect(_recordButton, &QPushButton::clicked, this, [this] { _record(); });
    actionRow->addWidget(_sendButton, 1);
    actionRow->addWidget(_recordButton, 1);
    actionColumn->addLayout(actionRow);
    _cancelButton = new QPushButton(_actions);
    _cancelButton->setObjectName(QStringLiteral("cancel_invoice"));
    _cancelButton->setProperty("danger", true);
    bindText(_cancelButton, QStringLiteral("cancel_invoice"));
    setButtonKind(_cancelButton, ButtonKind::text);
    connect(_cancelButton, &QPushButton::clicked, this, [this] { _cancel(); });
    actionColumn->addWidget(_cancelButton, 0, Qt::AlignHCenter);
    column->addWidget(_actions);
    // All three buttons join the same busy holder that each handler checks before acting.
    for (QWidget *button : {static_cast<QWidget *>(_sendButton), static_cast<QWidget *>(_recordButton),
                            static_cast<QWidget *>(_cancelButton)})
        busy()->add(button);

    _items = addSection(QStringLiteral("items"), QMargins(0, 4, 0, 4), QStringLiteral("itemsTitle"));
    _payments = addSection(QStringLiteral("payments_received"), QMargins(0, 4, 0, 4));
    // Runs only after every label, layout and section that _show writes to exists.
    start();
    // Under the actions, held while one of them on this invoice is on its way
    // or being checked: why they are held.
    followWrite(busy(), QStringLiteral("invoices/*#") + this->id(), writeNote(_actions));
}

InvoiceScreen::~InvoiceScreen() = default;

void InvoiceScreen::_post(QString path, JsonBody extra)
{
    // The invoice's "id" always comes first, then the extra fields in their given order.
    JsonBody body;
    body.emplace_back(QStringLiteral("id"), id());
    for (auto &field : extra)
        body.push_back(std::move(field));
    post(std::move(path), std::move(body));
}

QCoro::Task<> InvoiceScreen::_send()
{
    // Nothing happens before the first load or while an action is held.
    if (!invoice() || busy()->isBusy())
        co_return;
    // The customer's phone is filled into the confirmation wording.
    const QString question = fill(uiText(QStringLiteral("send_invoice_confirm")),
                                  {{QStringLiteral("phone"), fieldText(*invoice(), "customer_phone")}});
    // whileAlive gives no value when the screen is gone before the dialog answers, and a value of
    // false means the member declined. In either case nothing is posted.
    const auto yes = co_await whileAlive(this, confirmDialog(this, question, uiText(QStringLiteral("send"))));
    if (!yes || !*yes)
        co_return;
    _post(QStringLiteral("invoices/send"));
}

QCoro::Task<> InvoiceScreen::_record()
{
    if (!invoice() || busy()->isBusy())
        co_return;
    // The balance left on the invoice is handed to the sheet.
    const double balance = fieldNumber(*invoice(), "balance");
    const auto recorded = co_await whileAlive(
        this, RecordMoneySheet::ask(this, uiText(QStringLiteral("record_payment")), balance, false));
    if (!recorded || !*recorded)
        co_return;
    JsonBody extra;
    // The outer optional is empty when the screen went, and the inner one when the sheet was
    // dismissed. Each field the sheet returns is posted after the id.
    for (const auto &[key, value] : **recorded)
        extra.emplace_back(key, value);
    _post(QStringLiteral("invoices/record"), std::move(extra));
}

QCoro::Task<> InvoiceScreen::_cancel()
{
    if (!invoice() || busy()->isBusy())
        co_return;
    // Gives the same two-level answer as _send, so only an explicit yes on a live screen posts.
    const auto yes = co_await whileAlive(this, confirmDialog(this, uiText(QStringLiteral("cancel_invoice_confirm")),
                                                             uiText(QStringLiteral("cancel_invoice")), true));
    if (!yes || !*yes)
        co_return;
    _post(QStringLiteral("invoices/cancel"));
}

void InvoiceScreen::_share()
{
    // Share and copy both read the last loaded object, so before any load they do nothing.
    if (!object())
        return;
    const QJsonObject &invoice = *object();
    // Builds "name, <invoice_share> number: url" in the current language.
    shareText(this, fieldText(invoice, "customer_name") + QStringLiteral(", ") + uiText(QStringLiteral("invoice_share")) +
                        QLatin1Char(' ') + fieldText(invoice, "number") + QStringLiteral(": ") +
                        fieldText(invoice, "url"));
}

void InvoiceScreen::_copy()
{
    if (object())
        copyText(this, fieldText(*object(), "url"));
}

void InvoiceScreen::_show(const QJsonObject &invoice)
{
    const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
    bar()->setTitle(fieldText(invoice, "number"));
    _customer->setText(fieldText(invoice, "customer_name"));
    _phone->setText(fieldText(invoice, "customer_phone"));
    // An empty phone hides its label instead of leaving a blank line.
    _phone->setVisible(!_phone->text().isEmpty());
    _total->setText(money(fieldNumber(invoice, "total")));

    const QString state = fieldText(invoice, "state");
    // The pill is rebuilt each time because the state and its label can change after an action's
    // reload.
    clear(_pill);
    _pill->addWidget(new Pill(fieldText(invoice, "state_label"), invoiceStateColor(state)), 0, Qt::AlignLeft);

    // With partial payments allowed and a minimum of 500, this reads "yes (min 500)" in the
    // current wording and money format; otherwise it is just "no".
    const QString partPayments =
        fieldTrue(invoice, "allow_partial")
            ? t("yes") + QStringLiteral(" (") + t("min") + QLatin1Char(' ') + money(fieldNumber(invoice, "min_partial")) +
                  QLatin1Char(')')
            : t("no");
    // With reminders on and a count of 2, this reads "on · 2", since count keeps whole numbers
    // free of ".0".
    const QString reminders = fieldTrue(invoice, "reminders")
                                  ? t("on") + QStringLiteral(" · ") + count(fieldNumber(invoice, "reminder_count"))
                                  : t("off");
    const std::pair<const char *, QString> lines[] = {
        {"paid", money(fieldNumber(invoice, "paid"))},
        {"balance_left", money(fieldNumber(invoice, "balance"))},
        {"due", fieldText(invoice, "due_date")},
        {"part_payments", partPayments},
        {"reminders", reminders},
        {"notes", fieldText(invoice, "notes")},
    };
    showLines(_lines, lines);

    // Any state other than "paid" and "cancelled", an empty one included, counts as open.
    const bool open = state != QLatin1String("paid") && state != QLatin1String("cancelled");
    // The actions show only when "can_manage" is true and the invoice is open.
    _actions->setVisible(fieldTrue(invoice, "can_manage") && open);
    // After the first send, the same button asks for a reminder.
    bindText(_sendButton, fieldTrue(invoice, "sent") ? QStringLiteral("send_reminder") : QStringLiteral("send_sms"));

    _renderItems(_items, invoice);
    _renderPayments(_payments, invoice);
}

void InvoiceScreen::_renderItems(QVBoxLayout *rows, const QJsonObject &invoice)
{
    clear(rows);
    const QList<QJsonObject> items = fieldObjects(invoice, "items");
    for (const QJsonObject &item : items) {
        // Has no parent until addWidget places it under the section's widget.
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("itemRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        auto *start = new QVBoxLayout;
        start->setSpacing(2);
        QLabel *description = plainLabel(bodyFont(14, QFont::DemiBold), row);
        description->setText(fieldText(item, "description"));
        QLabel *times = plainLabel(bodyFont(12.5), row);
        const double quantity = fieldNumber(item, "quantity");
        const double price = fieldNumber(item, "unit_price");
        // Quantity and unit price are shown as they come, the quantity through count.
        times->setText(count(quantity) + QStringLiteral(" × ") + money(price));
        setMuted(times);
        start->addWidget(description);
        start->addWidget(times);
        line->addLayout(start, 1);
        QLabel *amount = plainLabel(bodyFont(14, QFont::Bold), row);
        // Kept on one line so the amount never wraps beside a long description.
        amount->setWordWrap(false);
        // The line total is computed here as quantity times price, so 2 at 1500 shows 3000 before
        // money formatting.
        amount->setText(money(quantity * price));
        line->addWidget(amount, 0, Qt::AlignVCenter | Qt::AlignRight);
        rows->addWidget(row);
    }
}

void InvoiceScreen::_renderPayments(QVBoxLayout *rows, const QJsonObject &invoice)
{
    clear(rows);
    const QList<QJsonObject> payments = fieldObjects(invoice, "payments");
    const QString lang = uiLang();
    // With no payments, the section shows a single none line instead of staying empty.
    if (payments.isEmpty()) {
        rows->addWidget(noneLine(QStringLiteral("noPayments"), QStringLiteral("no_payments_yet"), QMargins(16, 12, 16, 12)));
        return;
    }
    for (const QJsonObject &payment : payments) {
        auto *row = new QWidget;
        row->setObjectName(QStringLiteral("paymentRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(16, 10, 16, 10);
        line->setSpacing(12);
        const bool counted = fieldTrue(payment, "counted");
        // A counted payment gets the "check_circle" glyph in the done colour; any other gets
        // "schedule" in the waiting colour.
        auto *mark = new GlyphView(counted ? QStringLiteral("check_circle") : QStringLiteral("schedule"), 22,
                                   QColor::fromRgb(counted ? StatusColors::done : StatusColors::waiting), row);
        mark->setObjectName(QStringLiteral("mark"));
        line->addWidget(mark, 0, Qt::AlignVCenter);
        auto *text = new QVBoxLayout;
        text->setSpacing(2);
        QLabel *amount = plainLabel(bodyFont(14, QFont::Bold), row);
        amount->setObjectName(QStringLiteral("amount"));
        amount->setText(money(fieldNumber(payment, "amount")));
        // The method's wording comes from "m_" plus the method, so "cash" reads the "m_cash" text.
        QString about = uiText(QStringLiteral("m_") + fieldText(payment, "method"));
        const QString note = fieldText(payment, "note");
        if (!note.isEmpty())
            about += QStringLiteral(" · ") + note;
        // The note is added only when present, and the time always ends the line, as in method ·
        // note · time.
        about += QStringLiteral(" · ") + when(lang, fieldText(payment, "at"));
        QLabel *below = plainLabel(bodyFont(12.5), row);
        below->setObjectName(QStringLiteral("about"));
        below->setText(about);
        setMuted(below);
        text->addWidget(amount);
        text->addWidget(below);
        line->addLayout(text, 1);
        rows->addWidget(row);
    }
}

} // namespace velmora
