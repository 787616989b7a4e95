/*
 * Builds the reports screen: a page bar with a refresh button over a scrolling column that holds
 * three slots in order, the upper block (the last 30 days, up to the "money received" title), the
 * period bar, and the lower block (period card, networks, failure reasons, all-time totals,
 * website link). Each load sends "reports?period=" with the chosen period, and only the answer to
 * the newest request is kept, as the reply or the error. Rendering passes the loading, error and
 * reply state to the LoadView and, when a reply exists, rebuilds both blocks from it. The period
 * bar is created once and never rebuilt, so the two fresh blocks are swapped in around it.
 */
#include "getpaid/reports_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/url_value.h"
#include "getpaid/bar_chart.h"
#include "getpaid/report_views.h"
#include "ui/common/basic_views.h"
#include "ui/common/desk.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/info_line.h"
#include "ui/common/links.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/segmented.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"
#include "ui/common/wrap_label.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace velmora {

namespace {

// The content's width limit, passed to deskNarrow.
constexpr int kMaxWidth = 1100;

} // namespace

// Only the placeholders _top and _bottom are replaced later; everything else here is built once.
ReportsScreen::ReportsScreen(QWidget *parent) : QWidget(parent)
{
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    QToolButton *refresh = flatIconButton(QStringLiteral("refresh"), QStringLiteral("refresh"));
    refresh->setObjectName(QStringLiteral("refreshReports"));
    connect(refresh, &QToolButton::clicked, this, [this] { _load(); });
    page->addWidget(pageBar(QStringLiteral("reports"), {refresh}));

    auto *content = new QWidget;
    _column = new QVBoxLayout(content);
    _column->setContentsMargins(16, 12, 16, 24);
    _column->setSpacing(12);
    _top = new QWidget(content);
    _column->addWidget(_top);
    // Each option's id is the period sent to the service, and the bar starts on _period
    // ("monthly").
    _periods = new SegmentedBar({{QStringLiteral("monthly"), QStringLiteral("monthly"), QString()},
                                 {QStringLiteral("quarterly"), QStringLiteral("quarterly"), QString()},
                                 {QStringLiteral("yearly"), QStringLiteral("yearly"), QString()}},
                                _period, content);
    connect(_periods, &SegmentedBar::chosen, this, [this](const QString &id) {
        // The period is stored before loading because _load reads _period to build the query.
        _period = id;
        _load();
    });
    _column->addWidget(_periods);
    _bottom = new QWidget(content);
    _column->addWidget(_bottom);
    _column->addStretch(1);
    _scroll = scrollColumn(content);
    _scroll->setObjectName(QStringLiteral("reportsList"));
    new PullRefresh(_scroll, [this] { _load(); });

    // The LoadView wraps the scroll area and gets the same reload callback as the refresh button
    // and the pull.
    _view = new LoadView(_scroll, [this] { _load(); });
    page->addWidget(deskNarrow(_view, kMaxWidth), 1);
    // Rendered before the first load: with _loading true and no reply, the view presents only its
    // loading state.
    _render();
    _load();
}

// A language change rebuilds from the stored reply, so every uiText label follows the new language
// without a new request.
void ReportsScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        _render();
    QWidget::changeEvent(event);
}

QCoro::Task<> ReportsScreen::_load()
{
    AppState *state = AppState::instance();
    // Without an app state nothing is requested, and _loading and the view stay as they were.
    if (!state)
        co_return;
    // The period shown is the one asked for last, whatever answer arrives first.
    const LoadOrder::Ticket ticket = _order.next();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("reports?period=") + urlValue(_period)));
    // An empty result from whileAlive, or an answer to an older request, is dropped. For example,
    // when monthly then quarterly are chosen quickly and the monthly answer arrives last,
    // newest(ticket) is false for it.
    if (!reply || !_order.newest(ticket))
        co_return;
    if (reply->ok()) {
        // Success clears the error, while a failure keeps the last good _reply, so present
        // receives both and the view decides what to show.
        _reply = reply->value();
        _error.reset();
    } else {
        _error = handleApiError(reply->error());
    }
    // _loading is never set back to true, so later reloads leave the current content in place
    // while they run.
    _loading = false;
    _render();
}

void ReportsScreen::_render()
{
    _view->present(_loading, _error, _reply.has_value());
    // _body dereferences _reply, so it runs only once a reply exists.
    if (_reply)
        _body();
}

// Builds the two blocks from scratch on each render; widgets from an earlier render are never
// reused.
void ReportsScreen::_body()
{
    const QJsonObject &reply = *_reply;
    const QJsonObject last30 = reply.value(QLatin1String("last30")).toObject();

    auto *top = new QWidget;
    auto *upper = new QVBoxLayout(top);
    upper->setContentsMargins(0, 0, 0, 0);
    upper->setSpacing(12);
    upper->addWidget(sectionTitle(QStringLiteral("last_30_days")));
    upper->addWidget(_lastDays(last30));

    // Only the success rate tells an absent field from a number: when it is absent or unreadable
    // the card shows "-".
    const std::optional<double> success = reportNumber(last30, "success_rate");
    upper->addWidget(cardPair(statCard(QStringLiteral("success_rate"), success ? _pct(*success) : QStringLiteral("-"),
                               uiText(QStringLiteral("of_finished_payments"))),
                          statCard(QStringLiteral("average_payment"), money(std::round(fieldNumber(last30, "average"))),
                               countLabel(last30.value(QLatin1String("completed"))))));
    const double failed = fieldNumber(last30, "failed");
    QFrame *notThrough = statCard(QStringLiteral("not_through"), textForm(QJsonValue(failed)), money(fieldNumber(last30, "lost")));
    // statCard names its value label "value", so findChild finds it; the count turns red only when
    // at least one payment failed.
    if (failed > 0)
        setTextTone(notThrough->findChild<QLabel *>(QStringLiteral("value")), TextTone::failed);
    upper->addWidget(cardPair(statCard(QStringLiteral("fees"), money(fieldNumber(last30, "fees")),
                               uiText(QStringLiteral("net")) + QStringLiteral(": ") + money(fieldNumber(last30, "net"))),
                          notThrough));
    upper->addWidget(sectionTitle(QStringLiteral("money_received")));
    // replaceWidget puts the new block at the old one's index, above the period bar, and returns
    // the old layout item, which is deleted here; the old widget itself is deleted on the next
    // line.
    delete _column->replaceWidget(_top, top);
    delete _top;
    _top = top;

    auto *bottom = new QWidget;
    auto *lower = new QVBoxLayout(bottom);
    lower->setContentsMargins(0, 0, 0, 0);
    lower->setSpacing(12);
    lower->addWidget(_periodCard());

    // The network and reason sections, with their titles, appear only when the reply lists some.
    const QList<QJsonObject> networks = fieldObjects(reply, "networks");
    if (!networks.isEmpty()) {
        lower->addWidget(sectionTitle(QStringLiteral("by_network")));
        QFrame *box = reportCard();
        for (const QJsonObject &network : networks)
            columnOf(box)->addWidget(networkRow(network));
        lower->addWidget(box);
    }
    const QList<QJsonObject> reasons = fieldObjects(reply, "reasons");
    if (!reasons.isEmpty()) {
        lower->addWidget(sectionTitle(QStringLiteral("why_not_through")));
        QFrame *box = reportCard();
        columnOf(box)->setSpacing(0);
        for (qsizetype i = 0; i < reasons.size(); ++i) {
            // Dividers go between reasons only, never above the first.
            if (i > 0)
                columnOf(box)->addWidget(thinDivider());
            columnOf(box)->addWidget(reasonLine(reasons[i]));
        }
        lower->addWidget(box);
    }

    const QJsonObject allTime = reply.value(QLatin1String("all_time")).toObject();
    lower->addWidget(sectionTitle(QStringLiteral("all_time")));
    QFrame *totals = reportCard();
    // Each key is both the uiText key and, after "all_", the line's object name. Unlike the 30-day
    // rate, the all-time rate always shows as a percentage, never "-".
    const std::pair<const char *, QString> lines[] = {
        {"money_received", money(fieldNumber(allTime, "revenue"))},
        {"all_payments", textForm(QJsonValue(fieldNumber(allTime, "payments")))},
        {"average_payment", money(std::round(fieldNumber(allTime, "average")))},
        {"completed_share", _pct(fieldNumber(allTime, "success_rate"))},
    };
    for (const auto &[key, value] : lines) {
        auto *line = new InfoLine(uiText(QLatin1String(key)), value);
        line->setObjectName(QStringLiteral("all_") + QLatin1String(key));
        columnOf(totals)->addWidget(line);
    }
    lower->addWidget(totals);

    QLabel *note = mutedText(uiText(QStringLiteral("reports_csv_note")));
    lower->addWidget(note);
    auto *website = new QPushButton(uiText(QStringLiteral("open_on_website")));
    website->setObjectName(QStringLiteral("openOnWebsite"));
    setButtonKind(website, ButtonKind::text);
    website->setIcon(icon(QStringLiteral("open_in_new"), 18, Tone::primary));
    // The site path is chosen at click time, so it follows the account kind current then. Without
    // an app state the merchant path is used.
    connect(website, &QPushButton::clicked, this, [this] {
        const AppState *state = AppState::instance();
        const bool personal = state && state->isPersonal();
        openSite(personal ? QStringLiteral("personal/reports") : QStringLiteral("merchant/reports"), this);
    });
    lower->addWidget(website, 0, Qt::AlignLeft);
    delete _column->replaceWidget(_bottom, bottom);
    delete _bottom;
    _bottom = bottom;
}

QWidget *ReportsScreen::_lastDays(const QJsonObject &last30)
{
    QFrame *box = reportCard();
    QVBoxLayout *column = columnOf(box);
    column->addWidget(mutedText(uiText(QStringLiteral("money_received"))));
    auto *received = fitLabel(money(fieldNumber(last30, "received")), bodyFont(30, QFont::Bold));
    received->setObjectName(QStringLiteral("received"));
    column->addWidget(received);

    // When "change" is absent, a note takes the trend line's place.
    if (const std::optional<double> change = reportNumber(last30, "change"))
        column->addWidget(trendLine(*change, QStringLiteral("change"), nullptr, mutedText(uiText(QStringLiteral("vs_30_before")))));
    else {
        QLabel *none = mutedText(uiText(QStringLiteral("no_earlier_30")));
        none->setObjectName(QStringLiteral("noEarlier"));
        column->addWidget(none);
    }

    BarChart *chart = amountChart(
        fieldObjects(*_reply, "days"), "received", "completed",
        [](const QJsonObject &day) { return dayOfMonth(fieldText(day, "date")); },
        [](const QJsonObject &day) { return dayLabel(fieldText(day, "date")); }, 120, 2);
    chart->setObjectName(QStringLiteral("dayChart"));
    column->addWidget(chart);
    column->addWidget(mutedText(uiText(QStringLiteral("last_14_days_pc")), 11.5));
    return box;
}

QWidget *ReportsScreen::_periodCard()
{
    // The headline figures come from the last entry of "periods". The chart is added even when the
    // list is empty.
    QFrame *box = reportCard();
    QVBoxLayout *column = columnOf(box);
    const QList<QJsonObject> periods = fieldObjects(*_reply, "periods");
    if (!periods.isEmpty()) {
        const QJsonObject &last = periods.constLast();
        QLabel *revenue = figureLabel(money(fieldNumber(last, "revenue")), bodyFont(22, QFont::Bold));
        revenue->setObjectName(QStringLiteral("periodRevenue"));
        column->addWidget(revenue);
        QLabel *name = mutedText(_periodLong(fieldText(last, "key")), 13);
        name->setObjectName(QStringLiteral("periodName"));
        name->setWordWrap(false);
        // Growth is read from the reply's top level, not from the period entry, and the period
        // name fills the trend line's `before` slot.
        if (const std::optional<double> growth = reportNumber(*_reply, "growth"))
            column->addWidget(trendLine(*growth, QStringLiteral("growth"), name, nullptr));
        else
            column->addWidget(name);
    }
    BarChart *chart = amountChart(
        periods, "revenue", "count", [](const QJsonObject &period) { return _periodLabel(fieldText(period, "key")); },
        [](const QJsonObject &period) { return _periodLong(fieldText(period, "key")); }, 140, 1);
    chart->setObjectName(QStringLiteral("periodChart"));
    column->addWidget(chart);
    return box;
}

} // namespace velmora
