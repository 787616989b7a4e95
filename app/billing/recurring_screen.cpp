#include "billing/recurring_screen.h"

#include "billing/new_recurring_plan.h"
#include "billing/plan_screen.h"
#include "billing/recurring_rows.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/url_value.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/fit_label.h"
#include "ui/common/floating_button.h"
#include "ui/common/fonts.h"
#include "ui/common/list_page.h"
#include "ui/common/load_view.h"
#include "ui/common/model_card.h"
#include "ui/common/page_scroll.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/pick_chips.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

constexpr double kDefaultMinimum = 1000;

// One figure of the stats card: its label (at most two lines) over its
// value, which shrinks to fit the figure's share of the card.
class Figure : public QWidget {
public:
    Figure(const QString &name, const QString &labelKey, QWidget *parent) : QWidget(parent)
    {
        setObjectName(name);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("label"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(bodyFont(11.5, QFont::DemiBold));
        label->setMaximumHeight(2 * label->fontMetrics().lineSpacing());
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setMuted(label);
        bindText(label, labelKey);
        column->addWidget(label, 1);
        _value = new FitLabel(bodyFont(15, QFont::ExtraBold), this);
        _value->setObjectName(QStringLiteral("value"));
        column->addWidget(_value);
    }

    void present(const QString &value, TextTone tone = TextTone::normal)
    {
        _value->setText(value);
        setTextTone(_value, tone);
    }

private:
    FitLabel *_value = nullptr;
};

QList<PickChips::Choice> filters()
{
    QList<PickChips::Choice> out;
    for (const char *filter : {"active", "pending", "missed", "paused", "ended", "all"})
        out.append({QString::fromLatin1(filter), QStringLiteral("plan_") + QLatin1String(filter)});
    return out;
}

} // namespace

RecurringScreen::RecurringScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recurringScreen"));
    _rows = new RecurringRows(this);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("recurring")));

    QScrollArea *scroll = newPageScroll(QStringLiteral("planList"));
    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    const int side = Desk::wide ? 24 : 16;
    _column->setContentsMargins(side, 12, side, FloatingButton::kClearance);
    _column->setSpacing(12);

    auto *stats = new QFrame(content);
    stats->setObjectName(QStringLiteral("card"));
    auto *figures = new QHBoxLayout(stats);
    figures->setContentsMargins(16, 14, 16, 14);
    figures->setSpacing(12);
    figures->addWidget(new Figure(QStringLiteral("active_plans"), QStringLiteral("active_plans"), stats), 1);
    figures->addWidget(new Figure(QStringLiteral("expected_month"), QStringLiteral("expected_month"), stats), 1);
    figures->addWidget(new Figure(QStringLiteral("received_month"), QStringLiteral("received_month"), stats), 1);
    _stats = stats;
    _column->addWidget(stats);

    _missed = new QLabel(content);
    _missed->setObjectName(QStringLiteral("missed"));
    _missed->setTextFormat(Qt::PlainText);
    _missed->setWordWrap(true);
    _missed->setFont(bodyFont(13, QFont::DemiBold));
    setTextTone(_missed, TextTone::failed);
    _column->addWidget(_missed);

    _chips = new PickChips(filters(), _filter, PickChips::Flow::scroll, content);
    _chips->setObjectName(QStringLiteral("filters"));
    connect(_chips, &PickChips::picked, this, [this](const QString &filter) { _choose(filter); });
    _column->addWidget(_chips);
    _buildList();
    _column->addStretch(1);
    scroll->setWidget(content);
    new PullRefresh(scroll, [this] { _load(); });

    _body = new LoadView(scroll, [this] { _load(); });
    page->addWidget(_body, 1);

    _newButton = new FloatingButton(QStringLiteral("add"), QStringLiteral("new_plan"), this);
    connect(_newButton, &QPushButton::clicked, this, [this] { _create(); });

    _render();
    _load();
}

RecurringScreen::~RecurringScreen() = default;

void RecurringScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        _buildList();
        _render();
    }
}

void RecurringScreen::_buildList()
{
    const auto open = [this](int row) { _open(row); };
    QWidget *list = nullptr;
    if (Desk::wide) {
        const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
        list = new DeskModelTable({{t("customer"), 20},
                                   {t("description"), 24},
                                   {t("amount"), 13, true},
                                   {t("how_often"), 13},
                                   {t("next_date"), 13},
                                   {t("status"), 12}},
                                  _rows, open, t("no_plans"));
    } else {
        list = new ModelCard(_rows, new RecurringTilePainter, open, QStringLiteral("no_plans"),
                             QStringLiteral("noPlans"), 16);
    }
    _list = swapWidget(_column, _list, list);
}

QCoro::Task<> RecurringScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    const auto reply =
        co_await whileAlive(this, state->api.get(QStringLiteral("recurring?show=") + urlValue(_filter)));
    if (!reply)
        co_return;
    if (reply->ok()) {
        _data = reply->value();
        _error.reset();
        _rows->setItems(fieldObjects(*_data, "items"));
    } else {
        _error = handleApiError(reply->error()).value_or(QString());
    }
    _loading = false;
    _render();
}

void RecurringScreen::_choose(const QString &filter)
{
    _filter = filter;
    _load();
}

QCoro::Task<> RecurringScreen::_create()
{
    if (!_data)
        co_return;
    const QList<QJsonObject> frequencies = fieldObjects(*_data, "frequencies");
    const double minimum = fieldNumber(*_data, "minimum", kDefaultMinimum);
    const auto closed =
        co_await whileAlive(this, pushForValue(this, new NewRecurringPlanScreen(frequencies, minimum)));
    // Back from the form gives nothing: no message, no reload.
    if (!closed || !*closed)
        co_return;
    toast(this, fieldText((*closed)->toJsonObject(), "message"));
    // A new plan waits for its customer to agree.
    _filter = QStringLiteral("pending");
    _chips->setSelected(_filter);
    _load();
}

QCoro::Task<> RecurringScreen::_open(int row)
{
    const QString id = _rows->id(row);
    // Whatever happened there, or nothing, the list is loaded again.
    // Awaited into a value of its own: as the operand of `!`, GCC 12 was seen
    // resuming a frame it had already let go when the page closed.
    const auto closed = co_await whileAlive(this, pushForValue(this, new PlanScreen(id)));
    if (!closed)
        co_return;
    _load();
}

void RecurringScreen::_render()
{
    _body->present(_loading, _error, _data.has_value());
    const QJsonObject stats = _data ? _data->value(QStringLiteral("stats")).toObject() : QJsonObject();
    const auto figure = [this](const char *name) { return _stats->findChild<Figure *>(QLatin1String(name)); };
    // Counts as whole numbers: the JSON reader keeps no difference between 3 and 3.0.
    figure("active_plans")->present(QString::number(fieldCount(stats, "active")));
    figure("expected_month")->present(money(fieldNumber(stats, "expected")));
    figure("received_month")->present(money(fieldNumber(stats, "received")), TextTone::done);
    const int missed = fieldCount(stats, "missed_count");
    _missed->setText(fill(uiText(QStringLiteral("missed_text")),
                          {{QStringLiteral("n"), QString::number(missed)},
                           {QStringLiteral("amount"), money(fieldNumber(stats, "missed_amount"))}}));
    _missed->setVisible(missed > 0);
    _newButton->setVisible(_data && fieldTrue(*_data, "can_manage"));
}

} // namespace velmora
