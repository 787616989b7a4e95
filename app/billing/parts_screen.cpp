#include "billing/parts_screen.h"

#include "billing/new_parts_plan.h"
#include "billing/parts_rows.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/writes.h"
#include "core/translations.h"
#include "core/url_value.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/busy_turn.h"
#include "ui/common/choice_chips.h"
#include "ui/common/date_picker.h"
#include "ui/common/desk.h"
#include "ui/common/dialogs.h"
#include "ui/common/fit_label.h"
#include "ui/common/floating_button.h"
#include "ui/common/fonts.h"
#include "ui/common/form_save.h"
#include "ui/common/icons.h"
#include "ui/common/info_line.h"
#include "ui/common/line_input.h"
#include "ui/common/links.h"
#include "ui/common/load_view.h"
#include "ui/common/model_rows.h"
#include "ui/common/page_value.h"
#include "ui/common/pages.h"
#include "ui/common/sheet.h"
#include "ui/common/text_field.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>
#include <tuple>

namespace velmora {

namespace {

constexpr qint64 kDay = 86400; // seconds
constexpr int kExtendFrom = 14; // days after the base day that more time suggests
constexpr int kLastDay = 720;   // days ahead, the last a plan may run to

const char *const kFilters[] = {"open", "ready", "overdue", "collected", "all"};
// The load of every plan, which a plan's sheet loads again.
QString everyPlan()
{
    return QStringLiteral("parts?show=all&q=");
}

// A figure: its value in its colour, shrunk to fit, over a muted label of at most two lines.
class FigureTile : public QFrame {
public:
    FigureTile(const QString &name, const QString &labelKey, QRgb colour, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(4);
        value = new FitLabel(bodyFont(17, QFont::ExtraBold), this);
        value->setObjectName(name);
        // A colour of the figure's own, not one of the theme's looks.
        QPalette palette = value->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(colour));
        value->setPalette(palette);
        column->addWidget(value);
        QLabel *label = textLabel(QString(), bodyFont(11.5), this);
        label->setMaximumHeight(2 * label->fontMetrics().lineSpacing());
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setMuted(label);
        bindText(label, labelKey);
        column->addWidget(label);
        column->addStretch(1);
    }

    FitLabel *value = nullptr;
};

QPushButton *sheetButton(const QString &name, const QString &key, ButtonKind kind, const QString &iconName,
                         QWidget *parent)
{
    QPushButton *button = keyButton(key, kind, iconName, parent);
    button->setObjectName(name);
    button->setProperty("tall", true);
    return button;
}

// What the plan's sheet shows of `plan`. The managing buttons close it with
// their action word; WhatsApp and the customer's page keep it.
QWidget *planContent(SheetHandle handle, const QJsonObject &plan, bool manager)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(10);

    QLabel *item = textLabel(QString(), bodyFont(19, QFont::ExtraBold), content);
    item->setObjectName(QStringLiteral("item"));
    item->setText(fieldText(plan, "item"));
    column->addWidget(item);
    QLabel *who = textLabel(QString(), bodyFont(13.5), content);
    who->setObjectName(QStringLiteral("who"));
    who->setText(fieldText(plan, "name") + QStringLiteral(" · ") + fieldText(plan, "phone") + QStringLiteral(" · ") +
                 fieldText(plan, "code"));
    setMuted(who);
    column->addWidget(who);
    column->addWidget(new Progress(plan, content));
    column->addWidget(new InfoLine(uiText(QStringLiteral("finish_by")), fieldText(plan, "due_date"), false, content));
    column->addWidget(new InfoLine(uiText(QStringLiteral("note")), fieldText(plan, "note"), false, content));

    const QString status = fieldText(plan, "status");
    const bool open = fieldTrue(plan, "open");
    // Each action on this plan is held while it is on its way or being
    // checked (also when sent from the sheet opened before), with a note
    // under it that says why: the same cash is never recorded twice.
    const QString planId = fieldId(plan, "id");
    const auto closing = [handle, planId](QPushButton *button, const char *action) {
        QObject::connect(button, &QPushButton::clicked, button,
                         [handle, action] { handle.close(QString::fromLatin1(action)); });
        followWrite(new Busy(button, {button}),
                    WriteOf(QStringLiteral("parts/action"), QLatin1String(action) + QLatin1Char(' ') + planId), button);
    };
    if (manager && open) {
        QPushButton *cash = sheetButton(QStringLiteral("record_cash"), QStringLiteral("record_cash"), ButtonKind::filled,
                                        QStringLiteral("payments"), content);
        column->addWidget(cash);
        closing(cash, "cash");
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        // Side by side, each with its note under it.
        const auto half = [content, row](QPushButton *button) {
            auto *box = new QWidget(content);
            auto *stack = new QVBoxLayout(box);
            stack->setContentsMargins(0, 0, 0, 0);
            stack->setSpacing(4);
            stack->addWidget(button);
            stack->addStretch(1);
            row->addWidget(box, 1);
        };
        QPushButton *remind = sheetButton(QStringLiteral("remind_sms"), QStringLiteral("remind_sms"),
                                          ButtonKind::outlined, QStringLiteral("sms"), content);
        half(remind);
        closing(remind, "remind");
        QPushButton *more = sheetButton(QStringLiteral("more_time"), QStringLiteral("more_time"), ButtonKind::outlined,
                                        QStringLiteral("calendar_today"), content);
        half(more);
        closing(more, "extend");
        column->addLayout(row);
    }
    if (manager && status == QLatin1String("completed")) {
        QPushButton *collected = sheetButton(QStringLiteral("mark_collected"), QStringLiteral("mark_collected"),
                                             ButtonKind::filled, QStringLiteral("inventory_2"), content);
        setLook(collected, QStringLiteral("green"));
        column->addWidget(collected);
        closing(collected, "collected");
    }

    auto *links = new QHBoxLayout;
    links->setSpacing(10);
    auto *whatsapp = new QPushButton(QStringLiteral("WhatsApp"), content);
    whatsapp->setObjectName(QStringLiteral("whatsapp"));
    whatsapp->setIcon(icon(QStringLiteral("send"), 20, Tone::primary));
    whatsapp->setIconSize(QSize(20, 20));
    whatsapp->setProperty("tall", true);
    setButtonKind(whatsapp, ButtonKind::outlined);
    QObject::connect(whatsapp, &QPushButton::clicked, whatsapp, [whatsapp, plan] {
        const QString text = fieldText(plan, "item") + QStringLiteral(": ") + money(fieldNumber(plan, "left")) +
                             QLatin1Char(' ') + uiText(QStringLiteral("left_word")).toLower() + QStringLiteral(". ") +
                             fieldText(plan, "link");
        openUri(chatLink(fieldText(plan, "whatsapp"), text), whatsapp);
    });
    QPushButton *page = sheetButton(QStringLiteral("customer_page"), QStringLiteral("customer_page"),
                                    ButtonKind::outlined, QStringLiteral("visibility"), content);
    QObject::connect(page, &QPushButton::clicked, page, [page, plan] { openInApp(fieldText(plan, "link"), page); });
    links->addWidget(whatsapp, 1);
    links->addWidget(page, 1);
    column->addLayout(links);

    if (manager && (open || status == QLatin1String("completed"))) {
        QPushButton *cancel =
            sheetButton(QStringLiteral("cancel_plan"), QStringLiteral("cancel_plan_button"), ButtonKind::text, {}, content);
        setTextTone(cancel, TextTone::failed);
        column->addWidget(cancel, 0, Qt::AlignHCenter);
        closing(cancel, "cancel");
    }
    return content;
}

// The plan's sheet, as the plan was when it opened; loaded again from the
// plans when an action on it ends while it shows (it was opened again while
// cash was on its way): the balance as Velmora has it, its buttons held until then.
class PlanSheet : public QWidget {
public:
    PlanSheet(SheetHandle handle, const QJsonObject &plan, bool manager) : _handle(handle), _manager(manager)
    {
        setObjectName(QStringLiteral("planSheet"));
        _id = fieldId(plan, "id");
        auto *box = new QVBoxLayout(this);
        box->setContentsMargins(0, 0, 0, 0);
        _show(plan);
        if (Writes *writes = Writes::instance())
            writes->showsRecord(this, QStringLiteral("parts"), _id, [this] { return _reload(); }, everyPlan());
    }

private:
    void _show(const QJsonObject &plan)
    {
        delete _content;
        _content = planContent(_handle, plan, _manager);
        layout()->addWidget(_content);
    }
    // Whether it answered (also when the sheet went meanwhile).
    QCoro::Task<bool> _reload()
    {
        AppState *state = AppState::instance();
        if (!state)
            co_return true;
        const auto reply = co_await whileAlive(this, state->api.get(everyPlan()));
        if (!reply)
            co_return true;
        if (!reply->ok())
            co_return false;
        for (const QJsonObject &plan : fieldObjects(reply->value(), "plans"))
            if (fieldId(plan, "id") == _id)
                _show(plan);
        co_return true;
    }

    SheetHandle _handle;
    bool _manager;
    QString _id;
    QPointer<QWidget> _content;
};

} // namespace

PartsScreen::PartsScreen(QWidget *parent) : QWidget(parent)
{
    _acting = new Busy(this);
    // An action on a plan is held until its outcome is known, also from this
    // page opened before: one chosen meanwhile waits for it, then goes.
    _controls = writeControls(_acting, QStringLiteral("parts/action#"), nullptr);
    _controls.waitTurn = true;
    setObjectName(QStringLiteral("partsScreen"));
    _rows = new PlanRows(this);

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    const int side = Desk::wide ? 24 : 16;
    column->setContentsMargins(side, 12, side, FloatingButton::kClearance);
    column->setSpacing(14);

    QLabel *intro = textLabel(QString(), bodyFont(13.5), content);
    setMuted(intro);
    bindText(intro, QStringLiteral("parts_intro"));
    column->addWidget(intro);

    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(Desk::wide ? 12 : 8);
    const std::tuple<const char *, const char *, QRgb> figures[] = {
        {"paying_now", "paying_now", StatusColors::progress},
        {"to_hand_over", "to_hand_over", StatusColors::done},
        {"still_to_come", "still_to_come", BrandColors::navy},
    };
    for (const auto &[name, key, colour] : figures) {
        auto *tile = new FigureTile(QLatin1String(name), QLatin1String(key), colour, content);
        _figures.append(tile->value);
        tiles->addWidget(tile, 1);
    }
    column->addLayout(tiles);

    _chips = new ChoiceChips(ChoiceChips::Selection::owner, ChoiceChips::Flow::wrap, ChoiceChips::Look::shaded, content);
    _chips->setObjectName(QStringLiteral("filters"));
    QList<ChoiceChips::Choice> choices;
    for (const char *filter : kFilters)
        choices.append({QLatin1String(filter), QString(), QString()});
    _chips->setChoices(choices);
    _chips->setSelected(_filter);
    connect(_chips, &ChoiceChips::chosen, this, [this](const QString &filter) { _choose(filter); });
    column->addWidget(_chips);

    _search = new QLineEdit(content);
    _search->setObjectName(QStringLiteral("search"));
    setLook(_search, QStringLiteral("field"));
    _search->addAction(icon(QStringLiteral("search"), 20, Tone::muted), QLineEdit::LeadingPosition);
    connect(_search, &QLineEdit::returnPressed, this, [this] { _load(); });
    column->addWidget(_search);

    _empty = centredText(QStringLiteral("no_part_plans"), bodyFont(14), true, content);
    _empty->setObjectName(QStringLiteral("noPlans"));
    _empty->setContentsMargins(16, 24, 16, 24);
    column->addWidget(_empty);

    _cards = new ModelRows(_rows, new PlanCardPainter(_rows, this),
                           [this](int row) { _open(_rows->plan(row)); }, content);
    _cards->setLines(ModelRows::Lines::none);
    column->addWidget(_cards);
    column->addStretch(1);

    _body = setUpListPage(this, pageBar(QStringLiteral("parts")), QStringLiteral("partsList"), content,
                          [this] { _load(); });
    // The view of every plan: an action on one ends once this list (and
    // the plan's sheet, when it shows) has loaded what Velmora has.
    if (Writes *writes = Writes::instance())
        writes->showsRecord(this, QStringLiteral("parts"), QString(), [this] { return _load(); });
    _newButton = new FloatingButton(QStringLiteral("add"), QStringLiteral("new_plan"), this);
    connect(_newButton, &QPushButton::clicked, this, [this] { _create(); });

    _render();
    _load();
}

PartsScreen::~PartsScreen() = default;

void PartsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<bool> PartsScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return true;
    const QString path = QStringLiteral("parts?show=") + urlValue(_filter) + QStringLiteral("&q=") +
                         urlValue(_search->text().trimmed());
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(path));
    if (!reply || !_loaded.take(ticket, *reply))
        co_return true;
    if (reply->ok())
        _rows->setPlans(fieldObjects(*_loaded.data, "plans"));
    _render();
    co_return reply->ok();
}

void PartsScreen::_choose(const QString &filter)
{
    _filter = filter;
    _chips->setSelected(filter);
    _load();
}

QCoro::Task<> PartsScreen::_create()
{
    const auto closed = co_await whileAlive(this, pushForValue(this, new NewPlanScreen(this)));
    // Back from the form gives nothing: no message, no reload.
    if (!closed || !savedReply(this, *closed))
        co_return;
    // A new plan is open, or ready when it was paid in full at once: the
    // list shows it under a chip that holds it, also when no answer came
    // (under those two the writes have loaded it again already).
    if (_filter != QLatin1String("open") && _filter != QLatin1String("all"))
        _choose(QStringLiteral("all"));
}

QCoro::Task<> PartsScreen::_open(QJsonObject plan)
{
    const bool manager = _loaded.data && fieldTrue(*_loaded.data, "can_manage");
    const SheetBuilder builder = [plan, manager](SheetHandle handle) -> QWidget * { return new PlanSheet(handle, plan, manager); };
    const auto chosen = co_await whileAlive(this, showSheet(builder, this, true));
    if (!chosen || !*chosen)
        co_return;
    const QString action = (*chosen)->toString();
    if (action == QLatin1String("cash"))
        _cash(plan);
    else if (action == QLatin1String("extend"))
        _moreTime(plan);
    else if (action == QLatin1String("cancel"))
        _cancel(plan);
    else
        _act(plan, action);
}

QCoro::Task<> PartsScreen::_act(QJsonObject plan, QString action, JsonBody extra)
{
    JsonBody body{{QStringLiteral("id"), plan.value(QStringLiteral("id"))}, {QStringLiteral("action"), action}};
    for (auto &field : extra)
        body.push_back(std::move(field));
    // The sheet it was chosen in has closed: the member sees at once that it
    // goes, or that it waits its turn behind another action (the same action
    // on the same plan again, cash recorded twice, does not go).
    if (!_acting->isBusy())
        toast(this, uiText(QStringLiteral("write_sending")));
    WriteEnds ends{this, _controls, WriteView::of(this)};
    const auto reply = co_await postFrom(
        std::move(ends), WriteOf(QStringLiteral("parts/action"), action + QLatin1Char(' ') + fieldId(plan, "id")),
        std::move(body));
    // The writes have loaded the plans again (a success, or no answer),
    // holding the action until then.
    if (reply)
        toastWrite(this, *reply);
}

QCoro::Task<> PartsScreen::_moreTime(QJsonObject plan)
{
    const QDateTime now = QDateTime::currentDateTime();
    const std::optional<QDateTime> due = parseDateTime(fieldText(plan, "due_date"));
    const QDateTime base = due && *due > now ? *due : now;
    const QDate first = now.addSecs(kDay).date();
    const QDate last = now.addDays(kLastDay).date();
    // A plan already due near the last day gets the last day offered.
    const QDate initial = qBound(first, base.addDays(kExtendFrom).date(), last);
    const auto picked = co_await whileAlive(this, pickDate(this, initial, first, last));
    if (!picked || !*picked)
        co_return;
    _act(plan, QStringLiteral("extend"),
         {{QStringLiteral("due_date"), (**picked).toString(QStringLiteral("yyyy-MM-dd"))}});
}

QCoro::Task<> PartsScreen::_cash(QJsonObject plan)
{
    QWidget *window = this->window();
    if (!window)
        co_return;
    auto *dialog = new CardDialog(window);
    dialog->setObjectName(QStringLiteral("cashDialog"));
    dialog->setPreferredWidth(400);
    dialog->addTitle(uiText(QStringLiteral("record_cash")));
    auto *amount = new TextField(QStringLiteral("amount_tzs"), dialog->card());
    amount->setObjectName(QStringLiteral("amount"));
    amountDigits(amount->edit());
    dialog->column()->addWidget(amount);
    QLabel *left = textLabel(QString(), bodyFont(12.5), dialog->card());
    left->setObjectName(QStringLiteral("left"));
    left->setText(uiText(QStringLiteral("left_word")) + QStringLiteral(": ") + money(fieldNumber(plan, "left")));
    setMuted(left);
    dialog->column()->addWidget(left);
    QPushButton *cancel = keyButton(QStringLiteral("cancel"), ButtonKind::text, {}, dialog->card());
    cancel->setObjectName(QStringLiteral("cancel"));
    QPushButton *save = keyButton(QStringLiteral("save"), ButtonKind::filled, {}, dialog->card());
    save->setObjectName(QStringLiteral("save"));
    // Enter in the field saves; neither button takes Enter of its own.
    cancel->setAutoDefault(false);
    save->setAutoDefault(false);
    dialog->addActions({cancel, save});
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(save, &QPushButton::clicked, dialog, &QDialog::accept);
    connect(amount->edit(), &QLineEdit::returnPressed, dialog, &QDialog::accept);
    // Read when it is accepted: the dialog may be gone by the time the wait resumes.
    auto typed = std::make_shared<QString>();
    connect(dialog, &QDialog::accepted, amount, [typed, amount] { *typed = amount->text().trimmed(); });
    amount->edit()->setFocus(Qt::OtherFocusReason);

    const auto code = co_await whileAlive(this, openDialog(dialog, this));
    if (!code || *code != QDialog::Accepted || typed->isEmpty())
        co_return;
    _act(plan, QStringLiteral("cash"), {{QStringLiteral("amount"), *typed}});
}

QCoro::Task<> PartsScreen::_cancel(QJsonObject plan)
{
    const double paid = fieldNumber(plan, "paid");
    const QString question = paid > 0 ? fill(uiText(QStringLiteral("cancel_plan_paid")), {{QStringLiteral("0"), money(paid)}})
                                      : uiText(QStringLiteral("cancel_plan"));
    const auto yes =
        co_await whileAlive(this, confirmDialog(this, question, uiText(QStringLiteral("cancel_plan_button")), true));
    if (!yes || !*yes)
        co_return;
    _act(plan, QStringLiteral("cancel"));
}

void PartsScreen::_render()
{
    _loaded.present(_body);
    const QJsonObject reply = _loaded.data.value_or(QJsonObject());
    const QJsonObject counts = reply.value(QStringLiteral("counts")).toObject();
    _figures[0]->setText(QString::number(fieldCount(counts, "open")));
    _figures[1]->setText(QString::number(fieldCount(counts, "ready")));
    _figures[2]->setText(money(fieldNumber(counts, "to_come")));
    for (const char *filter : kFilters)
        _chips->chip(QLatin1String(filter))
            ->setText(uiText(QStringLiteral("parts_") + QLatin1String(filter)) + QLatin1Char(' ') +
                      QString::number(fieldCount(counts, filter)));
    _search->setPlaceholderText(uiText(QStringLiteral("search_plans")));
    const bool any = _rows->rowCount() > 0;
    _empty->setVisible(!any);
    _cards->setVisible(any);
    _newButton->setVisible(fieldTrue(reply, "can_manage"));
}

} // namespace velmora
