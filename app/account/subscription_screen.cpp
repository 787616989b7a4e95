/*
 * Shows the member's subscription. The current-plan card holds the name, a kind pill, the end
 * line, this month's usage and a usage bar. Below it come plan cards priced per month or per year,
 * a link to change plan on the website, and the billing history. _loaded holds the ticketed reply;
 * _render fills the current card, then builds the plan and history widgets anew, deleting the
 * previous ones from their slots. UsageBar paints a rounded track with a clipped fill for a
 * fraction from 0 to 1.
 */
#include "account/subscription_screen.h"

#include "account/account_views.h"
#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/links.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/section_title.h"
#include "ui/common/segmented.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr QRgb kGrey = StatusColors::cancelled;

// A number field as given: nothing when it is absent or holds no number.
std::optional<double> given(const QJsonObject &object, const char *key)
{
    // NaN as the default marks an absent number, so a real 0 still comes back as 0.
    const double value = fieldNumber(object, key, std::nan(""));
    if (std::isnan(value))
        return std::nullopt;
    return value;
}

qint64 wholePart(double value)
{
    // Clamping to ±1e15 keeps the value inside qint64 range before the conversion; trunc turns 3.9
    // into 3.
    return qint64(std::clamp(std::trunc(value), -1e15, 1e15));
}

QString t(const char *key)
{
    return uiText(QLatin1String(key));
}

} // namespace

UsageBar::UsageBar(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("usageBar"));
    setFixedHeight(8);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void UsageBar::set(qreal fraction, QColor color)
{
    // Clamping means usage above the limit fills the bar to its end, not past it.
    _fraction = std::clamp(fraction, 0.0, 1.0);
    _color = color;
    update();
}

void UsageBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box = rect();
    painter.setBrush(QColor::fromRgb(isDarkTheme() ? 0xFF1A3348 : 0xFFE4EEF8));
    painter.drawRoundedRect(box, 4, 4);
    // An empty bar shows only the track.
    if (_fraction <= 0)
        return;
    QPainterPath track;
    track.addRoundedRect(box, 4, 4);
    // Clipping to the track keeps a narrow fill inside the rounded end. On a 300-pixel bar, 0.01
    // gives a 3-pixel fill, narrower than the 4-pixel radius.
    painter.setClipPath(track);
    painter.setBrush(_color);
    painter.drawRoundedRect(QRectF(box.left(), box.top(), box.width() * _fraction, box.height()), 4, 4);
}

SubscriptionScreen::SubscriptionScreen(QWidget *parent) : QWidget(parent)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);

    // The current plan.
    QFrame *current = newCard(content);
    auto *currentColumn = static_cast<QVBoxLayout *>(current->layout());
    QLabel *yours = plainText(bodyFont(13), current);
    setMuted(yours);
    bindText(yours, QStringLiteral("your_plan"));
    currentColumn->addWidget(yours);
    // The row is kept so _renderPlan can insert the kind pill at index 1, between the name and the
    // stretch.
    _nameRow = new QHBoxLayout;
    _nameRow->setSpacing(10);
    _name = plainText(headingFont(24), current, "planName");
    _nameRow->addWidget(_name);
    _nameRow->addStretch(1);
    currentColumn->addLayout(_nameRow);
    _ends = plainText(bodyFont(13), current, "endLine");
    currentColumn->addWidget(_ends);
    auto *usageRow = new QHBoxLayout;
    QLabel *thisMonth = plainText(bodyFont(13.5), current);
    bindText(thisMonth, QStringLiteral("payments_this_month"));
    usageRow->addWidget(thisMonth, 1);
    _usage = plainText(bodyFont(13.5, QFont::Bold), current, "usage");
    _usage->setWordWrap(false);
    usageRow->addWidget(_usage);
    currentColumn->addLayout(usageRow);
    _noLimit = plainText(bodyFont(13), current, "noLimit");
    setMuted(_noLimit);
    bindText(_noLimit, QStringLiteral("no_payment_limit"));
    currentColumn->addWidget(_noLimit);
    _bar = new UsageBar(current);
    currentColumn->addWidget(_bar);
    _reached = plainText(bodyFont(13, QFont::DemiBold), current, "limitReached");
    setTextTone(_reached, TextTone::failed);
    bindText(_reached, QStringLiteral("limit_reached_text"));
    currentColumn->addWidget(_reached);
    column->addWidget(current);

    // The plans on offer.
    column->addWidget(sectionTitle(QStringLiteral("plans"), content));
    _period = new SegmentedBar({{QStringLiteral("month"), QStringLiteral("per_month"), QString()},
                                {QStringLiteral("year"), QStringLiteral("per_year"), QString()}},
                               QStringLiteral("month"), content);
    _period->setObjectName(QStringLiteral("period"));
    // Changing the period only rebuilds the plan cards; the current-plan card does not depend on
    // it.
    connect(_period, &SegmentedBar::chosen, this, [this](const QString &id) {
        _yearly = id == QLatin1String("year");
        _renderPlans();
    });
    column->addWidget(_period);
    // The two slot layouts hold widgets that are replaced on every render.
    _plansSlot = new QVBoxLayout;
    _plansSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_plansSlot);

    QPushButton *website = keyButton(QStringLiteral("change_plan_website"), ButtonKind::outlined,
                                     QStringLiteral("open_in_new"), content);
    website->setObjectName(QStringLiteral("changePlan"));
    website->setMinimumHeight(46);
    connect(website, &QPushButton::clicked, this, [this] { openSite(QStringLiteral("merchant/subscription"), this); });
    column->addWidget(website);
    QLabel *note = centredText(QStringLiteral("change_plan_note"), bodyFont(12.5), true, content);
    column->addWidget(note);

    _historySlot = new QVBoxLayout;
    _historySlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(_historySlot);
    column->addStretch(1);

    _body = setUpListPage(this, pageBar(QStringLiteral("subscription")), QStringLiteral("subscriptionList"), content,
                          [this] { _load(); });
    // Rendering before the load shows the empty state before the first reply.
    _render();
    _load();
}

void SubscriptionScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QColor SubscriptionScreen::statusColor(const QString &status)
{
    // Any status not named here is shown in grey.
    if (status == QLatin1String("active"))
        return QColor::fromRgb(StatusColors::done);
    if (status == QLatin1String("failed") || status == QLatin1String("cancelled"))
        return QColor::fromRgb(StatusColors::failed);
    if (status == QLatin1String("pending"))
        return QColor::fromRgb(StatusColors::waiting);
    return QColor::fromRgb(kGrey);
}

QCoro::Task<> SubscriptionScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // _loaded.take returns false for a reply overtaken by a newer load, and that reply is dropped.
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("subscription")));
    if (!reply || !_loaded.take(ticket, *reply))
        co_return;
    _render();
}

void SubscriptionScreen::_render()
{
    // The state is presented before the data check, so loading and error also show without data.
    _loaded.present(_body);
    if (!_loaded.data)
        return;
    // A missing plan gives an empty object, and its fields read as blank.
    _renderPlan(_loaded.data->value(QStringLiteral("plan")).toObject());
    _renderPlans();
    _renderHistory(fieldObjects(*_loaded.data, "history"));
}

void SubscriptionScreen::_renderPlan(const QJsonObject &plan)
{
    _name->setText(fieldText(plan, "name"));
    const bool free = fieldTrue(plan, "free");
    // A pill's label is fixed: a new one for another kind or language.
    const QString kind = t(free ? "free" : "paid_plan");
    // A new pill replaces the old one only when its label would change.
    if (!_kind || _kind->label() != kind) {
        delete _kind;
        _kind = new Pill(kind, QColor::fromRgb(free ? kGrey : BrandColors::gold));
        _kind->setObjectName(QStringLiteral("planKind"));
        _nameRow->insertWidget(1, _kind, 0, Qt::AlignVCenter);
    }

    const QString ends = fieldText(plan, "ends");
    const std::optional<double> daysLeft = given(plan, "days_left");
    // An empty end date hides the whole line below, days included.
    QString endLine = t("ends_on") + QLatin1Char(' ') + when(uiLang(), ends);
    // Days at or below 0 show "ends today"; otherwise they are truncated, so 3.6 shows as 3.
    if (daysLeft)
        endLine += QStringLiteral(" · ") +
                   (*daysLeft <= 0 ? t("ends_today")
                                   : fill(t("days_left_n"), {{QStringLiteral("n"), QString::number(wholePart(*daysLeft))}}));
    _ends->setText(endLine);
    _ends->setVisible(!ends.isEmpty());
    // Soon means 7 days or fewer, including negatives. A soon end is shown in the failed tone, any
    // other end is muted, and no days_left is never soon.
    const bool soon = daysLeft && *daysLeft <= 7;
    setTextTone(_ends, soon ? TextTone::failed : TextTone::normal);
    setMuted(_ends, !soon);

    const qint64 usage = wholePart(fieldNumber(plan, "usage"));
    const std::optional<double> limit = given(plan, "limit");
    // Usage shows as "120 / 500", or just "120" when there is no limit. A limit of 0 still shows
    // "/ 0", but the bar is hidden.
    _usage->setText(QString::number(usage) +
                    (limit ? QStringLiteral(" / ") + QString::number(wholePart(*limit)) : QString()));
    // Requiring a positive limit means the ratio below never divides by zero or by a negative
    // number.
    const bool bounded = limit && *limit > 0;
    _noLimit->setVisible(!bounded);
    _bar->setVisible(bounded);
    const bool reached = fieldTrue(plan, "limit_reached");
    if (bounded) {
        const double ratio = double(usage) / *limit;
        // Usage 400 of 500 gives 0.8, shown in gold; 399 gives 0.798, shown in blue. The reached
        // flag turns the bar to the failed colour whatever the ratio.
        const QRgb colour = reached ? StatusColors::failed : ratio >= 0.8 ? BrandColors::gold : BrandColors::blue;
        _bar->set(ratio, QColor::fromRgb(colour));
    }
    // The reached note follows the flag alone, even when there is no limit.
    _reached->setVisible(reached);
}

void SubscriptionScreen::_renderPlans()
{
    if (!_loaded.data)
        return;
    // The previous plans widget is deleted and a new one is built from the reply on every call,
    // for the period currently chosen.
    delete _plans;
    _plans = new QWidget;
    _plans->setObjectName(QStringLiteral("plans"));
    auto *column = new QVBoxLayout(_plans);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const QJsonObject &plan : fieldObjects(*_loaded.data, "plans"))
        column->addWidget(_planCard(plan));
    _plansSlot->addWidget(_plans);
}

QWidget *SubscriptionScreen::_planCard(const QJsonObject &plan)
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("planCard"));
    const bool current = fieldTrue(plan, "current");
    // "current" is set as a dynamic property on the card.
    card->setProperty("current", current);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 16, 18, 16);
    column->setSpacing(6);
    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    QLabel *name = plainText(headingFont(18), card, "name");
    name->setText(fieldText(plan, "name"));
    heading->addWidget(name, 1);
    // The current pill takes precedence; a current plan never shows the popular pill.
    if (current) {
        auto *pill = new Pill(t("current_plan"), QColor::fromRgb(BrandColors::blue), card);
        pill->setObjectName(QStringLiteral("currentPill"));
        heading->addWidget(pill, 0, Qt::AlignVCenter);
    } else if (fieldTrue(plan, "popular")) {
        auto *pill = new Pill(t("popular"), QColor::fromRgb(BrandColors::gold), card);
        pill->setObjectName(QStringLiteral("popularPill"));
        heading->addWidget(pill, 0, Qt::AlignVCenter);
    }
    column->addLayout(heading);

    const double price = fieldNumber(plan, _yearly ? "yearly" : "monthly");
    QLabel *priceLine = plainText(bodyFont(17, QFont::Bold), card, "price");
    setLook(priceLine, QStringLiteral("brand"));
    // The free flag or a price of 0 or less shows "free"; otherwise the price is shown per month
    // or per year.
    priceLine->setText(fieldTrue(plan, "free") || price <= 0
                           ? t("free")
                           : money(price) + QLatin1Char(' ') + t(_yearly ? "a_year" : "a_month"));
    column->addWidget(priceLine);

    const std::optional<double> limit = given(plan, "limit");
    QLabel *limitLine = plainText(bodyFont(13), card, "limit");
    setMuted(limitLine);
    // The limit goes through money() for its formatting, and the "TSh " prefix is then removed. An
    // absent limit shows unlimited payments.
    limitLine->setText(limit ? fill(t("payments_a_month_n"),
                                    {{QStringLiteral("n"), money(*limit).replace(QStringLiteral("TSh "), QString())}})
                             : t("unlimited_payments"));
    column->addWidget(limitLine);

    const QString description = fieldText(plan, "description");
    if (!description.isEmpty()) {
        QLabel *about = plainText(bodyFont(13), card, "description");
        setMuted(about);
        about->setText(description);
        column->addWidget(about);
    }
    // A feature that is not a string shows as an empty line.
    for (const QJsonValue &feature : plan.value(QStringLiteral("features")).toArray()) {
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new GlyphView(QStringLiteral("check"), 18, QColor::fromRgb(StatusColors::done), card), 0,
                       Qt::AlignTop);
        QLabel *text = plainText(bodyFont(13), card, "feature");
        text->setText(feature.toString());
        row->addWidget(text, 1);
        column->addLayout(row);
    }
    return card;
}

void SubscriptionScreen::_renderHistory(const QList<QJsonObject> &history)
{
    // The previous history is deleted on every render. An empty history leaves no section, not
    // even its title.
    delete _history;
    if (history.isEmpty())
        return;
    _history = new QWidget;
    _history->setObjectName(QStringLiteral("history"));
    auto *column = new QVBoxLayout(_history);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sectionTitle(QStringLiteral("billing_history"), _history));
    QFrame *card = newCard(_history);
    for (qsizetype i = 0; i < history.size(); ++i) {
        const QJsonObject &entry = history.at(i);
        // A divider goes before every entry except the first.
        if (i > 0) {
            auto *line = new QFrame(card);
            setLook(line, QStringLiteral("divider"));
            line->setFixedHeight(1);
            card->layout()->addWidget(line);
        }
        auto *row = new QWidget(card);
        row->setObjectName(QStringLiteral("entry"));
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 4, 0, 4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel *title = plainText(bodyFont(14, QFont::DemiBold), row, "title");
        // Any cycle other than yearly is shown as monthly.
        title->setText(fieldText(entry, "plan") + QStringLiteral(" · ") +
                       t(fieldText(entry, "cycle") == QLatin1String("yearly") ? "yearly" : "monthly"));
        texts->addWidget(title);
        QString shown = when(uiLang(), fieldText(entry, "created_at"));
        const QString end = fieldText(entry, "end");
        if (!end.isEmpty())
            shown += QStringLiteral(" · ") + t("until") + QLatin1Char(' ') + when(uiLang(), end);
        QLabel *subtitle = plainText(bodyFont(12.5), row, "subtitle");
        setMuted(subtitle);
        subtitle->setText(shown);
        texts->addWidget(subtitle);
        rowLayout->addLayout(texts, 1);
        auto *side = new QVBoxLayout;
        side->setSpacing(4);
        const QString currency = fieldText(entry, "currency");
        QLabel *amount = plainText(bodyFont(14, QFont::Bold), row, "amount");
        amount->setWordWrap(false);
        // An entry without a currency is shown in TZS.
        amount->setText(money(fieldNumber(entry, "amount"), currency.isEmpty() ? QStringLiteral("TZS") : currency));
        side->addWidget(amount, 0, Qt::AlignRight);
        // The pill's text is the reply's status label, while its colour comes from the status code
        // through statusColor.
        auto *pill = new Pill(fieldText(entry, "status_label"), statusColor(fieldText(entry, "status")), row);
        pill->setObjectName(QStringLiteral("status"));
        side->addWidget(pill, 0, Qt::AlignRight);
        rowLayout->addLayout(side);
        card->layout()->addWidget(row);
    }
    column->addWidget(card);
    _historySlot->addWidget(_history);
}

} // namespace velmora
