/*
 * Builds the sheet that makes a payment link: a description field with a 255-character counter, a
 * segmented choice of fixed, range or any-amount type, the amount inputs for each type, expiry
 * chips and a make button. The chosen type and expiry live in `_type` and `_expiry`, which the
 * bar's and chips' signals update. `_render` reads `_type` to show only the matching amount block
 * and resets the texts set directly, so it runs at construction, on each type change and on a
 * language change. `_save` gathers every field into a JSON body and hands it to `saveSheetForm`
 * for "links/create".
 */
#include "selling/new_link_sheet.h"

#include "core/formats.h"
#include "core/translations.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_button.h"
#include "ui/common/choice_chips.h"
#include "ui/common/error_line.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/line_input.h"
#include "ui/common/segmented.h"
#include "ui/common/form_save.h"
#include "ui/common/sheet_form.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A money input whose key is also its object name, so each amount field can be found by the key it
// was made with.
TextField *amountField(const char *key, QWidget *parent)
{
    auto *field = new TextField(QLatin1String(key), parent);
    field->setObjectName(QLatin1String(key));
    moneyInput(field->edit());
    return field;
}

// The day counts whose chip text is composed from "days_n"; the one-day and "never" chips carry
// their own text keys. Both `expiries()` and the constructor's binding loop walk this list, so
// they stay in step.
const char *const kDays[] = {"3", "7", "30"};

// The expiry chips: "1 day", then 3, 7 and 30 days (their texts composed), then "never".
QList<ChoiceChips::Choice> expiries()
{
    // The one-day chip has its own key "day_1"; the chips appended from `kDays` get an empty text
    // here and take theirs from the constructor's binding.
    QList<ChoiceChips::Choice> out{{QStringLiteral("1"), QStringLiteral("day_1")}};
    for (const char *days : kDays)
        out.append({QLatin1String(days), QString()});
    out.append({QStringLiteral("never"), QStringLiteral("never")});
    return out;
}

} // namespace

// Lays the form out top to bottom; the bar and the chips are preselected from the defaults of
// `_type` ("fixed") and `_expiry` ("7") before any signal has fired.
NewLinkSheet::NewLinkSheet(SheetHandle handle, double minimum, QObject *view, QWidget *parent)
    : QWidget(parent), _handle(handle), _minimum(minimum), _view(view)
{
    setObjectName(QStringLiteral("newLinkSheet"));
    _busy = new Busy(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 4, 20, 20);
    column->setSpacing(14);

    QLabel *title = textLabel(QString(), headingFont(19), this);
    bindText(title, QStringLiteral("new_link"));
    column->addWidget(title);

    _whatFor = new TextField(QStringLiteral("what_for"), this);
    _whatFor->setObjectName(QStringLiteral("what_for"));
    column->addWidget(_whatFor);
    // The negative spacing pulls the counter up, close under the field it counts.
    column->addSpacing(-8);
    column->addWidget(lengthCounter(_whatFor->edit(), 255), 0, Qt::AlignRight);

    // Each segment pairs the type value that goes into the body with its label key.
    _types = new SegmentedBar({{QStringLiteral("fixed"), QStringLiteral("link_fixed"), {}},
                               {QStringLiteral("dynamic"), QStringLiteral("link_range"), {}},
                               {QStringLiteral("custom"), QStringLiteral("any_amount"), {}}},
                              _type, this);
    _types->setObjectName(QStringLiteral("type"));
    // Storing the type and rendering again swaps which amount block shows; text typed into the
    // hidden fields stays there.
    connect(_types, &SegmentedBar::chosen, this, [this](const QString &type) {
        _type = type;
        _render();
    });
    column->addWidget(_types);

    // The three amount inputs; the chosen type shows one, the others keep what was typed.
    _fixed = new QWidget(this);
    auto *fixedColumn = new QVBoxLayout(_fixed);
    fixedColumn->setContentsMargins(0, 0, 0, 0);
    fixedColumn->setSpacing(6);
    _amount = amountField("amount", _fixed);
    fixedColumn->addWidget(_amount);
    _minimumLine = textLabel(QString(), bodyFont(12.5), _fixed);
    _minimumLine->setObjectName(QStringLiteral("minimum"));
    setMuted(_minimumLine);
    fixedColumn->addWidget(_minimumLine);
    column->addWidget(_fixed);

    _range = new QWidget(this);
    auto *rangeRow = new QHBoxLayout(_range);
    rangeRow->setContentsMargins(0, 0, 0, 0);
    rangeRow->setSpacing(10);
    _from = amountField("from_amount", _range);
    _to = amountField("to_amount", _range);
    rangeRow->addWidget(_from, 1);
    rangeRow->addWidget(_to, 1);
    column->addWidget(_range);

    _anyAmount = textLabel(QString(), bodyFont(13), this);
    _anyAmount->setObjectName(QStringLiteral("any_amount_text"));
    setMuted(_anyAmount);
    bindText(_anyAmount, QStringLiteral("any_amount_text"));
    column->addWidget(_anyAmount);

    QLabel *expires = textLabel(QString(), bodyFont(14, QFont::Bold), this);
    bindText(expires, QStringLiteral("link_expires"));
    column->addWidget(expires);
    column->addSpacing(-6);
    _expiries = new ChoiceChips(ChoiceChips::Selection::tap, ChoiceChips::Flow::wrap, ChoiceChips::Look::plain, this);
    _expiries->setObjectName(QStringLiteral("expiry"));
    _expiries->setChoices(expiries());
    _expiries->setSelected(_expiry);
    // Only records the choice; no other part of the form depends on the expiry, so nothing renders
    // again.
    connect(_expiries, &ChoiceChips::chosen, this, [this](const QString &expiry) { _expiry = expiry; });
    // The 3, 7 and 30 chips read the "days_n" template with its n filled: the chip "7" gets the
    // template with n = "7".
    for (const char *days : kDays) {
        const QString n = QLatin1String(days);
        bindText(_expiries->chip(n), [n] { return fill(uiText(QStringLiteral("days_n")), {{QStringLiteral("n"), n}}); });
    }
    column->addWidget(_expiries);

    _errorLine = errorLine(this);
    _errorLine->setFont(bodyFont(14, QFont::DemiBold));
    column->addWidget(_errorLine);

    // The button is tied to `_busy`, and every click runs `_save`.
    auto *make = new BusyButton(_busy, QStringLiteral("make_link"), this);
    make->setObjectName(QStringLiteral("make_link"));
    make->setIcon(icon(QStringLiteral("add_link"), 20, Tone::onPrimary));
    make->setIconSize(QSize(20, 20));
    connect(make, &QPushButton::clicked, this, [this] { _save(); });
    column->addWidget(make);
    // A new link still on its way, or being checked, holds this sheet opened again.
    _controls = writeControls(_busy, WriteOf(QStringLiteral("links/create")), make);

    _render();
}

void NewLinkSheet::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The placeholder and the minimum line are set directly rather than bound, so they need
    // `_render` to follow a new language.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void NewLinkSheet::_save()
{
    // Every field goes, also those the type hides.
    JsonBody body{
        {QStringLiteral("type"), _type},
        {QStringLiteral("description"), _whatFor->text().trimmed()},
        {QStringLiteral("amount"), _amount->text().trimmed()},
        {QStringLiteral("min_amount"), _from->text().trimmed()},
        {QStringLiteral("max_amount"), _to->text().trimmed()},
        {QStringLiteral("expiry_days"), _expiry},
    };
    // Closing the sheet, showing a refusal in `_errorLine` and holding the controls are left to
    // `saveSheetForm`, under the same "links/create" write that `_controls` watches.
    saveSheetForm(WriteEnds{this, _controls, WriteView::of(_view)}, _errorLine, _handle, QStringLiteral("links/create"),
                  std::move(body));
}

void NewLinkSheet::_render()
{
    _whatFor->edit()->setPlaceholderText(uiText(QStringLiteral("what_for_hint")));
    // With a minimum of 1000 the line reads the "min" text, ": ", then `money(1000)`.
    _minimumLine->setText(uiText(QStringLiteral("min")) + QStringLiteral(": ") + money(_minimum));
    _types->setSelected(_type);
    // The three checks match the bar's three values, and `_type` is only set from the bar, so one
    // block shows at a time.
    _fixed->setVisible(_type == QLatin1String("fixed"));
    _range->setVisible(_type == QLatin1String("dynamic"));
    _anyAmount->setVisible(_type == QLatin1String("custom"));
}

} // namespace velmora
