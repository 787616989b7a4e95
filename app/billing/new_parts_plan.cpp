/*
 * Builds the form for a new pay-in-parts plan and posts it. The constructor lays out six text
 * fields and a finish-by tile in a scrolling column. It then wires the start button to _save and
 * ties it, through _controls, to the parts/create write and the shared Busy. _pickDate and a
 * language change both end in _render, which refreshes the only texts that vary: the item hint and
 * the finish-by date. _save takes each field as it stands at that moment and hands the body to
 * saveForm with a close-on-save step.
 */
#include "billing/new_parts_plan.h"

#include "core/app_state.h"
#include "core/json_fields.h"
#include "ui/common/basic_views.h"
#include "ui/common/date_picker.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/line_input.h"
#include "ui/common/page_scroll.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/spinner.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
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

// _pickDate offers its earliest day at now plus this many seconds, so a form opened late in the
// evening still starts its range on the next calendar day.
constexpr qint64 kDay = 86400; // seconds
constexpr int kFirstFinish = 56; // days ahead when the form opens
// Upper bound of the picker, counted from now; later days can't be picked.
constexpr int kLastDay = 720;    // days ahead, the last a plan may run to

// Shown and posted form of a day: a four-digit year, then a zero-padded month and day, so the
// ninth of March ends in -03-09.
QString dayText(const QDate &day)
{
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

// Each object name matches the JSON key that _save posts the field under (name, phone, item,
// total, cash_now, min_payment).
TextField *field(const char *name, const char *labelKey, QWidget *parent)
{
    auto *out = new TextField(QLatin1String(labelKey), parent);
    out->setObjectName(QLatin1String(name));
    return out;
}

} // namespace

NewPlanScreen::NewPlanScreen(QObject *list, QWidget *parent)
    : QWidget(parent), _list(list), _finishBy(QDateTime::currentDateTime().addDays(kFirstFinish))
{
    setObjectName(QStringLiteral("newPlanScreen"));
    // Created before any control, because spinWhileBusy and writeControls both take it, so the
    // spinner and the write lock follow one Busy.
    _busy = new Busy(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("new_plan")));

    auto *scroll = newPageScroll(QStringLiteral("newPlanForm"));
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 32);
    column->setSpacing(12);

    _name = field("name", "customer_name", content);
    _phone = field("phone", "customer_phone", content);
    _phone->edit()->setPlaceholderText(QStringLiteral("0712 345 678"));
    _phone->edit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    _item = field("item", "item_label", content);
    _price = field("total", "price_tzs", content);
    amountDigits(_price->edit());
    _cashNow = field("cash_now", "cash_now", content);
    _cashNow->edit()->setPlaceholderText(QStringLiteral("0"));
    amountDigits(_cashNow->edit());
    _smallest = field("min_payment", "smallest_part", content);
    _smallest->setHelperKey(QStringLiteral("smallest_part_help"));
    amountDigits(_smallest->edit());
    for (TextField *each : {_name, _phone, _item, _price, _cashNow, _smallest})
        column->addWidget(each);

    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("card"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(4, 4, 4, 4);
    _finishRow = new Tile(QStringLiteral("finish_by"), QString(), card);
    _finishRow->setObjectName(QStringLiteral("finish_by"));
    _finishRow->setLeading(new GlyphView(QStringLiteral("event"), 22, Tone::primary));
    _finishRow->setTrailing(new GlyphView(QStringLiteral("edit_calendar"), 22, Tone::muted));
    // Starts the picker coroutine without awaiting it; the tap returns at once, and the new date
    // arrives later through _render.
    _finishRow->setAction([this] { _pickDate(); });
    cardColumn->addWidget(_finishRow);
    column->addWidget(card);

    QPushButton *save = keyButton(QStringLiteral("start_plan"), ButtonKind::filled, QStringLiteral("check"), content);
    save->setObjectName(QStringLiteral("start_plan"));
    save->setProperty("tall", true);
    spinWhileBusy(save, _busy);
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    column->addWidget(save);
    // A new plan still on its way, or being checked, holds this form opened again.
    _controls = writeControls(_busy, WriteOf(QStringLiteral("parts/create")), save);
    column->addWidget(centredText(QStringLiteral("start_plan_help"), bodyFont(12.5), true, content));
    column->addStretch(1);

    scroll->setWidget(content);
    page->addWidget(deskNarrow(scroll), 1);
    // Fills the finish-by subtitle and the item hint once every widget exists.
    _render();
}

NewPlanScreen::~NewPlanScreen() = default;

void NewPlanScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The texts that _render sets are plain strings, so they are set again after the base class
    // has handled the switch.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> NewPlanScreen::_pickDate()
{
    const QDateTime now = QDateTime::currentDateTime();
    const auto picked = co_await whileAlive(
        this, pickDate(this, _finishBy.date(), now.addSecs(kDay).date(), now.addDays(kLastDay).date()));
    // An empty outer result or an empty day means nothing was chosen, and the finish-by date stays
    // as it was.
    if (!picked || !*picked)
        co_return;
    // The picked day is stored at midnight, replacing the opening time; only the date part is ever
    // read.
    _finishBy = QDateTime(**picked, QTime(0, 0));
    _render();
}

QCoro::Task<> NewPlanScreen::_save()
{
    // Each field is sent as typed, minus surrounding spaces: ' 5000 ' posts as '5000', and letters
    // pass unchanged.
    const auto trimmed = [](const TextField *each) { return each->text().trimmed(); };
    JsonBody body{
        {QStringLiteral("name"), trimmed(_name)},
        {QStringLiteral("phone"), trimmed(_phone)},
        {QStringLiteral("item"), trimmed(_item)},
        {QStringLiteral("total"), trimmed(_price)},
        {QStringLiteral("cash_now"), trimmed(_cashNow)},
        {QStringLiteral("min_payment"), trimmed(_smallest)},
        {QStringLiteral("due_date"), dayText(_finishBy.date())},
    };
    // A refusal shows as a red toast: the form has no error line.
    const WriteView view = _list ? WriteView::of(_list) : WriteView::none("made without the list it adds to: nothing on screen shows what it makes");
    WriteEnds ends{this, _controls, view};
    co_await saveForm(std::move(ends), nullptr, QStringLiteral("parts/create"), std::move(body), closeOnSave(this));
}

void NewPlanScreen::_render()
{
    _item->edit()->setPlaceholderText(uiText(QStringLiteral("item_hint")));
    // Shows the same text that is posted as due_date.
    _finishRow->setSubtitle(dayText(_finishBy.date()));
}

} // namespace velmora
