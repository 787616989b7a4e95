/*
 * Builds the widgets of the home dashboard, each from values handed in at construction or read
 * from AppState at that moment. ActionTile paints an icon over a two-line label and runs a stored
 * action on a tap. Quick and Services make those tiles, keep only the ones the member's
 * permissions and account type allow, and set a "key" property on each. BalanceCard, BalanceLine
 * and Stat lay out money figures read from JSON objects. Last14 is the one part with its own data:
 * it fetches "reports", keeps the days of the newest reply, and swaps a spinner for a freshly
 * built bar chart each time it renders.
 */
#include "getpaid/home_parts.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/screens.h"
#include "core/translations.h"
#include "getpaid/bar_chart.h"
#include "getpaid/report_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/fit_label.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/links.h"
#include "ui/common/pages.h"
#include "ui/common/section_title.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace velmora::home {

namespace {

// Side of the tinted circle behind a quick action's icon, in pixels; with kTilePad and the 8-pixel
// gap it puts the label's top at 10 + 44 + 8 = 62.
constexpr int kQuickCircle = 44;
constexpr int kTilePad = 10;
constexpr qreal kTileAspect = 0.95; // width to height of a services tile
// Height of both the chart and the spinner page that stands in for it, so the card keeps its
// height when the chart arrives.
constexpr int kChartHeight = 200;
const QColor kBlue = QColor::fromRgb(BrandColors::blue);

// False when no AppState exists, so every permission-gated tile is left out then.
bool may(const char *permission)
{
    const AppState *state = AppState::instance();
    return state && state->can(QLatin1String(permission));
}

// False with no AppState, which makes Services treat the member as personal and drop the
// business-only tiles.
bool business()
{
    const AppState *state = AppState::instance();
    return state && !state->isPersonal();
}

// Plain text makes any markup in the text show as characters instead of being rendered.
QLabel *plain(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// A tile of the services grid: what it opens by its key ("app:till", "app:"
// and a screen id, or a path of the site), when it shows, how it looks.
struct ServiceEntry {
    const char *key; // "/help" stands for the area's help page
    const char *label;
    const char *icon;
    const char *permission; // none: always shown
    // Left out for a personal account, whatever the permission says.
    bool businessOnly;
};

// Shown tiles keep this order, four to a row, after filtering; only "/help" has no permission and
// no business flag, so it shows for everyone.
constexpr ServiceEntry kServices[] = {
    {"app:till", "till_mode", "point_of_sale", "payments.request", false},
    {"app:invoices", "invoices", "request_quote", "invoices.view", false},
    {"app:customers", "customers", "people", "customers.view", false},
    {"app:refunds", "refunds", "undo", "refunds.view", false},
    {"app:statements", "statements", "description", "reports", false},
    {"app:reports", "reports", "bar_chart", "reports", false},
    {"app:ask", "ask_sales", "auto_awesome", "reports", true},
    {"app:michango", "michango", "volunteer_activism", "contributions.view", false},
    {"app:recurring", "recurring", "event_repeat", "recurring.view", false},
    {"merchant/payer-accounts", "payer_accounts", "badge", "links.view", true},
    {"app:shop", "shop", "storefront", "links.view", true},
    {"app:events", "events", "confirmation_number", "events.view", true},
    {"app:parts", "parts", "layers", "parts.view", true},
    {"app:loyalty", "loyalty", "card_giftcard", "loyalty.view", true},
    {"app:spika", "spika", "campaign", "payments.view", false},
    {"app:payouts", "bulk_payouts", "groups", "withdraw", true},
    {"app:team", "team", "groups", "team", true},
    {"app:complaints", "complaints", "report", "refunds.view", false},
    {"app:support", "support_tickets", "support_agent", "support", false},
    {"app:documents", "documents", "folder_shared", "documents", false},
    {"/help", "help", "help_outline", nullptr, false},
};

// Three kinds of key: "app:till" opens the till, any other "app:" key pushes the screen named
// after the prefix ("app:invoices" gives "invoices"), and anything else, such as "merchant/help",
// is opened as a path of the site.
void openService(QWidget *context, const QString &key)
{
    if (key == QLatin1String("app:till")) {
        openTill(context);
        return;
    }
    if (key.startsWith(QLatin1String("app:"))) {
        // Not waited for: the grid does not reload after the page.
        pushPage(context, newScreen(key.mid(4)));
        return;
    }
    openSite(key, context);
}

} // namespace

// The label doubles as the accessible name. Width is Ignored so the layout alone shares out the
// row, and only service tiles ask for a height that follows their width.
ActionTile::ActionTile(Kind kind, QString icon, QString label, std::function<void()> action, QWidget *parent)
    : TapFrame(parent), _kind(kind), _icon(std::move(icon)), _label(std::move(label))
{
    setObjectName(QStringLiteral("card"));
    setAccessibleName(_label);
    setFont(bodyFont(kind == Kind::quick ? 13 : 12, QFont::DemiBold));
    setAction(std::move(action));
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(kind == Kind::service);
    setSizePolicy(policy);
}

// A service tile asks for 80 wide and 84 high (80 / 0.95 rounded); a quick tile asks for 96 wide
// and the circle, the gap and two text lines between the paddings.
QSize ActionTile::sizeHint() const
{
    if (_kind == Kind::service)
        return QSize(80, heightForWidth(80));
    const int text = 2 * fontMetrics().lineSpacing();
    return QSize(96, kTilePad * 2 + kQuickCircle + 8 + text);
}

QSize ActionTile::minimumSizeHint() const
{
    return QSize(48, _kind == Kind::service ? heightForWidth(48) : sizeHint().height());
}

bool ActionTile::hasHeightForWidth() const
{
    return _kind == Kind::service;
}

// Only service tiles scale: the height is the width over kTileAspect, so a tile is a little taller
// than wide. Quick tiles return their fixed preferred height.
int ActionTile::heightForWidth(int width) const
{
    return _kind == Kind::service ? qRound(width / kTileAspect) : sizeHint().height();
}

void ActionTile::paintEvent(QPaintEvent *event)
{
    // The base frame paints the card first; the icon and label are drawn over it.
    TapFrame::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(font());
    painter.setPen(toneColor(Tone::text));
    // Room for two label lines is always reserved, so one-line and two-line labels give tiles of
    // the same layout.
    const int lines = 2 * fontMetrics().lineSpacing();
    const QRect inner = rect().adjusted(6, kTilePad, -6, -kTilePad);
    if (_kind == Kind::quick) {
        // The circle is centred across the width and pinned to the top padding; the label starts 8
        // pixels under it.
        const QRectF circle((width() - kQuickCircle) / 2.0, kTilePad, kQuickCircle, kQuickCircle);
        TintCircle::paint(&painter, circle, _icon, kBlue, 24);
        paintLines(&painter, QRect(inner.left(), kTilePad + kQuickCircle + 8, inner.width(), lines), _label, 2,
                   Qt::AlignHCenter);
        return;
    }
    const int glyph = 28;
    // Centres the glyph, a 6-pixel gap and the two label lines together in the padded area; qMax
    // keeps the glyph from rising above the padding when the tile is too short for all of them.
    const int top = inner.top() + qMax(0, (inner.height() - glyph - 6 - lines) / 2);
    paintIcon(&painter, QRectF((width() - glyph) / 2.0, top, glyph, glyph), _icon, glyph, kBlue);
    paintLines(&painter, QRect(inner.left(), top + glyph + 6, inner.width(), lines), _label, 2, Qt::AlignHCenter);
}

BalanceLine::BalanceLine(const QString &labelKey, const QString &value, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("balance_") + labelKey);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    QLabel *label = plain(uiText(labelKey), bodyFont(12), this);
    setLook(label, QStringLiteral("balanceLabel"));
    column->addWidget(label);
    _value = plain(value, bodyFont(15, QFont::Bold), this);
    _value->setObjectName(QStringLiteral("value"));
    column->addWidget(_value);
}

BalanceCard::BalanceCard(const QJsonObject &balance, QWidget *parent) : QFrame(parent)
{
    // The navy gradient is the theme's look of "balanceCard".
    setObjectName(QStringLiteral("balanceCard"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(6);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(8);
    QLabel *label = plain(uiText(QStringLiteral("balance")), bodyFont(13, QFont::DemiBold), this);
    setLook(label, QStringLiteral("balanceLabel"));
    heading->addWidget(label, 1);
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("balanceBar"));
    bar->setFixedSize(28, 4);
    heading->addWidget(bar, 0, Qt::AlignVCenter);
    column->addLayout(heading);

    auto *current = new FitLabel(headingFont(32), this);
    current->setObjectName(QStringLiteral("balanceCurrent"));
    current->setText(money(fieldNumber(balance, "current")));
    column->addWidget(current);

    // The on-hold line and the release date show only for an amount above zero; an amount of zero
    // or less hides both.
    const double onHold = fieldNumber(balance, "on_hold");
    auto *lines = new QHBoxLayout;
    lines->setContentsMargins(0, 6, 0, 0);
    lines->setSpacing(28);
    lines->addWidget(new BalanceLine(QStringLiteral("available"), money(fieldNumber(balance, "available")), this));
    if (onHold > 0)
        lines->addWidget(new BalanceLine(QStringLiteral("on_hold"), money(onHold), this));
    lines->addStretch(1);
    column->addLayout(lines);

    const QJsonValue release = balance.value(QLatin1String("next_release"));
    // The release date must also be a JSON string; any other value leaves the line out even when
    // money is on hold.
    if (onHold > 0 && release.isString()) {
        QLabel *line = plain(fill(uiText(QStringLiteral("next_release")),
                                  {{QStringLiteral("date"), when(uiLang(), release.toString())}}),
                             bodyFont(12), this);
        line->setObjectName(QStringLiteral("nextRelease"));
        setLook(line, QStringLiteral("balanceLabel"));
        column->addWidget(line);
    }
    column->addStretch(1);
}

Stat::Stat(const QString &labelKey, const QString &icon, const QJsonObject &figures, bool wide, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("card"));
    setProperty("stat", labelKey);
    auto *column = new QVBoxLayout(this);
    // The wide page gets 20 pixels of margin and 8 of spacing, the narrow one 14 and 4.
    const int room = wide ? 20 : 14;
    column->setContentsMargins(room, room, room, room);
    column->setSpacing(wide ? 8 : 4);

    auto *heading = new QHBoxLayout;
    heading->setSpacing(6);
    heading->addWidget(new GlyphView(icon, 18, kBlue, this));
    QLabel *label = plain(uiText(labelKey), bodyFont(13, QFont::DemiBold), this);
    label->setObjectName(QStringLiteral("statLabel"));
    setLook(label, QStringLiteral("brand"));
    heading->addWidget(label, 1);
    column->addLayout(heading);

    auto *amount = new FitLabel(bodyFont(wide ? 26 : 18, QFont::Bold), this);
    amount->setObjectName(QStringLiteral("statAmount"));
    amount->setText(money(fieldNumber(figures, "amount")));
    column->addWidget(amount);

    const int count = fieldCount(figures, "count");
    // Exactly one payment uses its own text; every other count, zero included, is filled into the
    // plural text as {n}.
    const QString countText = count == 1 ? uiText(QStringLiteral("payment_1"))
                                         : fill(uiText(QStringLiteral("payments_n")),
                                                {{QStringLiteral("n"), QString::number(count)}});
    QLabel *line = plain(countText, bodyFont(12.5), this);
    line->setObjectName(QStringLiteral("statCount"));
    setMuted(line);
    column->addWidget(line);
    column->addStretch(1);
}

Quick::Quick(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("quick"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // Each tile takes an equal share of the row (stretch 1) and carries its text key as its "key"
    // property.
    const auto add = [this, row](const char *label, const char *icon, std::function<void()> action) {
        auto *tile = new ActionTile(ActionTile::Kind::quick, QLatin1String(icon), uiText(QLatin1String(label)),
                                    std::move(action), this);
        tile->setProperty("key", QLatin1String(label));
        row->addWidget(tile, 1);
    };
    if (may("payments.request"))
        add("request_payment", "add_card", [this] { openRequest(this); });
    if (may("links.view"))
        add("payment_links", "link", [this] { pushPage(this, newScreen(QStringLiteral("links"))); });
    // The QR tile has no permission check and so is always present; it and withdraw switch tabs
    // instead of pushing a page, and do nothing without an AppState.
    add("my_qr", "qr_code", [] {
        if (AppState *state = AppState::instance())
            state->goTab(QStringLiteral("scan"));
    });
    if (may("withdraw"))
        add("withdraw", "arrow_upward", [] {
            if (AppState *state = AppState::instance())
                state->goTab(QStringLiteral("withdraw"));
        });
}

// Only direct ActionTile children are collected; every tile is made with this widget as its
// parent.
QList<ActionTile *> Quick::tiles() const
{
    return findChildren<ActionTile *>(QString(), Qt::FindDirectChildrenOnly);
}

Services::Services(const QString &area, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("services"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    QToolButton *info = flatIconButton(QStringLiteral("info_outline"), QStringLiteral("website_note"), nullptr, 20);
    info->setObjectName(QStringLiteral("servicesNote"));
    // A tap shows the note too, not only the mouse resting on the icon.
    connect(info, &QToolButton::clicked, info,
            [info] { QToolTip::showText(info->mapToGlobal(info->rect().bottomLeft()), info->toolTip(), info); });
    auto *heading = new SectionTitle(uiText(QStringLiteral("services")), info, this);
    column->addWidget(heading);

    auto *grid = new QGridLayout;
    grid->setSpacing(8);
    // Read once: a later change of account type does not filter the grid again.
    const bool personal = !business();
    int placed = 0;
    for (const ServiceEntry &entry : kServices) {
        if (entry.permission && !may(entry.permission))
            continue;
        if (entry.businessOnly && personal)
            continue;
        QString key = QLatin1String(entry.key);
        QString label = QLatin1String(entry.label);
        // The help key gets the area in front, so "/help" becomes "merchant/help" or
        // "personal/help" and opens on the site; personal accounts see the documents tile labelled
        // "my_id".
        if (key == QLatin1String("/help"))
            key = area + key;
        else if (key == QLatin1String("app:documents") && personal)
            label = QStringLiteral("my_id");
        auto *tile = new ActionTile(ActionTile::Kind::service, QLatin1String(entry.icon), uiText(label), {}, this);
        // The action is set after construction because it needs the tile itself as the context for
        // opening the page.
        tile->setAction([tile, key] { openService(tile, key); });
        tile->setProperty("key", key);
        // Fills row by row, four to a row: the sixth shown tile (placed 5) lands at row 1, column
        // 1. Entries that were filtered out leave no gap.
        grid->addWidget(tile, placed / 4, placed % 4);
        ++placed;
    }
    // Equal stretch keeps all four columns the same width, even when the last row is not full.
    for (int c = 0; c < 4; ++c)
        grid->setColumnStretch(c, 1);
    column->addLayout(grid);
}

QList<ActionTile *> Services::tiles() const
{
    return findChildren<ActionTile *>(QString(), Qt::FindDirectChildrenOnly);
}

Last14::Last14(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("last14"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new QFrame(this);
    card->setObjectName(QStringLiteral("card"));
    outer->addWidget(card);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(18, 14, 18, 18);
    column->setSpacing(6);

    auto *heading = new QHBoxLayout;
    _title = plain(QString(), bodyFont(13, QFont::DemiBold), card);
    _title->setWordWrap(true);
    setMuted(_title);
    bindText(_title, QStringLiteral("last_14_days_pc"));
    heading->addWidget(_title, 1);
    auto *reports = new QPushButton(card);
    reports->setObjectName(QStringLiteral("last14Reports"));
    setButtonKind(reports, ButtonKind::text);
    bindText(reports, QStringLiteral("reports"));
    connect(reports, &QPushButton::clicked, this, [] {
        if (AppState *state = AppState::instance())
            state->goTab(QStringLiteral("reports"));
    });
    heading->addWidget(reports, 0, Qt::AlignVCenter);
    column->addLayout(heading);

    _total = new FitLabel(bodyFont(26, QFont::Bold), card);
    _total->setObjectName(QStringLiteral("last14Total"));
    column->addWidget(_total);

    // Page 0 is always the spinner; a rendered chart becomes page 1.
    _chartSlot = new QStackedWidget(card);
    _waiting = new QWidget;
    _waiting->setFixedHeight(kChartHeight);
    auto *centre = new QVBoxLayout(_waiting);
    centre->addWidget(new Spinner(28, 3), 0, Qt::AlignCenter);
    _chartSlot->addWidget(_waiting);
    column->addWidget(_chartSlot);

    // Every data change reloads. Rendering first shows a total of 0 and the spinner until the
    // first reply or failure.
    onDataChanged(this, [this] { _load(); });
    _render();
    _load();
}

void Last14::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A change of language only redraws from the stored days; it does not fetch again.
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> Last14::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // Each load takes a ticket, and a reply is used only if no later load has started since, so an
    // older reply that arrives late cannot overwrite newer days.
    const LoadOrder::Ticket ticket = _order.next();
    const std::optional<ApiResult> reply = co_await whileAlive(this, state->api.get(QStringLiteral("reports")));
    // An empty result from whileAlive ends the load with nothing changed.
    if (!reply || !_order.newest(ticket))
        co_return;
    // A failure is silent here, and signs nobody out: the days already shown stay.
    if (reply->ok())
        _days = fieldObjects(reply->value(), "days");
    else if (!_days)
        _days = QList<QJsonObject>();
    _render();
}

void Last14::_render()
{
    // The total is the sum of each day's "received" field; with no days yet it is 0.
    double total = 0;
    for (const QJsonObject &day : _days.value_or(QList<QJsonObject>()))
        total += fieldNumber(day, "received");
    _total->setText(money(total));
    if (!_days) {
        _chartSlot->setCurrentWidget(_waiting);
        return;
    }
    // Bars come from each day's "received" and "completed" fields; the two lambdas give each bar
    // its day of the month and its short date.
    BarChart *chart = amountChart(
        *_days, "received", "completed", [](const QJsonObject &day) { return dayOfMonth(fieldText(day, "date")); },
        [](const QJsonObject &day) { return dayLabel(fieldText(day, "date")); }, kChartHeight, 1);
    chart->setObjectName(QStringLiteral("last14Chart"));
    // Every earlier chart above the spinner is removed and deleted, so the stack holds only the
    // spinner and the newest chart.
    while (_chartSlot->count() > 1) {
        QWidget *old = _chartSlot->widget(1);
        _chartSlot->removeWidget(old);
        delete old;
    }
    _chartSlot->addWidget(chart);
    _chartSlot->setCurrentWidget(chart);
}

} // namespace velmora::home
