#include "billing/plan_screen.h"

#include "billing/recurring_rows.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/dialogs.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/links.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/share.h"
#include "ui/common/share_row.h"
#include "ui/common/theme.h"
#include "ui/common/tile.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The actions in the order they show; "stop" always last.
constexpr const char *kActions[] = {"invite", "pause", "resume", "stop"};

// Which actions a plan's status allows.
bool offers(const QString &status, const QString &action)
{
    // "stop" is offered while the plan is pending, active or paused; for any other status,
    // including an empty one, it is hidden.
    if (action == QLatin1String("stop"))
        return status == QLatin1String("pending") || status == QLatin1String("active") ||
               status == QLatin1String("paused");
    // Each other action belongs to exactly one status, so at most one of them shows beside "stop".
    // For example, "paused" gives resume and stop, and "active" gives pause and stop.
    return (status == QLatin1String("pending") && action == QLatin1String("invite")) ||
           (status == QLatin1String("active") && action == QLatin1String("pause")) ||
           (status == QLatin1String("paused") && action == QLatin1String("resume"));
}

// The given horizontal alignment is ORed with AlignVCenter, so every label built here stays
// vertically centred.
QLabel *plainLabel(const QFont &font, QWidget *parent, Qt::Alignment alignment = Qt::AlignLeft)
{
    QLabel *label = textLabel(QString(), font, parent);
    label->setAlignment(alignment | Qt::AlignVCenter);
    return label;
}

// A number as the service wrote it, "0" when it is missing.
QString countOf(const QJsonObject &plan, const char *key)
{
    // Counts go through this so the "paid" and "missed" lines read "0 · amount" rather than
    // starting with the separator.
    const QString text = textForm(plan.value(QLatin1String(key)));
    return text.isEmpty() ? QStringLiteral("0") : text;
}

// One payment date: its icon and colour by status, the date, what became of
// it (or that its request waits for the PIN) and the amount.
Tile *dueRow(const QJsonObject &due, QWidget *parent)
{
    // Any status other than "paid" or "missed", including an empty one, gets the schedule icon and
    // the waiting colour.
    const QString status = fieldText(due, "status");
    const bool paid = status == QLatin1String("paid");
    const bool missed = status == QLatin1String("missed");
    auto *row = new Tile(QString(), QString(), parent);
    row->setObjectName(QStringLiteral("due"));
    const QString mark = paid ? QStringLiteral("check_circle") : missed ? QStringLiteral("cancel") : QStringLiteral("schedule");
    const QRgb colour = paid ? StatusColors::done : missed ? StatusColors::failed : StatusColors::waiting;
    row->setLeading(new GlyphView(mark, 24, QColor::fromRgb(colour)));
    row->titleLabel()->setText(fieldText(due, "due_on"));
    row->titleLabel()->setFont(bodyFont(14, QFont::DemiBold));
    // A request waiting for the PIN says so whatever its status.
    row->setSubtitle(fieldTrue(due, "waiting") ? uiText(QStringLiteral("waiting_pin_short"))
                                               : uiText(QStringLiteral("due_") + status));
    // The amount is kept on one line so it stays whole at the trailing edge while the subtitle
    // wraps.
    QLabel *amount = plainLabel(bodyFont(14, QFont::Bold), row);
    amount->setWordWrap(false);
    amount->setText(money(fieldNumber(due, "amount")));
    row->setTrailing(amount);
    return row;
}

} // namespace

// The id is moved into DetailPage together with the view path and the "plan" key, whose object
// plan() returns.
PlanScreen::PlanScreen(QString id, QWidget *parent)
    : DetailPage({QStringLiteral("planDetail"), QStringLiteral("recurring/view?id="), "plan"}, std::move(id), parent)
{
    setObjectName(QStringLiteral("planScreen"));
    QVBoxLayout *column = this->column();
    // Widgets below the head are parented to the column's widget first and added to the column
    // afterwards.
    QWidget *content = column->parentWidget();

    // The plan's card.
    QVBoxLayout *headColumn = addHead();
    QWidget *head = headColumn->parentWidget();
    _description = plainLabel(bodyFont(14), head, Qt::AlignHCenter);
    _description->setObjectName(QStringLiteral("description"));
    setMuted(_description);
    _amount = plainLabel(bodyFont(28, QFont::ExtraBold), head, Qt::AlignHCenter);
    _amount->setObjectName(QStringLiteral("amount"));
    _frequency = plainLabel(bodyFont(14, QFont::DemiBold), head, Qt::AlignHCenter);
    _frequency->setObjectName(QStringLiteral("frequency"));
    headColumn->addWidget(_description);
    headColumn->addWidget(_amount);
    headColumn->addWidget(_frequency);
    // The pill gets its own layout so _show can clear it and add a fresh Pill on every load
    // without stacking them.
    _pill = new QVBoxLayout;
    _pill->setContentsMargins(0, 2, 0, 6);
    headColumn->addLayout(_pill);
    _lines = new QVBoxLayout;
    _lines->setSpacing(0);
    headColumn->addLayout(_lines);

    // The text is bound to a key so it follows language changes; _show shows the box only for a
    // "pending" plan.
    QLabel *pending = plainLabel(bodyFont(13), content);
    pending->setObjectName(QStringLiteral("pendingBox"));
    setLook(pending, QStringLiteral("waitingBox"));
    bindText(pending, QStringLiteral("plan_pending_text"));
    _pending = pending;
    column->addWidget(_pending);

    // Share and copy the customer's page, always there.
    column->addLayout(shareLinkRow(content, [this] { _share(); }, [this] { _copy(); }));

    // Clicks before the first load do nothing, because plan() is still empty; _show hides the
    // button when "whatsapp" is empty.
    _whatsApp = new QPushButton(content);
    _whatsApp->setObjectName(QStringLiteral("invite_whatsapp"));
    _whatsApp->setIcon(icon(QStringLiteral("chat"), 20, QColor::fromRgb(StatusColors::done)));
    _whatsApp->setIconSize(QSize(20, 20));
    bindText(_whatsApp, QStringLiteral("invite_whatsapp"));
    setButtonKind(_whatsApp, ButtonKind::text);
    connect(_whatsApp, &QPushButton::clicked, this, [this] {
        if (plan())
            openUri(fieldText(*plan(), "whatsapp"), this);
    });
    column->addWidget(_whatsApp, 0, Qt::AlignLeft);

    // The actions of a member who may manage the plan, those its status allows.
    _actions = new QWidget(content);
    _actions->setObjectName(QStringLiteral("actions"));
    auto *actionRow = new QHBoxLayout(_actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(10);
    const QHash<QString, QString> icons{{QStringLiteral("invite"), QStringLiteral("sms")},
                                        {QStringLiteral("pause"), QStringLiteral("pause")},
                                        {QStringLiteral("resume"), QStringLiteral("play_arrow")},
                                        {QStringLiteral("stop"), QStringLiteral("stop_circle")}};
    // Each button's object name is its action name, which _show looks up with findChild to toggle
    // it, so the names here and in kActions must match.
    for (const char *name : kActions) {
        const QString action = QString::fromLatin1(name);
        const bool stop = action == QLatin1String("stop");
        auto *button = new QPushButton(_actions);
        button->setObjectName(action);
        // Only "stop" is drawn in the failed colour and marked "danger"; the others use the
        // primary tone.
        const QColor ink = stop ? QColor::fromRgb(StatusColors::failed) : toneColor(Tone::primary);
        button->setIcon(icon(icons.value(action), 20, ink));
        button->setIconSize(QSize(20, 20));
        button->setProperty("tall", true);
        button->setProperty("danger", stop);
        setButtonKind(button, ButtonKind::outlined);
        bindText(button, QStringLiteral("plan_do_") + action);
        connect(button, &QPushButton::clicked, this, [this, action] { _act(action); });
        actionRow->addWidget(button, 1);
        // Registered with busy(), the same object _act checks, so a button press during a running
        // action is ignored.
        busy()->add(button);
    }
    column->addWidget(_actions);

    // The dates section is emptied and refilled by _renderDues on every load.
    _dues = addSection(QStringLiteral("dates"), QMargins(4, 4, 4, 4));
    // start() comes after every widget that _show touches has been created.
    start();
    // Under the actions, why they are held: an action on this plan on its
    // way or being checked, also from this page opened before.
    followWrite(busy(), QStringLiteral("recurring/*#") + this->id(), writeNote(_actions));
}

PlanScreen::~PlanScreen() = default;

QCoro::Task<> PlanScreen::_act(QString action)
{
    // Returns early without AppState, before the first load, or while an earlier action is still
    // busy.
    if (!AppState::instance() || !plan() || busy()->isBusy())
        co_return;
    // "resume" posts at once; every other action asks first, and only "stop" passes true as the
    // dialog's last argument.
    if (action != QLatin1String("resume")) {
        const auto yes = co_await whileAlive(this, confirmDialog(this, uiText(action + QStringLiteral("_confirm")),
                                                                 uiText(QStringLiteral("plan_do_") + action),
                                                                 action == QLatin1String("stop")));
        // Stops both when the dialog gave no answer (empty optional) and when the member declined.
        if (!yes || !*yes)
            co_return;
    }
    // Named: GCC cannot keep an initializer list alive across a co_await.
    JsonBody body{{QStringLiteral("id"), id()}, {QStringLiteral("action"), action}};
    // The body carries this page's id(), not a field of the loaded plan.
    co_await post(QStringLiteral("recurring/action"), std::move(body));
}

void PlanScreen::_share()
{
    // The shared text is "customer_name: url"; for example, Asha and her link give "Asha: "
    // followed by the link.
    if (plan())
        shareText(this, fieldText(*plan(), "customer_name") + QStringLiteral(": ") + fieldText(*plan(), "url"));
}

void PlanScreen::_copy()
{
    if (plan())
        copyText(this, fieldText(*plan(), "url"));
}

// Runs on each loaded plan and rewrites every part, so nothing from a previous reply survives a
// reload.
void PlanScreen::_show(const QJsonObject &plan)
{
    const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
    const QString status = fieldText(plan, "status");
    bar()->setTitle(fieldText(plan, "customer_name"));
    _description->setText(fieldText(plan, "description"));
    // An empty description hides its label so the amount moves up.
    _description->setVisible(!_description->text().isEmpty());
    _amount->setText(money(fieldNumber(plan, "amount")));
    _frequency->setText(fieldText(plan, "frequency_label"));

    clear(_pill);
    _pill->addWidget(new Pill(fieldText(plan, "status_label"), planStatusColor(status)), 0, Qt::AlignHCenter);

    // A missing "total_payments" shows the "until_stopped" text instead of a count; 12 would show
    // "12".
    const QString total = textForm(plan.value(QStringLiteral("total_payments")));
    std::vector<std::pair<const char *, QString>> lines = {
        {"phone", fieldText(plan, "customer_phone")},
        {"first_date", fieldText(plan, "start_on")},
        {"next_date", fieldText(plan, "next_due_on")},
        {"how_many", total.isEmpty() ? t("until_stopped") : total},
        {"paid", countOf(plan, "paid_count") + QStringLiteral(" · ") + money(fieldNumber(plan, "paid_amount"))},
    };
    // The missed line is added only when "missed_count" is above 0, so a plan with no misses shows
    // five lines.
    if (fieldNumber(plan, "missed_count") > 0)
        lines.emplace_back("missed", countOf(plan, "missed_count") + QStringLiteral(" · ") +
                                         money(fieldNumber(plan, "missed_amount")));
    showLines(_lines, lines);

    _pending->setVisible(status == QLatin1String("pending"));
    _whatsApp->setVisible(!fieldText(plan, "whatsapp").isEmpty());
    // any records whether the status allows at least one action. A status such as one that offers
    // none hides the whole row, even for a member with "can_manage".
    bool any = false;
    for (const char *name : kActions) {
        const bool offered = offers(status, QLatin1String(name));
        _actions->findChild<QPushButton *>(QLatin1String(name))->setVisible(offered);
        any = any || offered;
    }
    _actions->setVisible(fieldTrue(plan, "can_manage") && any);
    _renderDues(plan);
}

void PlanScreen::_renderDues(const QJsonObject &plan)
{
    // The dates are cleared and rebuilt from "dues"; an empty list shows the "no_dates" line
    // instead.
    clear(_dues);
    const QList<QJsonObject> dues = fieldObjects(plan, "dues");
    for (const QJsonObject &due : dues)
        _dues->addWidget(dueRow(due, nullptr));
    if (dues.isEmpty()) {
        _dues->addWidget(noneLine(QStringLiteral("noDates"), QStringLiteral("no_dates"), QMargins(12, 10, 12, 10)));
    }
}

} // namespace velmora
