/*
 * Builds the form for a new recurring plan and posts it to recurring/create. The constructor lays
 * out the customer fields, one chip per frequency entry, a first-date tile and an optional payment
 * count. It also adds a card holding the customer-language bar and the invitation switch, then the
 * save button and error line through addFormEnd. Choices of chip, language and date are kept in
 * _frequency, _language and _first, and _render echoes them back; it also reruns on a language
 * change. _save snapshots every field and hands the body to saveForm with the error label and a
 * close-on-save step.
 */
#include "billing/new_recurring_plan.h"

#include "billing/billing_form.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/choice_chips.h"
#include "ui/common/date_picker.h"
#include "ui/common/desk.h"
#include "ui/common/field_prefix.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/line_input.h"
#include "ui/common/page_scroll.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/segmented.h"
#include "ui/common/switch_button.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr qint64 kDay = 86400; // seconds
constexpr int kDescriptionMax = 150;

TextField *field(const char *name, const QString &labelKey, QWidget *parent)
{
    auto *field = new TextField(labelKey, parent);
    field->setObjectName(QLatin1String(name));
    return field;
}

} // namespace

// _first starts at this same moment tomorrow, and _language starts at the app's current language.
NewRecurringPlanScreen::NewRecurringPlanScreen(QList<QJsonObject> frequencies, double minimum, QObject *list,
                                               QWidget *parent)
    : QWidget(parent), _list(list), _frequencies(std::move(frequencies)), _minimum(minimum),
      _first(QDateTime::currentDateTime().addSecs(kDay)), _language(uiLang())
{
    setObjectName(QStringLiteral("newRecurringPlanScreen"));
    _busy = new Busy(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("new_plan")));

    QScrollArea *scroll = newPageScroll(QStringLiteral("newPlanForm"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 32);
    column->setSpacing(12);

    QLabel *help = keyText(QStringLiteral("plan_help"), bodyFont(13), true, content);
    help->setObjectName(QStringLiteral("help"));
    column->addWidget(help);

    _name = field("customer_name", QStringLiteral("customer_name"), content);
    _phone = field("phone", QStringLiteral("phone"), content);
    _phone->edit()->setPlaceholderText(QStringLiteral("0712 345 678"));
    _phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _description = field("what_for", QStringLiteral("what_for"), content);
    column->addWidget(_name);
    column->addWidget(_phone);
    column->addWidget(_description);
    // Negative spacing pulls the character counter 6 pixels closer to the description field it
    // counts.
    column->addSpacing(-6);
    column->addWidget(lengthCounter(_description->edit(), kDescriptionMax), 0, Qt::AlignRight);

    _amount = field("amount_each_time", QStringLiteral("amount_each_time"), content);
    _amount->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    amountDigits(_amount->edit());
    setFieldPrefix(_amount->edit(), QStringLiteral("TSh "));
    column->addWidget(_amount);

    _howOften = textLabel(QString(), bodyFont(14, QFont::Bold), content);
    bindText(_howOften, QStringLiteral("how_often"));
    column->addWidget(_howOften);
    _chips = new ChoiceChips(ChoiceChips::Selection::owner, ChoiceChips::Flow::wrap, ChoiceChips::Look::shaded, content);
    _chips->setObjectName(QStringLiteral("frequencies"));
    QList<ChoiceChips::Choice> choices;
    // Chips are built from each frequency's key alone, so that key is what _frequency and the
    // posted body carry.
    for (const QJsonObject &frequency : std::as_const(_frequencies))
        choices.append({fieldText(frequency, "key"), QString(), QString()});
    // The labels replace the chip texts right after this, with each & doubled; QPushButton
    // otherwise reads & as a shortcut marker, so 'Mon & Thu' would lose its ampersand.
    _chips->setChoices(choices);
    // The schedules are worded by the service, in the language of the list's reply.
    for (const QJsonObject &frequency : std::as_const(_frequencies))
        if (QPushButton *chip = _chips->chip(fieldText(frequency, "key")))
            chip->setText(fieldText(frequency, "label").replace(QLatin1Char('&'), QStringLiteral("&&")));
    // A tap stores the key and rerenders, and _render feeds _frequency back to setSelected so the
    // chips show what will be posted.
    connect(_chips, &ChoiceChips::chosen, this, [this](const QString &key) {
        _frequency = key;
        _render();
    });
    column->addWidget(_chips);

    QFrame *dates = columnCard(content, QMargins(4, 4, 4, 4), 0);
    _firstRow = new Tile(QStringLiteral("first_date"), QString(), dates);
    _firstRow->setObjectName(QStringLiteral("first_date"));
    _firstRow->setLeading(new GlyphView(QStringLiteral("event"), 22, Tone::primary));
    _firstRow->setTrailing(new GlyphView(QStringLiteral("edit_calendar"), 22, Tone::muted));
    // Starts the picker coroutine without awaiting it.
    _firstRow->setAction([this] { _pickDate(); });
    dates->layout()->addWidget(_firstRow);
    column->addWidget(dates);

    // Takes an empty label key because _render writes this label itself, with the translated
    // optional mark.
    _count = field("how_many", QString(), content);
    _count->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _count->setHelperKey(QStringLiteral("empty_until_stopped"));
    digitsOnly(_count->edit());
    column->addWidget(_count);

    QFrame *choicesCard = columnCard(content, QMargins(4, 4, 4, 4), 0);
    // The callback stores the chosen language, which _save posts, and rerenders so the bar shows
    // it.
    _languages = addCustomerLanguage(choicesCard->layout(), choicesCard, [this](const QString &lang) {
        _language = lang;
        _render();
    });
    _sendSms = new SwitchTile(QStringLiteral("send_invite_sms"), QStringLiteral("send_invite_sms_text"), choicesCard);
    _sendSms->setObjectName(QStringLiteral("send_invite_sms"));
    // On by default, so send_sms posts 1 unless the user switches it off.
    _sendSms->toggle()->setChecked(true);
    choicesCard->layout()->addWidget(_sendSms);
    column->addWidget(choicesCard);

    // The returned label is where saveForm writes refusals. The button is found below by its
    // save_plan object name; with no match, findChild gives writeControls a nullptr.
    _errorLabel = addFormEnd(column, _busy, QStringLiteral("save_plan"), [this] { _save(); });
    // A new plan still on its way, or being checked, holds this form opened again.
    _controls = writeControls(_busy, WriteOf(QStringLiteral("recurring/create")),
                              content->findChild<QPushButton *>(QStringLiteral("save_plan")));

    scroll->setWidget(content);
    page->addWidget(deskNarrow(scroll), 1);
    _render();
}

NewRecurringPlanScreen::~NewRecurringPlanScreen() = default;

void NewRecurringPlanScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> NewRecurringPlanScreen::_pickDate()
{
    // The range runs from today's date to 365 days on, one day earlier than the starting value,
    // which is tomorrow.
    const QDate today = QDate::currentDate();
    const auto picked = co_await whileAlive(this, pickDate(this, _first.date(), today, today.addDays(365)));
    // An empty outer result or an empty day leaves _first unchanged.
    if (!picked || !*picked)
        co_return;
    // Stored at midnight, replacing the time of day that the starting value carried.
    _first = QDateTime(**picked, QTime(0, 0));
    _render();
}

QCoro::Task<> NewRecurringPlanScreen::_save()
{
    // Texts go out trimmed and unchecked, frequency is the chosen chip key, and start_on uses
    // year-month-day order.
    JsonBody body{
        {QStringLiteral("customer_name"), _name->text().trimmed()},
        {QStringLiteral("customer_phone"), _phone->text().trimmed()},
        {QStringLiteral("description"), _description->text().trimmed()},
        {QStringLiteral("amount"), _amount->text().trimmed()},
        {QStringLiteral("frequency"), _frequency},
        {QStringLiteral("start_on"), _first.date().toString(QStringLiteral("yyyy-MM-dd"))},
        // Empty: the plan runs until it is stopped.
        {QStringLiteral("total_payments"), _count->text().trimmed()},
        {QStringLiteral("language"), _language},
        {QStringLiteral("send_sms"), _sendSms->toggle()->isChecked() ? 1 : 0},
    };
    // _list is a QPointer, so a destroyed list falls to the none branch.
    const WriteView view = _list ? WriteView::of(_list) : WriteView::none("made without the list it adds to: nothing on screen shows what it makes");
    WriteEnds ends{this, _controls, view};
    // Unlike the pay-in-parts form, this passes an error label, so a refusal appears above the
    // button.
    co_await saveForm(std::move(ends), _errorLabel, QStringLiteral("recurring/create"), std::move(body), closeOnSave(this));
}

void NewRecurringPlanScreen::_render()
{
    // Looks up the current translation at each call, so a rerender after a language change picks
    // up the new words.
    const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
    _description->edit()->setPlaceholderText(t("plan_what_hint"));
    // With a minimum of 2000, this reads the translated "min", a colon and money(2000).
    _amount->setHelperText(t("min") + QStringLiteral(": ") + money(_minimum));
    _count->label()->setText(t("how_many") + QStringLiteral(" (") + t("optional") + QLatin1Char(')'));
    // Re-applies _frequency, covering both the header's "month" default and each tap.
    _chips->setSelected(_frequency);
    // The part before the first comma: "Today", "16 Mar" or "16 Mar 2027".
    _firstRow->setSubtitle(when(uiLang(), _first.toString(Qt::ISODate)).section(QLatin1Char(','), 0, 0));
    // Keeps the bar in step with _language after a tap or a language change.
    _languages->setSelected(_language);
}

} // namespace velmora
