/*
 * Shows the business's payments as tiles with a filter sheet on narrow screens, or as a table with
 * segmented filters and a side detail panel on wide ones, and rebuilds the face whenever
 * Desk::wide flips. _load fetches the first page and _more each next one; both are keyed by
 * _generation, so an answer overtaken by a newer load is dropped, and _received counts the rows
 * the service has sent, which is the next page's offset. Scroll, range and resize changes call
 * _maybeMore, which asks for a page near the list's end. _render maps the loading, error, row and
 * filter state onto whichever face is built, and data changes elsewhere reload while keeping the
 * reader's place.
 */
#include "getpaid/payments_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/screens.h"
#include "core/url_value.h"
#include "getpaid/bar_chart.h"
#include "getpaid/payment_detail.h"
#include "getpaid/payment_filters.h"
#include "getpaid/payments_table.h"
#include "ui/common/form_save.h"
#include "ui/common/floating_button.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/flow_layout.h"
#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/load_view.h"
#include "ui/common/pages.h"
#include "ui/common/pill.h"
#include "ui/common/segmented.h"
#include "ui/common/sheet.h"
#include "ui/common/tab_bar.h"
#include "ui/common/theme.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// Typing restarts a single-shot timer of this length, so only the pause after the last keystroke
// starts a search load.
constexpr int kDebounceMs = 450;
constexpr int kPagingReach = 300; // the next page is asked for this far from the list's end
// Fixed width of the wide face's detail panel beside the table.
constexpr int kPanelWidth = 400;
constexpr int kSearchWidth = 300;


// The filter button's mark of an active filter.
class Dot : public QWidget {
public:
    // Transparent to the mouse so that a click on the dot reaches the filter button under it;
    // _list places it at (26, 6) on the button and _render shows it only while a filter is active.
    explicit Dot(QWidget *parent) : QWidget(parent)
    {
        setFixedSize(8, 8);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgb(BrandColors::gold));
        painter.drawEllipse(rect());
    }
};

// A face's column under the tab bar.
QVBoxLayout *faceColumn(QWidget *face, const QString &name)
{
    // Both faces start with the same tab bar, so rebuilding a face builds a new tab bar too.
    face->setObjectName(name);
    auto *column = new QVBoxLayout(face);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tabBar(QStringLiteral("tab_payments")));
    return column;
}

// A reload's first page laid over the rows shown: the page's rows, then the
// rows loaded below the last one it shares with them. Nothing when it shares
// none while more pages follow it: rows between them would be missing.
std::optional<QList<QJsonObject>> overlaid(const QList<QJsonObject> &shown, const QList<QJsonObject> &page, bool more)
{
    // Index of each shown row by id; where two shown rows share an id, the later index wins.
    QHash<QString, qsizetype> at;
    for (qsizetype i = 0; i < shown.size(); ++i)
        at.insert(fieldId(shown.at(i), "id"), i);
    QSet<QString> inPage;
    qsizetype last = -1;
    for (const QJsonObject &row : page) {
        const QString id = fieldId(row, "id");
        inPage.insert(id);
        // last ends as the furthest-down shown row that the page also holds, so every shown row
        // above it is covered by the page or dropped.
        if (const auto found = at.constFind(id); found != at.constEnd())
            last = qMax(last, found.value());
    }
    // No shared row: with no more pages, or nothing shown, the page alone is the whole list;
    // otherwise the caller falls back to a plain replace.
    if (last < 0)
        return more && !shown.isEmpty() ? std::nullopt : std::optional(page);
    // Example: shown A B C D E, page X A B: last is 1 (B), so the result is X A B C D E; a row
    // after B that the page also holds is skipped, so it shows once.
    QList<QJsonObject> out = page;
    for (qsizetype i = last + 1; i < shown.size(); ++i)
        if (!inPage.contains(fieldId(shown.at(i), "id")))
            out << shown.at(i);
    return out;
}

QLabel *totalsLabel()
{
    auto *label = new QLabel;
    label->setObjectName(QStringLiteral("totals"));
    label->setTextFormat(Qt::PlainText);
    setMuted(label);
    return label;
}

} // namespace

PaymentsScreen::PaymentsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("paymentsScreen"));
    _model = new PaymentsModel(this);
    // Any structural model change marks the rows as not yet laid out; _keepPlaceWhile and
    // _maybeMore clear the flag after forcing a layout.
    const auto rowsChanged = [this] { _rowsChanged = true; };
    connect(_model, &QAbstractItemModel::modelReset, this, rowsChanged);
    connect(_model, &QAbstractItemModel::rowsInserted, this, rowsChanged);
    connect(_model, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
    _debounce = new QTimer(this);
    _debounce->setSingleShot(true);
    _debounce->setInterval(kDebounceMs);
    connect(_debounce, &QTimer::timeout, this, [this] { _load(); });
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    _build();
    // Changes made elsewhere reload with keepPlace, so the reader's scroll position and current
    // row survive the refresh.
    onDataChanged(this, [this] { _load(true); });
    // A refund whose answer was lost, once its check settled it.
    onWritten(this, {QStringLiteral("refunds")}, [this] { _load(true); });
    _load();
}

PaymentsScreen::~PaymentsScreen() = default;

// status and range always go in, q only when the trimmed search is not empty, and offset last;
// e.g. completed, 7, " ab " and 20 give the pairs status, range, q=ab and offset=20, each key and
// value passed through queryValue and joined by "&".
QString PaymentsScreen::_query(qsizetype offset) const
{
    QList<std::pair<QString, QString>> parts{{QStringLiteral("status"), _status}, {QStringLiteral("range"), _period}};
    const QString q = _search.trimmed();
    if (!q.isEmpty())
        parts.append({QStringLiteral("q"), q});
    parts.append({QStringLiteral("offset"), QString::number(offset)});
    QStringList joined;
    for (const auto &[key, value] : parts)
        joined << queryValue(key) + QLatin1Char('=') + queryValue(value);
    return joined.join(QLatin1Char('&'));
}

QCoro::Task<> PaymentsScreen::_load(bool keepPlace)
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // Each load takes a new generation; a reply whose generation is no longer current is dropped
    // here, and _more compares it too.
    const int generation = ++_generation;
    // The full spinner shows only when no rows are listed; a reload over rows keeps them on
    // screen.
    _loading = _model->items().isEmpty();
    _error.reset();
    _render();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("payments?") + _query(0)));
    if (!reply || generation != _generation)
        co_return;
    // Marks that the current generation's first page is in; _maybeMore pages only when this
    // matches, so no next page is asked while a first page is still out.
    _answered = generation;
    const std::optional<QList<QJsonObject>> items =
        reply->ok() ? fieldObjectsStrict(reply->value(), "items") : std::nullopt;
    if (items) {
        const bool more = fieldTrue(reply->value(), "has_more");
        // Only keepPlace reloads try the overlay; a filter, search or refresh load replaces the
        // rows.
        const std::optional<QList<QJsonObject>> over = keepPlace ? overlaid(_model->items(), *items, more) : std::nullopt;
        if (over) {
            // The pages loaded below the first stay, and so does whether more follow them.
            const bool tail = over->size() > items->size();
            _keepPlaceWhile([&] {
                _model->setItems(*over);
                if (!tail)
                    _model->setHasMore(more);
            });
            // The next offset counts every row of the overlaid list, the kept tail included.
            _received = over->size();
        } else {
            _model->setItems(*items);
            _model->setHasMore(more);
            _received = items->size();
            // The first rows of the answer: a place further down belonged to the rows it replaced.
            if (_view)
                _view->scrollToTop();
        }
        const QJsonValue completed = reply->value().value(QStringLiteral("completed"));
        _completed = completed.isObject() ? std::optional(completed.toObject()) : std::nullopt;
        _loading = false;
        _render();
        // Deferred to the event loop so the view has taken in the new rows before the scroll
        // position is checked for another page.
        QTimer::singleShot(0, this, [this] { _maybeMore(); });
        co_return;
    }
    // handleApiError may take this screen away, so self is checked before any member is touched.
    const QPointer<PaymentsScreen> self(this);
    const std::optional<QString> message =
        handleApiError(reply->ok() ? VelmoraApi::unreadable(state->api.lang) : reply->error());
    if (!self)
        co_return;
    _error = message;
    _loading = false;
    _render();
}

QCoro::Task<> PaymentsScreen::_more()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // Set before the request so that scroll events while it is out do not ask for the same page
    // again.
    _loadingMore = true;
    // Not incremented: this page belongs to the current first page, and any _load started
    // meanwhile moves the generation on.
    const int generation = _generation;
    const auto reply = co_await whileAlive(
        this, state->api.get(QStringLiteral("payments?") + _query(_received)));
    if (!reply)
        co_return;
    if (generation != _generation) {
        _loadingMore = false;
        co_return; // a new first page is on its way; the rows it replaces took this page with them
    }
    const std::optional<QList<QJsonObject>> items =
        reply->ok() ? fieldObjectsStrict(reply->value(), "items") : std::nullopt;
    if (!items) {
        _loadingMore = false;
        // The rows stay; scrolling again asks again.
        toastResult(this, reply->ok() ? ApiResult(VelmoraApi::unreadable(state->api.lang)) : *reply);
        co_return;
    }
    // Payments that came in since the first page pushed the shown ones down
    // the service's list: the page starts with some already shown. The
    // offset moves on by the whole page, so that paging goes on past them.
    QSet<QString> shown;
    for (const QJsonObject &row : _model->items())
        shown.insert(fieldId(row, "id"));
    QList<QJsonObject> fresh;
    for (const QJsonObject &row : *items) {
        const QString id = fieldId(row, "id");
        // Rows without an id cannot be matched against the shown ones, so they are always kept.
        if (id.isEmpty() || !shown.contains(id))
            fresh << row;
    }
    // Example: _received 20 and a page of 20 rows, 2 of them already shown: 18 rows are appended
    // and the next offset is 40.
    _received += items->size();
    // Still loading while the rows go in: the view's new range asks for the
    // next page only once the page and whether more follow are both in.
    _model->append(fresh);
    _model->setHasMore(fieldTrue(reply->value(), "has_more"));
    _loadingMore = false;
    _render();
    QTimer::singleShot(0, this, [this] { _maybeMore(); });
}

// Runs a model change, then restores what the reader saw: the current row by id, and the scroll so
// that the row that was at the top stays at the same height.
void PaymentsScreen::_keepPlaceWhile(const std::function<void()> &change)
{
    if (!_view) {
        change();
        return;
    }
    // An invalid index or one past the item list gives an empty id, which rowOf never matches.
    const auto idAt = [this](const QModelIndex &index) {
        const int row = index.row();
        return index.isValid() && row < _model->items().size() ? fieldId(_model->items().at(row), "id") : QString();
    };
    // Linear search by id over the model's items; the first match wins.
    const auto rowOf = [this](const QString &id) {
        const QList<QJsonObject> &items = _model->items();
        for (qsizetype i = 0; !id.isEmpty() && i < items.size(); ++i)
            if (fieldId(items.at(i), "id") == id)
                return _model->index(int(i), 0);
        return QModelIndex();
    };
    // The first row that shows (the view may keep a margin above its first row).
    QModelIndex topIndex;
    // Probes down the viewport's middle in 4-pixel steps until a row is hit.
    for (int y = 0; !topIndex.isValid() && y < _view->viewport()->height(); y += 4)
        topIndex = _view->indexAt(QPoint(_view->viewport()->width() / 2, y));
    const QString top = idAt(topIndex);
    const int topY = topIndex.isValid() ? _view->visualRect(topIndex).top() : 0;
    const QString current = idAt(_view->currentIndex());
    const int value = _view->verticalScrollBar()->value();
    // A list read from its top stays at its top, where a new payment shows.
    const bool atTop = value <= _view->verticalScrollBar()->minimum();

    change();
    // Laying out right after the change makes visualRect report the new positions; the rows are
    // then laid out, so the flag is cleared to spare _maybeMore a second layout.
    _view->doItemsLayout();
    _rowsChanged = false;
    if (const QModelIndex now = rowOf(current); now.isValid())
        _view->selectionModel()->setCurrentIndex(now, QItemSelectionModel::NoUpdate);
    QScrollBar *bar = _view->verticalScrollBar();
    if (atTop) {
        bar->setValue(bar->minimum());
    } else if (const QModelIndex now = rowOf(top); now.isValid()) {
        // Back to the old value, then shifted by how far the top row moved: value 500, top row at
        // 10 before and at 130 after 120 pixels of rows went in above it, so the bar ends at 620.
        // When the top row is gone the bar stays where the change left it.
        bar->setValue(value);
        bar->setValue(bar->value() + _view->visualRect(now).top() - topY);
    }
}

void PaymentsScreen::_maybeMore()
{
    const auto mayPage = [this] {
        // _answered must match the current generation, so no page is asked on the offset of a list
        // a newer load is about to replace.
        return _view && _view->isVisible() && _model->hasMore() && !_loadingMore && _answered == _generation
               && !_model->items().isEmpty();
    };
    if (!mayPage())
        return;
    // Rows the view has not laid out yet are laid out first, so that the
    // scroll range is theirs. The new range calls back here and may have
    // asked for the page already: asked twice, its rows would show twice.
    if (_rowsChanged) {
        _rowsChanged = false;
        _view->doItemsLayout();
        if (!mayPage())
            return;
    }
    const QScrollBar *bar = _view->verticalScrollBar();
    // Within kPagingReach pixels of the end: with a maximum of 2000, a value of 1750 asks for the
    // next page and 1700 does not.
    if (bar->value() > bar->maximum() - kPagingReach)
        _more();
}

void PaymentsScreen::_searchChanged(const QString &text)
{
    // The text is stored at once, so any load builds its query with it, but only the debounce
    // timer starts the search load.
    _search = text;
    _debounce->start();
    _render();
}

QCoro::Task<> PaymentsScreen::_filters()
{
    // Named: GCC destroys a temporary closure in a co_await expression twice.
    SheetBuilder builder = [status = _status, period = _period](SheetHandle handle) -> QWidget * {
        return filterSheet(status, period, handle);
    };
    const auto answer = co_await whileAlive(this, showSheet(std::move(builder), this));
    // Ends when the screen went or the sheet gave no answer; a list that is not exactly two
    // strings is ignored below.
    if (!answer || !*answer)
        co_return;
    const QStringList pair = (*answer)->toStringList();
    if (pair.size() == 2)
        _setFilters(pair.at(0), pair.at(1));
}

void PaymentsScreen::_setFilters(const QString &status, const QString &period)
{
    _status = status;
    _period = period;
    // Emptied, so the spinner shows until the filtered rows come; the totals were those of the rows.
    _model->setHasMore(false);
    _model->setItems({});
    _completed.reset();
    // A plain load, not keepPlace: the rows were just cleared, so there is nothing to overlay.
    _load();
}

void PaymentsScreen::_select(const std::optional<QString> &id)
{
    // Kept on the screen for the side panel and passed to the model too; nullopt removes the panel
    // on this render.
    _selectedId = id;
    _model->setSelectedId(id);
    _render();
}

void PaymentsScreen::_tapped(int row)
{
    if (row < 0 || row >= _model->items().size())
        return;
    const QString id = fieldId(_model->items().at(row), "id");
    // The wide face opens the detail in the side panel; the narrow face opens showPayment's sheet,
    // whose task is not awaited.
    if (_faceWide)
        _select(id);
    else
        showPayment(this, id);
}

void PaymentsScreen::_build()
{
    // Every pointer into the old face is reset before building, because each builder sets only the
    // ones its own face uses, and _render uses narrow-only or wide-only ones by _faceWide.
    _faceWide = Desk::wide;
    if (_face) {
        // Hidden at once so it does not show next to the new face until it is deleted.
        _face->hide();
        _face->deleteLater();
    }
    _searchEdit = nullptr;
    _view = nullptr;
    _loadView = nullptr;
    _content = _empty = _summary = _filterDot = nullptr;
    _totals = nullptr;
    _pills = _row = nullptr;
    _filterButton = nullptr;
    _fab = nullptr;
    _panel.clear();
    _face = _faceWide ? _wide() : _list();
    layout()->addWidget(_face);
    _render();
}

QWidget *PaymentsScreen::_searchField(bool clearButton)
{
    // Starts with the current search, so a rebuilt face keeps what was typed.
    _searchEdit = new QLineEdit(_search);
    _searchEdit->setObjectName(QStringLiteral("search"));
    setLook(_searchEdit, QStringLiteral("field"));
    _searchEdit->addAction(icon(QStringLiteral("search"), 20, Tone::muted), QLineEdit::LeadingPosition);
    // textEdited fires only on the member's edits, so clearing the field in code does not start
    // the debounce.
    connect(_searchEdit, &QLineEdit::textEdited, this, [this](const QString &text) { _searchChanged(text); });
    if (clearButton) {
        QAction *clear = _searchEdit->addAction(icon(QStringLiteral("close"), 18, Tone::muted), QLineEdit::TrailingPosition);
        clear->setObjectName(QStringLiteral("clearSearch"));
        clear->setVisible(!_search.isEmpty());
        // textChanged also follows changes made in code, so the clear button hides after a clear.
        connect(_searchEdit, &QLineEdit::textChanged, clear, [clear](const QString &text) { clear->setVisible(!text.isEmpty()); });
        connect(clear, &QAction::triggered, this, [this] {
            // A pending debounce is stopped so that clearing gives one immediate load rather than
            // a second one later.
            _debounce->stop();
            _search.clear();
            _searchEdit->clear();
            _load();
        });
    }
    _searchEdit->setPlaceholderText(uiText(QStringLiteral("search_payments")));
    return _searchEdit;
}

QWidget *PaymentsScreen::_body(QWidget *view)
{
    // The view and an empty-state page share a stack; _render shows one by whether rows exist, and
    // the LoadView over the stack shows loading or an error.
    auto *stack = new QStackedWidget;
    stack->addWidget(view);
    auto *empty = new QScrollArea;
    empty->setObjectName(QStringLiteral("noPaymentsView"));
    empty->setFrameShape(QFrame::NoFrame);
    empty->setWidgetResizable(true);
    auto *inside = new QWidget;
    auto *column = new QVBoxLayout(inside);
    column->setContentsMargins(24, 48, 24, 24);
    column->setSpacing(12);
    column->addWidget(new GlyphView(QStringLiteral("receipt_long"), 52, Tone::muted, inside), 0, Qt::AlignHCenter);
    auto *text = new QLabel(inside);
    text->setObjectName(QStringLiteral("noPayments"));
    text->setTextFormat(Qt::PlainText);
    text->setAlignment(Qt::AlignCenter);
    setMuted(text);
    bindText(text, QStringLiteral("no_payments_found"));
    column->addWidget(text);
    column->addStretch(1);
    empty->setWidget(inside);
    stack->addWidget(empty);
    _empty = empty;
    _content = stack;
    new PullRefresh(_view, [this] { _load(); });
    new PullRefresh(empty, [this] { _load(); });
    const QScrollBar *bar = _view->verticalScrollBar();
    // Scrolling, a changed range and a resize can each bring the end within reach, so each one
    // checks for a next page.
    connect(bar, &QScrollBar::valueChanged, this, [this] { _maybeMore(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this] { _maybeMore(); });
    connect(_view, &PaymentsView::resized, this, [this] { _maybeMore(); });
    connect(_view, &PaymentsView::tapped, this, [this](int row) { _tapped(row); });
    _loadView = new LoadView(stack, [this] { _load(); });
    return _loadView;
}

QWidget *PaymentsScreen::_list()
{
    auto *face = new QWidget;
    QVBoxLayout *column = faceColumn(face, QStringLiteral("paymentsList"));

    auto *search = new QHBoxLayout;
    search->setContentsMargins(16, 8, 16, 8);
    search->setSpacing(10);
    search->addWidget(_searchField(true), 1);
    _filterButton = new QToolButton;
    _filterButton->setObjectName(QStringLiteral("filters"));
    setLook(_filterButton, QStringLiteral("tonal"));
    _filterButton->setIcon(icon(QStringLiteral("tune"), 22, Tone::text));
    _filterButton->setIconSize(QSize(22, 22));
    _filterButton->setCursor(Qt::PointingHandCursor);
    bindToolTip(_filterButton, QStringLiteral("filters"));
    _filterDot = new Dot(_filterButton);
    _filterDot->move(26, 6);
    connect(_filterButton, &QToolButton::clicked, this, [this] { _filters(); });
    search->addWidget(_filterButton);
    column->addLayout(search);

    _summary = new QWidget;
    auto *summary = new QHBoxLayout(_summary);
    summary->setContentsMargins(16, 0, 16, 8);
    summary->setSpacing(8);
    _pills = new QHBoxLayout;
    _pills->setSpacing(8);
    summary->addLayout(_pills);
    summary->addStretch(1);
    _totals = totalsLabel();
    summary->addWidget(_totals);
    column->addWidget(_summary);

    _view = new PaymentsView(PaymentsView::Face::tiles, _model);
    column->addWidget(_body(_view), 1);

    const AppState *state = AppState::instance();
    // The request button is made only when the payments.request permission holds at build time.
    if (state && state->can(QStringLiteral("payments.request"))) {
        _fab = new FloatingButton(QStringLiteral("add"), QStringLiteral("request_payment"), face);
        _fab->setObjectName(QStringLiteral("requestPayment"));
        // QCoro::connect lets the request task run to its end without being awaited here.
        connect(_fab, &QPushButton::clicked, this, [this] { QCoro::connect(openRequest(this), this, [] {}); });
    }
    return face;
}

QWidget *PaymentsScreen::_wide()
{
    auto *face = new QWidget;
    QVBoxLayout *column = faceColumn(face, QStringLiteral("paymentsWide"));
    _row = new QHBoxLayout;
    _row->setContentsMargins(0, 0, 0, 0);
    _row->setSpacing(0);
    column->addLayout(_row, 1);

    auto *main = new QWidget;
    auto *mainColumn = new QVBoxLayout(main);
    mainColumn->setContentsMargins(24, 8, 24, 20);
    mainColumn->setSpacing(12);
    auto *filterRow = new QWidget;
    auto *filters = new FlowLayout(12, 12, filterRow);
    QWidget *search = _searchField(false);
    search->setFixedWidth(kSearchWidth);
    filters->addWidget(search);
    // One loop makes both bars: the status bar first, then the period bar.
    for (const bool status : {true, false}) {
        auto *segments = new SegmentedBar(status ? filterSegments(statusFilters, "f_") : filterSegments(periodFilters, "r_"),
                                          status ? _status : _period, nullptr, SegmentedBar::Width::fit);
        segments->setObjectName(status ? QStringLiteral("statusSegments") : QStringLiteral("periodSegments"));
        connect(segments, &SegmentedBar::chosen, this, [this, status](const QString &value) {
            // Each bar replaces only its own filter and keeps the other's current value.
            _setFilters(status ? value : _status, status ? _period : value);
        });
        filters->addWidget(segments);
    }
    QToolButton *refresh = flatIconButton(QStringLiteral("refresh"), QStringLiteral("refresh"));
    refresh->setObjectName(QStringLiteral("refresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { _load(); });
    filters->addWidget(refresh);
    mainColumn->addWidget(filterRow);

    _totals = totalsLabel();
    mainColumn->addWidget(_totals);
    mainColumn->addWidget(_table(), 1);
    _row->addWidget(main, 1);
    return face;
}

QWidget *PaymentsScreen::_table()
{
    auto *card = new QFrame;
    card->setObjectName(QStringLiteral("card"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(0);
    _view = new PaymentsView(PaymentsView::Face::table, _model);
    column->addWidget(new PaymentsHeader(_view));
    column->addWidget(_body(_view), 1);
    return card;
}

void PaymentsScreen::_render()
{
    // The face was built for the other width: _build makes the right one and renders it itself.
    if (Desk::wide != _faceWide) {
        _build();
        return;
    }
    const bool hasRows = !_model->items().isEmpty();
    _loadView->present(_loading, _error, hasRows);
    static_cast<QStackedWidget *>(_content)->setCurrentWidget(hasRows ? static_cast<QWidget *>(_view) : _empty);

    const bool filtered = _status != QLatin1String("all") || _period != QLatin1String("all");
    // Totals show only when the service's completed object has only_completed true; the count is
    // added only on the wide face.
    const bool totals = _completed && fieldTrue(*_completed, "only_completed");
    QString line;
    if (totals) {
        line = uiText(QStringLiteral("st_completed")) + QStringLiteral(": ") + money(fieldNumber(*_completed, "amount"));
        if (_faceWide)
            line += QStringLiteral(" · ") + countLabel(QJsonValue(double(fieldCount(*_completed, "count"))));
    }
    _totals->setText(line);
    _totals->setVisible(totals);

    if (_faceWide) {
        for (SegmentedBar *segments : _face->findChildren<SegmentedBar *>())
            segments->setSelected(segments->objectName() == QLatin1String("statusSegments") ? _status : _period);
        // Every panel holds one PaymentPanel, made in the block below, so findChild finds it.
        const QString panelId = _panel ? _panel->findChild<PaymentPanel *>()->id() : QString();
        // A panel for a payment other than the selected one is removed here and replaced below.
        if (_panel && (!_selectedId || *_selectedId != panelId)) {
            _panel->hide();
            _panel->deleteLater(); // its own close button may be what is running now
            _panel.clear();
        }
        if (_selectedId && !_panel) {
            auto *panel = new QWidget;
            panel->setObjectName(QStringLiteral("sidePanel"));
            panel->setFixedWidth(kPanelWidth);
            auto *box = new QHBoxLayout(panel);
            box->setContentsMargins(0, 0, 0, 0);
            box->setSpacing(0);
            auto *line = new QFrame;
            line->setFrameShape(QFrame::VLine);
            line->setFixedWidth(1);
            box->addWidget(line);
            // The panel's close button clears the selection, which removes the panel on the next
            // render.
            box->addWidget(new PaymentPanel(*_selectedId, [this] { _select(std::nullopt); }), 1);
            _row->addWidget(panel);
            _panel = panel;
        }
        return;
    }

    _filterDot->setVisible(filtered);
    // The old pills are taken out and deleted on every render, then made again for the current
    // filters.
    while (QLayoutItem *item = _pills->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (filtered) {
        const QColor blue = QColor::fromRgb(BrandColors::blue);
        _pills->addWidget(new Pill(uiText(QStringLiteral("f_") + _status), blue));
        _pills->addWidget(new Pill(uiText(QStringLiteral("r_") + _period), blue));
    }
    // The summary row shows only while there is a pill or a total to show in it.
    _summary->setVisible(filtered || totals);
}

void PaymentsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // The placeholder is set as plain text rather than bound to its key, so it is set again here;
    // the model retranslates its rows and the render redoes totals and pills.
    if (_searchEdit)
        _searchEdit->setPlaceholderText(uiText(QStringLiteral("search_payments")));
    _model->retranslate();
    _render();
}

} // namespace velmora
