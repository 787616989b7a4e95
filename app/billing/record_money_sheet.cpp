/*
 * Lets the member record money received: a title, help text, an optional name, the amount, the
 * method chips and a note. The constructor lays all of this out. ask() opens the sheet through
 * showSheet and turns the value it closed with back into RecordedMoney. Save closes the handle
 * with recorded() unless focusFieldInError finds a field in error. _render writes the "up to" line
 * at construction and again on each language change.
 */
#include "billing/record_money_sheet.h"

#include "core/formats.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/choice_chips.h"
#include "ui/common/field_prefix.h"
#include "ui/common/fonts.h"
#include "ui/common/line_input.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

// The handle is kept so Save can close the sheet with its value.
RecordMoneySheet::RecordMoneySheet(SheetHandle handle, QString title, std::optional<double> maxAmount, bool askName,
                                   std::optional<double> initialAmount, QWidget *parent)
    : QWidget(parent), _handle(handle), _maxAmount(maxAmount)
{
    setObjectName(QStringLiteral("recordMoneySheet"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 8, 20, 20);
    column->setSpacing(14);

    auto *heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    heading->setFont(headingFont(19));
    column->addWidget(heading);

    QLabel *help = keyText(QStringLiteral("record_help"), bodyFont(13), true, this);
    help->setObjectName(QStringLiteral("help"));
    column->addWidget(help);

    // Without askName, _name stays null; recorded() checks this to leave out "name".
    if (askName) {
        _name = new TextField(QStringLiteral("name"), this);
        _name->setObjectName(QStringLiteral("name"));
        column->addWidget(_name);
    }

    _amount = new TextField(QStringLiteral("amount"), this);
    _amount->setObjectName(QStringLiteral("amount"));
    // The amount edit is limited to digits and shown with a "TSh " prefix.
    amountDigits(_amount->edit());
    setFieldPrefix(_amount->edit(), QStringLiteral("TSh "));
    // Only the whole part is used: 2500.75 starts the field as "2500"; 0, a negative value or none
    // leaves it empty.
    if (initialAmount && *initialAmount > 0)
        _amount->edit()->setText(QString::number(std::trunc(*initialAmount), 'f', 0));
    column->addWidget(_amount);
    // _upTo exists only when a maximum was given; _render relies on this before dereferencing
    // _maxAmount.
    if (_maxAmount) {
        _upTo = new QLabel(this);
        _upTo->setObjectName(QStringLiteral("upTo"));
        _upTo->setTextFormat(Qt::PlainText);
        _upTo->setFont(bodyFont(12.5));
        setMuted(_upTo);
        // The negative spacing pulls the "up to" line closer to the amount field above it.
        column->addSpacing(-8);
        column->addWidget(_upTo);
    }

    _method = new ChoiceChips(ChoiceChips::Selection::tap, ChoiceChips::Flow::wrap, ChoiceChips::Look::plain, this);
    _method->setObjectName(QStringLiteral("method"));
    _method->setChoices({{QStringLiteral("cash"), QStringLiteral("m_cash")},
                         {QStringLiteral("bank"), QStringLiteral("m_bank")},
                         {QStringLiteral("mobile_money_other"), QStringLiteral("m_mobile_money_other")}});
    // The method starts on "cash", so recorded() carries a method even if the member never taps a
    // chip.
    _method->setSelected(QStringLiteral("cash"));
    column->addWidget(_method);

    _note = new TextField(QStringLiteral("note_optional"), this);
    _note->setObjectName(QStringLiteral("note"));
    column->addWidget(_note);
    // The counter under the note counts against 255 characters, and the negative spacing tucks it
    // under the field.
    QLabel *counter = lengthCounter(_note->edit(), 255);
    column->addSpacing(-10);
    column->addWidget(counter);

    _save = new QPushButton(this);
    _save->setObjectName(QStringLiteral("save"));
    bindText(_save, QStringLiteral("save"));
    setButtonKind(_save, ButtonKind::filled);
    // When a field is in error, focusFieldInError focuses it and the sheet stays open; otherwise
    // the sheet closes with recorded() wrapped in a QVariant.
    connect(_save, &QPushButton::clicked, this, [this] {
        if (!focusFieldInError(this))
            _handle.close(QVariant::fromValue(recorded()));
    });
    column->addWidget(_save);
    column->addStretch(1);
    // Called once so the "up to" text is filled before the sheet first shows.
    _render();
}

QCoro::Task<std::optional<RecordedMoney>> RecordMoneySheet::ask(QWidget *context, QString title,
                                                                std::optional<double> maxAmount, bool askName,
                                                                std::optional<double> initialAmount)
{
    // Everything is captured by value because the builder runs later, when showSheet builds the
    // sheet.
    const SheetBuilder builder = [title, maxAmount, askName, initialAmount](SheetHandle handle) -> QWidget * {
        return new RecordMoneySheet(handle, title, maxAmount, askName, initialAmount);
    };
    const std::optional<QVariant> closed = co_await showSheet(builder, context, true);
    // A sheet closed any other way, or one whose value is not RecordedMoney, yields nullopt.
    if (!closed || !closed->canConvert<RecordedMoney>())
        co_return std::nullopt;
    co_return closed->value<RecordedMoney>();
}

RecordedMoney RecordMoneySheet::recorded() const
{
    RecordedMoney out;
    // The pairs are added in a fixed order: amount, method, note, then name only when asked.
    out.emplace_back(QStringLiteral("amount"), _amount->text().trimmed());
    out.emplace_back(QStringLiteral("method"), _method->selected());
    out.emplace_back(QStringLiteral("note"), _note->text().trimmed());
    if (_name)
        out.emplace_back(QStringLiteral("name"), _name->text().trimmed());
    return out;
}

void RecordMoneySheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A language change redraws the "up to" line with the new text for "up_to".
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void RecordMoneySheet::_render()
{
    if (_upTo)
        _upTo->setText(uiText(QStringLiteral("up_to")) + QLatin1Char(' ') + money(*_maxAmount));
}

} // namespace velmora
