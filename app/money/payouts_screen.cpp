/*
 * Lists the bulk payout batches from GET "payouts" under three money figures, and links to the
 * website to start a new batch. Each BatchCard sums up one batch and, when the batch has an id,
 * opens a PayoutBatchScreen for it on a tap. A batch with lines also gets a StatusBar and a legend
 * built from its per-state counts. payoutSegments turns those counts into bar rectangles in
 * kStates order, and payoutColor maps a line's status to one of the same four colours. _render,
 * run after each load and on a language change, rewrites the tiles and replaces every card.
 */
#include "money/payouts_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "money/payout_batch_screen.h"
#include "ui/common/floating_button.h"
#include "ui/common/bind_text.h"
#include "ui/common/elided_label.h"
#include "ui/common/fit_label.h"
#include "ui/common/flow_layout.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/links.h"
#include "ui/common/list_page.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/tap_frame.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"
#include "ui/common/wrap_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace velmora {

namespace {

// The four states of a batch's payments, in the order they are shown.
struct PayoutState {
    // The reply field that holds this state's count.
    const char *count;
    QRgb color;
    const char *labelKey;
};

// The bar and the legend both walk this array, so their order matches.
constexpr PayoutState kStates[] = {
    {"paid_count", StatusColors::done, "po_paid"},
    {"sending_count", StatusColors::progress, "po_sending"},
    {"waiting_count", StatusColors::waiting, "po_waiting"},
    {"failed_count", StatusColors::failed, "po_failed"},
};

// Pixels left unpainted between neighbouring segments.
constexpr qreal kSegmentGap = 2;

QLabel *plainLabel(QWidget *parent, qreal size, int weight = QFont::Medium)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(bodyFont(size, weight));
    return label;
}

// A small card with a muted label over a figure that shrinks to fit.
class FigureTile : public QFrame {
public:
    // `name` becomes the "figure" property and the value label's object name; a given colour
    // overrides the figure's text colour.
    FigureTile(const QString &name, std::optional<QColor> color, QWidget *parent) : QFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        setProperty("figure", name);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(12, 10, 12, 10);
        column->setSpacing(4);
        label = new ElidedLabel(QString(), this);
        label->setFont(bodyFont(11.5, QFont::DemiBold));
        setMuted(label);
        column->addWidget(label);
        value = new FitLabel(bodyFont(15, QFont::ExtraBold), this);
        value->setObjectName(name);
        if (color) {
            // A colour of the figure's own, not one of the theme's looks.
            QPalette palette = value->palette();
            palette.setColor(QPalette::WindowText, *color);
            value->setPalette(palette);
        }
        column->addWidget(value);
    }

    ElidedLabel *label = nullptr;
    FitLabel *value = nullptr;
};

// The batch's status bar, painted from its segments.
class StatusBar : public QWidget {
public:
    // Keeps its batch so each paint recomputes the segments for the current width.
    StatusBar(QJsonObject batch, QWidget *parent) : QWidget(parent), _batch(std::move(batch))
    {
        setObjectName(QStringLiteral("statusBar"));
        setFixedHeight(8);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath bar;
        // Clipping to a rounded rect rounds only the bar's outer ends; the segments themselves are
        // plain rectangles.
        bar.addRoundedRect(QRectF(rect()), 4, 4);
        painter.setClipPath(bar);
        // The gaps stay unpainted: the card's own colour shows through.
        for (const PayoutSegment &segment : payoutSegments(_batch, width()))
            painter.fillRect(segment.rect, segment.color);
    }

private:
    QJsonObject _batch;
};

class LegendSquare : public QWidget {
public:
    // A fixed 8×8 rounded swatch in one state's colour, used in the legend.
    LegendSquare(QColor color, QWidget *parent) : QWidget(parent), _color(color) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(_color);
        painter.drawRoundedRect(QRectF(rect()), 2, 2);
    }

private:
    QColor _color;
};

// One batch summary; a tap (or Enter) opens the batch.
class BatchCard : public TapFrame {
public:
    BatchCard(const QJsonObject &batch, QWidget *parent) : TapFrame(parent)
    {
        setObjectName(QStringLiteral("card"));
        // fieldId is read twice: once as the "batch" property, and once for the page to open.
        setProperty("batch", fieldId(batch, "id"));
        // A summary without an id has no page to open.
        const QString id = fieldId(batch, "id");
        const QString title = fieldText(batch, "title");
        if (!id.isEmpty())
            setAction([this, id, title] { pushPage(this, new PayoutBatchScreen(id, title)); });
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(16, 14, 16, 14);
        column->setSpacing(8);
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *start = new QVBoxLayout;
        start->setSpacing(2);
        auto *heading = new WrapLabel(title, this);
        heading->setFont(bodyFont(15, QFont::ExtraBold));
        heading->setObjectName(QStringLiteral("title"));
        start->addWidget(heading);
        auto *code = plainLabel(this, 12);
        code->setObjectName(QStringLiteral("code"));
        setMuted(code);
        // The code and the date that are there, without a dangling dot.
        const QString created = fieldText(batch, "created_at");
        // An empty "created_at" is skipped, not passed to when().
        QStringList codeLine{fieldText(batch, "code"), created.isEmpty() ? QString() : when(uiLang(), created)};
        codeLine.removeAll(QString());
        code->setText(codeLine.join(QStringLiteral(" · ")));
        code->setVisible(!codeLine.isEmpty());
        start->addWidget(code);
        row->addLayout(start, 1);
        auto *end = new QVBoxLayout;
        end->setSpacing(2);
        auto *total = plainLabel(this, 15, QFont::ExtraBold);
        total->setObjectName(QStringLiteral("total"));
        total->setAlignment(Qt::AlignRight);
        total->setText(money(fieldNumber(batch, "total")));
        end->addWidget(total);
        const int lines = fieldCount(batch, "lines");
        auto *people = plainLabel(this, 12);
        people->setObjectName(QStringLiteral("people"));
        people->setAlignment(Qt::AlignRight);
        setMuted(people);
        people->setText(fill(uiText(QStringLiteral("people_n")), {{QStringLiteral("n"), QString::number(lines)}}));
        end->addWidget(people);
        row->addLayout(end);
        column->addLayout(row);

        // A batch with no lines stops here, with no bar or legend.
        if (lines <= 0)
            return;
        column->addWidget(new StatusBar(batch, this));
        auto *legend = new QWidget(this);
        legend->setObjectName(QStringLiteral("legend"));
        auto *flow = new FlowLayout(12, 4, legend);
        flow->setContentsMargins(0, 0, 0, 0);
        for (const PayoutState &state : kStates) {
            const int count = fieldCount(batch, state.count);
            // States with no payments get no legend entry, the same as in the bar.
            if (count <= 0)
                continue;
            auto *entry = new QWidget(legend);
            entry->setObjectName(QStringLiteral("legendEntry"));
            auto *line = new QHBoxLayout(entry);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(5);
            line->addWidget(new LegendSquare(QColor::fromRgb(state.color), entry), 0, Qt::AlignVCenter);
            auto *text = plainLabel(entry, 12);
            setLook(text, QStringLiteral("legendText"));
            // For example, the "po_paid" text followed by " 3".
            text->setText(uiText(QLatin1String(state.labelKey)) + QLatin1Char(' ') + QString::number(count));
            line->addWidget(text);
            flow->addWidget(entry);
        }
        column->addWidget(legend);
    }
};

} // namespace

// "completed" is done, "approved" and "processing" are in progress, "failed" and "rejected" have
// failed. Any other status, including an empty one, counts as waiting.
QColor payoutColor(const QString &status)
{
    if (status == QLatin1String("completed"))
        return QColor::fromRgb(StatusColors::done);
    if (status == QLatin1String("approved") || status == QLatin1String("processing"))
        return QColor::fromRgb(StatusColors::progress);
    if (status == QLatin1String("failed") || status == QLatin1String("rejected"))
        return QColor::fromRgb(StatusColors::failed);
    return QColor::fromRgb(StatusColors::waiting);
}

// Splits the width among the states with a positive count, in proportion to those counts, with
// gaps between them. A batch whose "lines" is zero or less, or where no state has a count, gives
// no segments.
QList<PayoutSegment> payoutSegments(const QJsonObject &batch, qreal width)
{
    QList<PayoutSegment> segments;
    if (fieldCount(batch, "lines") <= 0)
        return segments;
    QList<std::pair<int, QColor>> shown;
    // The sum of the shown counts, not "lines", so the segments always fill the whole width.
    qint64 total = 0;
    for (const PayoutState &state : kStates) {
        const int count = fieldCount(batch, state.count);
        if (count > 0) {
            shown.append({count, QColor::fromRgb(state.color)});
            total += count;
        }
    }
    if (shown.isEmpty())
        return segments;
    // Example: width 100 with paid 3 and failed 1 leaves room 98. Paid gets 73.5 at x = 0, and
    // failed gets 24.5 at x = 75.5, ending at 100. Room never drops below zero.
    const qreal room = std::max<qreal>(0, width - kSegmentGap * qreal(shown.size() - 1));
    qreal x = 0;
    for (const auto &[count, color] : shown) {
        const qreal share = room * qreal(count) / qreal(total);
        segments.append({QRectF(x, 0, share, 8), color});
        x += share + kSegmentGap;
    }
    return segments;
}

PayoutsScreen::PayoutsScreen(QWidget *parent) : QWidget(parent)
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // 96 below, so that the floating button covers nothing.
    column->setContentsMargins(16, 4, 16, 96);
    column->setSpacing(12);
    _tiles = new QWidget(content);
    auto *tileRow = new QHBoxLayout(_tiles);
    tileRow->setContentsMargins(0, 0, 0, 0);
    tileRow->setSpacing(8);
    // The three tiles are filled by position in _render, so this order must match its figures
    // list.
    tileRow->addWidget(new FigureTile(QStringLiteral("available"), std::nullopt, _tiles), 1);
    tileRow->addWidget(new FigureTile(QStringLiteral("paidMonth"), QColor::fromRgb(StatusColors::done), _tiles), 1);
    tileRow->addWidget(new FigureTile(QStringLiteral("onTheWay"), QColor::fromRgb(StatusColors::progress), _tiles), 1);
    column->addWidget(_tiles);
    auto *text = new QLabel(content);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setFont(bodyFont(13));
    setMuted(text);
    bindText(text, QStringLiteral("bulk_payouts_text"));
    column->addWidget(text);
    _cardSlot = new QVBoxLayout;
    _cardSlot->setContentsMargins(0, 0, 0, 0);
    _cardSlot->setSpacing(10);
    column->addLayout(_cardSlot);
    column->addStretch(1);
    _body = setUpListPage(this, pageBar(QStringLiteral("bulk_payouts")), QStringLiteral("payoutsList"), content,
                          [this] { _load(); });

    _newBatch = new FloatingButton(QStringLiteral("open_in_new"), QStringLiteral("new_batch_website"), this);
    _newBatch->setObjectName(QStringLiteral("newBatch"));
    // New batches are made on the website, not in the app.
    connect(_newBatch, &QPushButton::clicked, this, [this] { openSite(QStringLiteral("merchant/payouts"), this); });

    // The first render shows the loading state before the fetch starts.
    _render();
    _load();
}

PayoutsScreen::~PayoutsScreen() = default;

void PayoutsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}


// Fetches the batch list. A reply that take() does not accept for its ticket is dropped without a
// render.
QCoro::Task<> PayoutsScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    const LoadOrder::Ticket ticket = _loaded.begin();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("payouts")));
    if (!reply || !_loaded.take(ticket, *reply))
        co_return;
    _render();
}

void PayoutsScreen::_render()
{
    _loaded.present(_body);
    // The new-batch button shows only once data has loaded.
    _newBatch->setVisible(_loaded.data.has_value());
    if (!_loaded.data)
        return;
    const QJsonObject &reply = *_loaded.data;
    // Pairs of the tile's label text key and the reply field holding its amount, in tile order.
    const std::pair<const char *, const char *> figures[] = {
        {"available", "available"}, {"paid_this_month", "paid_month"}, {"on_the_way", "on_the_way"}};
    // Direct FigureTile children, matched to `figures` by index.
    const QList<FigureTile *> tiles = _tiles->findChildren<FigureTile *>(QString(), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < tiles.size(); ++i) {
        tiles[i]->label->setText(uiText(QLatin1String(figures[i].first)));
        tiles[i]->value->setText(money(fieldNumber(reply, figures[i].second)));
    }

    // Every earlier card, including an empty-state card, is deleted before the new ones are built.
    for (QWidget *card : std::as_const(_cards))
        delete card;
    _cards.clear();
    const QList<QJsonObject> batches = fieldObjects(reply, "batches");
    // Cards are parented to the content widget that holds the slot.
    for (const QJsonObject &batch : batches)
        _cards.append(new BatchCard(batch, _cardSlot->parentWidget()));
    // With no batches, a placeholder card with a groups glyph and the "no_batches" text takes
    // their place. It joins _cards so the next render deletes it too.
    if (batches.isEmpty()) {
        auto *empty = new QFrame(_cardSlot->parentWidget());
        empty->setObjectName(QStringLiteral("card"));
        auto *column = new QVBoxLayout(empty);
        column->setContentsMargins(24, 28, 24, 28);
        column->setSpacing(10);
        column->addWidget(new GlyphView(QStringLiteral("groups"), 36, Tone::muted, empty), 0, Qt::AlignHCenter);
        auto *none = plainLabel(empty, 13.5);
        none->setObjectName(QStringLiteral("noBatches"));
        none->setAlignment(Qt::AlignCenter);
        none->setWordWrap(true);
        setMuted(none);
        bindText(none, QStringLiteral("no_batches"));
        column->addWidget(none);
        _cards.append(empty);
    }
    // Each card goes into the slot through swapWidget, which is given nothing to replace.
    for (QWidget *card : std::as_const(_cards))
        swapWidget(_cardSlot, nullptr, card);
}

} // namespace velmora
