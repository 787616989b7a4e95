/*
 * Lists recurring plans by status chip under a card of three monthly figures and a line about
 * missed payments. ChipListPage loads each filter and passes the items to _takeItems and the stats
 * to _showFigures. _makeList builds either a table or a card list over the same RecurringRows, and
 * _detail opens a PlanScreen for a row. _create opens the new-plan form and then shows the pending
 * chip. When the form closes while its save is still in flight, _showPendingOnceMade sets a flag
 * that _written uses on the next load.
 */
#include "billing/recurring_screen.h"

#include "billing/new_recurring_plan.h"
#include "billing/plan_screen.h"
#include "billing/recurring_rows.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "core/writes.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/fit_label.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/model_card.h"
#include "ui/common/page_value.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

namespace {

// Used when the reply has no "minimum" to pass to the new-plan form.
constexpr double kDefaultMinimum = 1000;

// One figure of the stats card: its label (at most two lines) over its
// value, which shrinks to fit the figure's share of the card.
class Figure : public QWidget {
public:
    Figure(const QString &name, const QString &labelKey, QWidget *parent) : QWidget(parent)
    {
        setObjectName(name);
        // An Ignored horizontal policy lets the three figures split the card evenly whatever their
        // text; FitLabel shrinks the value to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("label"));
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setFont(bodyFont(11.5, QFont::DemiBold));
        // The label is capped at two lines of its own font.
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

QList<ChoiceChips::Choice> filters()
{
    QList<ChoiceChips::Choice> out;
    // Chip values are the status names; their text keys add "plan_", for example "plan_missed".
    for (const char *filter : {"active", "pending", "missed", "paused", "ended", "all"})
        out.append({QString::fromLatin1(filter), QStringLiteral("plan_") + QLatin1String(filter)});
    return out;
}

} // namespace

// Configured with the "recurring?show=" list path, the "new_plan" button key and "active" as the
// starting chip.
RecurringScreen::RecurringScreen(QWidget *parent)
    : ChipListPage({QStringLiteral("recurring"), QStringLiteral("planList"), QStringLiteral("recurring?show="),
                    QStringLiteral("new_plan"), 12},
                   filters(), QStringLiteral("active"), parent)
{
    setObjectName(QStringLiteral("recurringScreen"));
    _rows = new RecurringRows(this);

    QWidget *content = column()->parentWidget();
    auto *stats = new QFrame(content);
    stats->setObjectName(QStringLiteral("card"));
    auto *figures = new QHBoxLayout(stats);
    figures->setContentsMargins(16, 14, 16, 14);
    figures->setSpacing(12);
    // Each figure's object name is also its label key; _showFigures finds the figures by these
    // names.
    figures->addWidget(new Figure(QStringLiteral("active_plans"), QStringLiteral("active_plans"), stats), 1);
    figures->addWidget(new Figure(QStringLiteral("expected_month"), QStringLiteral("expected_month"), stats), 1);
    figures->addWidget(new Figure(QStringLiteral("received_month"), QStringLiteral("received_month"), stats), 1);
    _stats = stats;
    column()->addWidget(stats);

    _missed = new QLabel(content);
    _missed->setObjectName(QStringLiteral("missed"));
    _missed->setTextFormat(Qt::PlainText);
    _missed->setWordWrap(true);
    _missed->setFont(bodyFont(13, QFont::DemiBold));
    setTextTone(_missed, TextTone::failed);
    column()->addWidget(_missed);
    // start() comes after the card and the missed line exist, because the first load fills them.
    start();
}

RecurringScreen::~RecurringScreen() = default;

QWidget *RecurringScreen::_makeList(std::function<void(int)> open)
{
    // Desk::wide picks a table or a card list when the list is built, both reading _rows.
    if (Desk::wide) {
        const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
        return new DeskModelTable({{t("customer"), 20},
                                   {t("description"), 24},
                                   {t("amount"), 13, true, true},
                                   {t("how_often"), 13},
                                   {t("next_date"), 13},
                                   {t("status"), 12, false, true}},
                                  _rows, std::move(open), t("no_plans"));
    }
    return new ModelCard(_rows, new RecurringTilePainter, std::move(open), QStringLiteral("no_plans"),
                         QStringLiteral("noPlans"), 16);
}

void RecurringScreen::_takeItems(const QList<QJsonObject> &items)
{
    _rows->setItems(items);
}

QCoro::Task<> RecurringScreen::_create()
{
    // The frequencies and the minimum come from the last list reply, so nothing opens before one
    // has arrived.
    if (!reply())
        co_return;
    const QList<QJsonObject> frequencies = fieldObjects(*reply(), "frequencies");
    const double minimum = fieldNumber(*reply(), "minimum", kDefaultMinimum);
    const auto closed =
        co_await whileAlive(this, pushForValue(this, new NewRecurringPlanScreen(frequencies, minimum, this)));
    if (!closed)
        co_return;
    // Back from the form gives nothing: no message, no reload. But when the
    // member left while the plan was being saved, it may still be made.
    if (!savedReply(this, *closed)) {
        // Nothing was saved yet, but a create write may still be running, so the pending chip is
        // shown only once that write finishes.
        _showPendingOnceMade();
        co_return;
    }
    // A new plan waits for its customer to agree.
    showFilter(QStringLiteral("pending"));
}

void RecurringScreen::_showPendingOnceMade()
{
    Writes *writes = Writes::instance();
    const QString key = WriteOf(QStringLiteral("recurring/create")).key();
    // Without Writes, or with no create write in progress, there is nothing to wait for.
    if (!writes || writes->phase(key) == Writes::Phase::none)
        return;
    // Made, or perhaps made, once the writes load this list again for it
    // (after its answer, or to check one that had none): that load is of the
    // pending plans, so the check waits for the list where the plan shows.
    // A refusal or a sign-out loads nothing and leaves the chip as it was.
    _pendingOnceMade = true;
    // The watch is owned by this page, so its connection ends with the page or when the create
    // write returns to no phase, which also clears the flag.
    auto *watch = new QObject(this);
    connect(writes, &Writes::phaseChanged, watch, [this, watch, key](const QString &changed) {
        const Writes *writes = Writes::instance();
        // Other keys are ignored, as are phase changes while the create write is still in
        // progress.
        if (changed != key || (writes && writes->phase(key) != Writes::Phase::none))
            return;
        _pendingOnceMade = false;
        watch->deleteLater();
    });
}

QCoro::Task<bool> RecurringScreen::_written()
{
    // std::exchange reads and clears the flag, so only the first load after the write switches to
    // pending; later loads reload the current chip.
    if (std::exchange(_pendingOnceMade, false))
        return showFilter(QStringLiteral("pending"));
    return load();
}

QWidget *RecurringScreen::_detail(int row)
{
    // The page is built with the id of the tapped row.
    return new PlanScreen(_rows->id(row));
}

void RecurringScreen::_showFigures(const QJsonObject &stats)
{
    const auto figure = [this](const char *name) { return _stats->findChild<Figure *>(QLatin1String(name)); };
    // Counts as whole numbers: the JSON reader keeps no difference between 3 and 3.0.
    figure("active_plans")->present(QString::number(fieldCount(stats, "active")));
    figure("expected_month")->present(money(fieldNumber(stats, "expected")));
    figure("received_month")->present(money(fieldNumber(stats, "received")), TextTone::done);
    // Example: missed_count 2 fills "n" with 2 and the amount, and shows the line; 0 hides it.
    const int missed = fieldCount(stats, "missed_count");
    _missed->setText(fill(uiText(QStringLiteral("missed_text")),
                          {{QStringLiteral("n"), QString::number(missed)},
                           {QStringLiteral("amount"), money(fieldNumber(stats, "missed_amount"))}}));
    _missed->setVisible(missed > 0);
}

} // namespace velmora
