/*
 * Builds the monthly statement screen: a month field, four figure cards, a waiting note, PDF and
 * CSV export buttons and a card of movements drawn row by row. _loadMonths fetches the list of
 * months and chooses the first, then _load fetches that month; both take tickets from the same
 * _order, so only the newest answer is applied. A loaded month fills MovementRows, which ModelRows
 * draws through MovementPainter. _render redraws every widget from the state the loads leave in
 * _months, _chosen, _month, _loading and _error. _share makes the file on a worker from copies of
 * the reply, and the two Busy flags keep both buttons off until that ends.
 */
#include "money/statements_screen.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/url_value.h"
#include "money/month_field.h"
#include "money/statement_pdf.h"
#include "money/verified_statements.h"
#include "ui/common/basic_views.h"
#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/fit_label.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/load_view.h"
#include "ui/common/model_rows.h"
#include "ui/common/off_thread.h"
#include "ui/common/page_scroll.h"
#include "ui/common/pages.h"
#include "ui/common/section_title.h"
#include "ui/common/share.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/text_lines.h"
#include "ui/common/tint_circle.h"
#include "ui/common/toast.h"
#include "ui/common/ui_text.h"
#include "ui/common/wait.h"

#include <QAbstractItemDelegate>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

namespace {

// Row geometry shared by sizeHint, paint and _parts: kAcross is the side padding (also the inset
// of the lines between rows), kDown the top and bottom padding, kBadge the badge's diameter and
// kGap the space on each side of the title column.
constexpr int kAcross = 16;
constexpr int kDown = 12;
constexpr int kBadge = 36;
constexpr int kGap = 12;

// These build the fonts that MovementPainter's constructor stores once; its metrics and width
// caches come from the same fonts, so a change here changes measuring and painting together.
QFont titleFont()
{
    return bodyFont(14, QFont::DemiBold);
}
QFont subtitleFont()
{
    return bodyFont(12.5);
}
QFont amountFont()
{
    return bodyFont(14, QFont::Bold);
}
QFont balanceFont()
{
    return bodyFont(12);
}

// At most two lines of `text` in `width`, the second cut with an ellipsis
// when the text goes on.
QStringList twoLines(const QString &text, TextWidths &widths, int width, const QPaintDevice *device)
{
    // simplified() folds newlines and runs of spaces into single spaces, so a description with
    // line breaks is measured and wrapped as one run.
    const QString simple = text.simplified();
    // Most titles fit on one line: only a longer one is laid out.
    if (widths.fits(simple, width))
        return simple.isEmpty() ? QStringList() : QStringList{simple};
    // Past two lines, every line after the first is joined back with spaces and elided into the
    // second line. For example, a description that wraps to three lines keeps line one, and lines
    // two and three become one line cut at the right with an ellipsis.
    QStringList lines = textLines(simple, widths.font(), width, device);
    if (lines.size() > 2)
        lines = {lines.first(),
                 widths.metrics().elidedText(lines.mid(1).join(QLatin1Char(' ')), Qt::ElideRight, width)};
    return lines;
}

// Only a positive amount gets a "+" here; zero and negative amounts are shown as money() gives
// them.
QString amountText(double amount)
{
    return (amount > 0 ? QStringLiteral("+") : QString()) + money(amount);
}

// A figure card: the label, muted, over the amount in the card's colour.
QFrame *figureCard(const QString &labelKey, std::optional<QRgb> color, QLabel **value, QWidget *parent)
{
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    auto *label = new QLabel(card);
    label->setTextFormat(Qt::PlainText);
    label->setFont(bodyFont(12));
    // An ignored horizontal size hint keeps a long label from widening its card, so the grid's two
    // stretched columns stay equal.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setMuted(label);
    bindText(label, labelKey);
    column->addWidget(label);
    auto *figure = new FitLabel(bodyFont(20, QFont::ExtraBold), card);
    figure->setObjectName(labelKey);
    if (color) {
        // A colour of the figure's own, not one of the theme's looks.
        QPalette palette = figure->palette();
        palette.setColor(QPalette::WindowText, QColor::fromRgb(*color));
        figure->setPalette(palette);
    }
    column->addWidget(figure);
    *value = figure;
    return card;
}

QPushButton *exportButton(const QString &name, const QString &text, const QString &iconName, ButtonKind kind,
                          QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    setButtonKind(button, kind);
    // The icon's tone follows the kind: it is drawn on the primary colour in the filled button and
    // in the primary colour in the outlined one.
    button->setIcon(icon(iconName, 18, kind == ButtonKind::filled ? Tone::onPrimary : Tone::primary));
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    // The outlined one as tall as the filled one beside it: the row's height.
    button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    return button;
}

} // namespace

// Members are built in their declaration order: fonts first, then the metrics and width caches
// made from them. Moving a font's declaration below its metrics would build those metrics from an
// unconstructed font.
MovementPainter::MovementPainter(QObject *parent)
    : QAbstractItemDelegate(parent), _titleFont(titleFont()), _subtitleFont(subtitleFont()),
      _amountFont(amountFont()), _balanceFont(balanceFont()), _title(_titleFont), _subtitle(_subtitleFont),
      _amount(_amountFont), _balance(_balanceFont), _titleWidths(_titleFont), _amountWidths(_amountFont),
      _balanceWidths(_balanceFont)
{
}

// Height from line spacings, not from laid-out text. For example, with a title spacing of 19, a
// subtitle spacing of 17 and a balance spacing of 16, a two-line title gives 19*2+3+17 = 58, the
// end column 19+2+16 = 37, and the row is max(36, 58, 37) + 24 = 82. twoLines never gives more
// than two lines, so the estimate matches what paint draws.
QSize MovementPainter::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Parts parts = _parts(option.rect, index, nullptr, false);
    // A title that does not fit one line takes two: no need to lay it out.
    const int titleLines = _titleWidths.fits(index.data().toString().simplified(), parts.startWidth) ? 1 : 2;
    const int start = _title.lineSpacing() * titleLines + 3 + _subtitle.lineSpacing();
    const int end = _amount.lineSpacing() + 2 + _balance.lineSpacing();
    return QSize(option.rect.width(), std::max({kBadge, start, end}) + 2 * kDown);
}

void MovementPainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Parts parts = _parts(option.rect, index, painter->device(), true);
    const ThemeColors colours = currentColors();
    // A zero amount counts as money out: red, with the north_east arrow.
    const bool in = index.data(MovementRows::AmountRole).toDouble() > 0;
    const QColor tone = QColor::fromRgb(in ? StatusColors::done : StatusColors::failed);
    const QRect inner = option.rect.adjusted(kAcross, kDown, -kAcross, -kDown);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The badge sits at the left of the inner rect and is centred on its middle.
    TintCircle::paint(painter, QRectF(inner.left(), inner.center().y() - kBadge / 2.0, kBadge, kBadge),
                      in ? QStringLiteral("south_west") : QStringLiteral("north_east"), tone, 20);

    // At least one title line is counted, as sizeHint counts one for an empty title, so the start
    // block is centred in the same height that was reserved.
    const int startHeight =
        _title.lineSpacing() * int(qMax<qsizetype>(1, parts.title.size())) + 3 + _subtitle.lineSpacing();
    int y = inner.top() + (inner.height() - startHeight) / 2;
    painter->setPen(colours.text);
    painter->setFont(_titleFont);
    for (const QString &line : parts.title) {
        painter->drawText(QRect(parts.start, y, parts.startWidth, _title.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += _title.lineSpacing();
    }
    if (parts.title.isEmpty())
        y += _title.lineSpacing();
    painter->setFont(_subtitleFont);
    painter->setPen(colours.muted);
    // The 3 px offset is the same gap between title and subtitle that sizeHint adds.
    painter->drawText(QRect(parts.start, y + 3, parts.startWidth, _subtitle.lineSpacing()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      _subtitle.elidedText(parts.subtitle, Qt::ElideRight, parts.startWidth));

    // The end block is centred on its own, with the same 2 px gap between amount and balance that
    // sizeHint uses.
    const int endHeight = _amount.lineSpacing() + 2 + _balance.lineSpacing();
    const int endTop = inner.top() + (inner.height() - endHeight) / 2;
    // QRect::right() is left + width - 1, so the +1 makes the column end exactly at the inner
    // rect's right edge.
    const int endLeft = inner.right() - parts.endWidth + 1;
    painter->setFont(_amountFont);
    painter->setPen(tone);
    // ElideLeft keeps the end of the text and drops its start; that only happens when endWidth was
    // capped at half the row.
    painter->drawText(QRect(endLeft, endTop, parts.endWidth, _amount.lineSpacing()),
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      _amount.elidedText(parts.amount, Qt::ElideLeft, parts.endWidth));
    painter->setFont(_balanceFont);
    painter->setPen(colours.muted);
    painter->drawText(QRect(endLeft, endTop + _amount.lineSpacing() + 2, parts.endWidth, _balance.lineSpacing()),
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      _balance.elidedText(parts.balance, Qt::ElideLeft, parts.endWidth));
    // Restoring undoes the font, pen and antialiasing set here before the view paints its next
    // item.
    painter->restore();
}

MovementPainter::Parts MovementPainter::_parts(const QRect &rect, const QModelIndex &index, const QPaintDevice *device,
                                               bool painting) const
{
    Parts parts;
    // The amount and balance texts are needed in both modes, because endWidth and therefore
    // startWidth depend on them.
    parts.amount = amountText(index.data(MovementRows::AmountRole).toDouble());
    parts.balance = money(index.data(MovementRows::BalanceRole).toDouble());
    if (painting)
        parts.subtitle = index.data(MovementRows::TypeRole).toString() + QStringLiteral(" · ") +
                         when(uiLang(), index.data(MovementRows::AtRole).toString());
    const int inner = rect.width() - 2 * kAcross;
    // The end column's width from the characters' advances, the same when
    // measuring and painting, so that the title's lines agree.
    parts.endWidth = qMin(inner / 2, qMax(_amountWidths.atMost(parts.amount), _balanceWidths.atMost(parts.balance)));
    parts.start = rect.left() + kAcross + kBadge + kGap;
    // Clamped at zero, so a very narrow row never yields a negative width.
    parts.startWidth = qMax(0, inner - kBadge - kGap - parts.endWidth - kGap);
    if (painting)
        parts.title = twoLines(index.data().toString(), _titleWidths, parts.startWidth, device);
    return parts;
}

MovementRows::MovementRows(QObject *parent) : QAbstractListModel(parent) {}

void MovementRows::setMonth(const QJsonObject &month)
{
    // The reset brackets the clearing, so views drop every index into the old rows before they are
    // replaced.
    beginResetModel();
    _rows.clear();
    const QList<QJsonObject> rows = fieldObjects(month, "rows");
    _rows.reserve(rows.size());
    // The reply's rows are walked from the end, so its last row becomes row 0.
    for (auto row = rows.crbegin(); row != rows.crend(); ++row)
        _rows.append({fieldText(*row, "description"), fieldText(*row, "type_label"), fieldText(*row, "at"),
                      fieldNumber(*row, "amount"), fieldNumber(*row, "balance")});
    endResetModel();
}

int MovementRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(_rows.size());
}

QVariant MovementRows::data(const QModelIndex &index, int role) const
{
    // isValid() rules out negative rows; the size check turns down an index kept from before a
    // reset.
    if (!index.isValid() || index.row() >= _rows.size())
        return {};
    const Row &row = _rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole: return row.description;
    case TypeRole: return row.type;
    case AtRole: return row.at;
    case AmountRole: return row.amount;
    case BalanceRole: return row.balance;
    default: return {};
    }
}

StatementsScreen::StatementsScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("statementsScreen"));
    _rows = new MovementRows(this);
    _exporting = new Busy(this);
    _exportingCsv = new Busy(this);

    QToolButton *verified = flatIconButton(QStringLiteral("verified_user"), QStringLiteral("verified_title"), this);
    verified->setObjectName(QStringLiteral("verified"));
    verified->setIcon(icon(QStringLiteral("verified_user"), 24, Tone::text, true));
    connect(verified, &QToolButton::clicked, this, [this] { pushPage(this, new VerifiedStatementsScreen); });

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 8, 16, 24);
    column->setSpacing(12);
    _monthField = new MonthField(QStringLiteral("month"), content);
    // The key is stored before loading; _load may later set it back to the shown month if this
    // load fails.
    connect(_monthField, &MonthField::chosen, this, [this](const QString &key) {
        _chosen = key;
        _load();
    });
    column->addWidget(_monthField);

    auto *grid = new QGridLayout;
    grid->setSpacing(10);
    // The order here must match values[] in _render, which reads the reply fields opening,
    // closing, money_in and money_out into _figures by index; these label keys differ from those
    // field names.
    const std::pair<const char *, std::optional<QRgb>> figures[] = {
        {"opening_balance", std::nullopt},
        {"closing_balance", StatusColors::progress},
        {"money_in", StatusColors::done},
        {"money_out", StatusColors::failed}};
    for (int i = 0; i < 4; ++i) {
        QLabel *value = nullptr;
        // i / 2 and i % 2 lay the four cards out two by two: opening and closing on the first row,
        // money in and out on the second.
        grid->addWidget(figureCard(QLatin1String(figures[i].first), figures[i].second, &value, content), i / 2, i % 2);
        _figures << value;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    _waiting = new QLabel(content);
    _waiting->setObjectName(QStringLiteral("waiting"));
    _waiting->setTextFormat(Qt::PlainText);
    _waiting->setWordWrap(true);
    _waiting->setFont(bodyFont(12));
    setMuted(_waiting);
    column->addWidget(_waiting);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // Fixed texts, the same in both languages.
    _pdf = exportButton(QStringLiteral("pdf"), QStringLiteral("PDF"), QStringLiteral("picture_as_pdf"),
                        ButtonKind::filled, content);
    _csvButton = exportButton(QStringLiteral("csv"), QStringLiteral("CSV (Excel)"), QStringLiteral("table_chart"),
                              ButtonKind::outlined, content);
    buttons->addWidget(_pdf, 1);
    buttons->addWidget(_csvButton, 1);
    // Both buttons are off while either file is made; the one being made spins.
    spinWhileBusy(_pdf, _exporting, QColor(Qt::white));
    spinWhileBusy(_csvButton, _exportingCsv);
    _exporting->add(_csvButton);
    _exportingCsv->add(_pdf);
    // Off too while a month loads, whose figures are not shown yet: a file
    // then would be of the month before.
    for (Busy *exporting : {_exporting, _exportingCsv})
        connect(exporting, &Busy::changed, this, [this] { _renderExports(); });
    connect(_pdf, &QPushButton::clicked, this, [this] { _share(true); });
    connect(_csvButton, &QPushButton::clicked, this, [this] { _share(false); });
    column->addLayout(buttons);

    auto *heading = new SectionTitle(QString(), nullptr, content);
    bindText(heading->titleLabel(), QStringLiteral("movements"));
    column->addWidget(heading);
    _progress = new QProgressBar(content);
    _progress->setObjectName(QStringLiteral("loading"));
    // A range of 0 to 0 makes QProgressBar show an indeterminate busy animation.
    _progress->setRange(0, 0);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(3);
    setLook(_progress, QStringLiteral("thin"));
    column->addWidget(_progress);

    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("card"));
    auto *cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(0, 4, 0, 4);
    // The painter is parented to the screen, not to the list.
    _movements = new ModelRows(_rows, new MovementPainter(this), {}, card);
    _movements->setObjectName(QStringLiteral("movements"));
    _movements->setLines(ModelRows::Lines::between, kAcross);
    cardColumn->addWidget(_movements);
    // _share keeps the focus off the movements while an export runs.
    const Qt::FocusPolicy rowsFocus = _movements->focusPolicy();
    // Either flag turning off puts back the policy read before any export, whichever of the two
    // exports ran.
    for (Busy *exporting : {_exporting, _exportingCsv})
        connect(exporting, &Busy::changed, _movements, [this, rowsFocus](bool busy) {
            if (!busy)
                _movements->setFocusPolicy(rowsFocus);
        });
    // The empty month's text with the card's padding around it (a label's
    // own margins give way to the style sheet's).
    auto *emptyMonth = new QWidget(card);
    auto *emptyColumn = new QVBoxLayout(emptyMonth);
    emptyColumn->setContentsMargins(20, 20, 20, 20);
    _noMovements = centredText(QStringLiteral("no_movements"), bodyFont(13.5), true, emptyMonth);
    _noMovements->setObjectName(QStringLiteral("noMovements"));
    emptyColumn->addWidget(_noMovements);
    // _render shows or hides this wrapper through _noMovements->parentWidget(), so the label must
    // stay its direct child.
    cardColumn->addWidget(emptyMonth);
    column->addWidget(card);
    column->addStretch(1);

    auto *scroll = newPageScroll(QStringLiteral("statementList"));
    scroll->setWidget(content);
    // Pulling reloads only the chosen month; the list of months is not fetched again.
    new PullRefresh(scroll, [this] { _load(); });
    _list = scroll;

    // The scroll area and _empty share this holder; _render shows exactly one of them.
    auto *holder = new QWidget;
    auto *holderColumn = new QVBoxLayout(holder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->addWidget(scroll, 1);
    _empty = centredText(QStringLiteral("no_movements"), bodyFont(14), true, holder);
    _empty->setObjectName(QStringLiteral("empty"));
    holderColumn->addWidget(_empty, 1);

    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(pageBar(QStringLiteral("statements"), {verified}));
    // The load view's retry fetches the list of months again, not just the month.
    _body = new LoadView(holder, [this] { _loadMonths(); });
    page->addWidget(deskNarrow(_body), 1);

    // _loading starts true, so the first render shows the loading state before any reply arrives.
    _render();
    _loadMonths();
}

StatementsScreen::~StatementsScreen() = default;

void StatementsScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

QCoro::Task<> StatementsScreen::_loadMonths()
{
    AppState *state = AppState::instance();
    if (!state)
        co_return;
    // This ticket comes from the same _order as _load's, so a month chosen while the list is still
    // loading makes this answer stale, and it is dropped.
    const LoadOrder::Ticket ticket = _order.next();
    const auto reply = co_await whileAlive(this, state->api.get(QStringLiteral("statements")));
    if (!reply || !_order.newest(ticket))
        co_return;
    // On failure _load never runs, so loading is ended here.
    if (!reply->ok()) {
        _error = handleApiError(reply->error()).value_or(QString());
        _loading = false;
        _render();
        co_return;
    }
    _months = statementMonths(reply->value());
    // An empty list leaves no month chosen; _load then only ends the loading, and _render shows
    // the empty text.
    _chosen = _months.isEmpty() ? std::nullopt : std::optional<QString>(monthKey(_months.first()));
    co_await _load();
}

QCoro::Task<> StatementsScreen::_load()
{
    AppState *state = AppState::instance();
    if (!state || !_chosen) {
        _loading = false;
        _render();
        co_return;
    }
    // Rendering before the request turns the buttons off and shows the progress bar while the
    // month loads.
    _loading = true;
    _error.reset();
    _render();
    const LoadOrder::Ticket ticket = _order.next();
    // Copied before the await: _chosen can change while the request is in flight, and _shown must
    // record the key this answer belongs to.
    const QString asked = *_chosen;
    const auto reply = co_await whileAlive(
        this, state->api.getWithBody(QStringLiteral("statements/month?month=") + urlValue(asked)));
    if (!reply || !_order.newest(ticket))
        co_return;
    if (reply->ok()) {
        // The numbers as written are read from the body when a CSV is made.
        _month = StatementMonth{reply->value().reply, {}};
        _monthBody = reply->value().body;
        _shown = asked;
        _rows->setMonth(_month->reply);
    } else {
        _error = handleApiError(reply->error()).value_or(QString());
    }
    // The field names the month whose figures are shown: after a failure,
    // the one shown before, so that an export saves the month it names.
    if (_shown)
        _chosen = _shown;
    _loading = false;
    _render();
}

QString StatementsScreen::_fileName() const
{
    // Without a loaded month the name is only the prefix; the month comes from the reply's "month"
    // field, not from _chosen.
    return QStringLiteral("Velmora-statement-") + (_month ? textForm(_month->reply.value(QLatin1String("month"))) : QString());
}

QCoro::Task<> StatementsScreen::_share(bool pdf)
{
    // Clicks while a month loads or either file is being made are ignored.
    if (!_month || _loading || _exporting->isBusy() || _exportingCsv->isBusy())
        co_return;
    // A focused export button that turns off hands the focus on; landing on
    // the movements, it would scroll the page to the middle of their rows.
    _movements->setFocusPolicy(Qt::NoFocus);
    // The hold lasts until the task returns, across every await below, so both buttons stay off
    // through making and sharing the file.
    Busy::Hold hold = (pdf ? _exporting : _exportingCsv)->take();
    if (!hold)
        co_return;
    const QString name = _fileName() + (pdf ? QStringLiteral(".pdf") : QStringLiteral(".csv"));
    // The file is made on a worker from a copy of the month; the window
    // stays responsive meanwhile.
    std::function<std::optional<QByteArray>()> make;
    if (pdf) {
        // The fonts are loaded here on the UI thread, and bodyFamily() is read here too, because
        // the worker's statementPdf overload needs both done beforehand.
        if (!loadFonts()) {
            toast(this, uiText(QStringLiteral("share_failed")), true);
            co_return;
        }
        // Everything is captured by value, so the worker never reads members that a later _load
        // could replace.
        make = [month = _month->reply, lang = uiLang(), family = bodyFamily()] {
            return statementPdf(month, lang, family);
        };
    } else {
        // The numbers as written are parsed from the raw body on the worker; an empty result from
        // statementCsv means failure.
        make = [reply = _month->reply, body = _monthBody, lang = uiLang()]() -> std::optional<QByteArray> {
            const std::optional<QString> text = statementCsv(StatementMonth{reply, numbersAsWritten(body)}, lang);
            return text ? std::optional<QByteArray>(text->toUtf8()) : std::nullopt;
        };
    }
    // An empty outer value ends the task without a toast; an empty inner value means the file
    // could not be made.
    const std::optional<std::optional<QByteArray>> bytes = co_await offThread(this, std::move(make));
    if (!bytes)
        co_return;
    if (!*bytes) {
        toast(this, uiText(QStringLiteral("share_failed")), true);
        co_return;
    }
    const auto saved = co_await whileAlive(this, shareFile(this, std::move(**bytes), name));
    // Only a reply that says the share failed shows the toast; an empty result ends quietly.
    if (saved && !saved->ok)
        toast(this, uiText(QStringLiteral("share_failed")), true);
}

void StatementsScreen::_renderExports()
{
    const bool exporting = _exporting->isBusy() || _exportingCsv->isBusy();
    if (exporting)
        return; // the Busy that runs has them off
    // Ready needs a shown month and no load in progress.
    const bool ready = _month && !_loading;
    for (QPushButton *button : {_pdf, _csvButton}) {
        // A focused button that turns off would hand the focus down to the movements.
        if (!ready && button->hasFocus())
            button->clearFocus();
        button->setEnabled(ready);
    }
}

void StatementsScreen::_render()
{
    _body->present(_loading, _error, _month.has_value());
    // The list shows only with a loaded month and a non-empty list of months; otherwise the empty
    // text takes its place.
    const bool shown = _month && !_months.isEmpty();
    _list->setVisible(shown);
    _empty->setVisible(!shown);
    _monthField->present(_months, _chosen);
    _progress->setVisible(_loading);
    _renderExports();
    if (!_month)
        return;
    const QJsonObject &month = _month->reply;
    const char *values[] = {"opening", "closing", "money_in", "money_out"};
    // Indexes follow the order of the cards built in the constructor.
    for (int i = 0; i < 4; ++i)
        _figures[i]->setText(money(fieldNumber(month, values[i])));
    const double waiting = fieldNumber(month, "waiting");
    // The note is hidden for zero or a negative amount; its text is set anyway so it is current
    // when it shows.
    _waiting->setVisible(waiting > 0);
    _waiting->setText(fill(uiText(QStringLiteral("statement_waiting")), {{QStringLiteral("amount"), money(waiting)}}));
    const bool any = _rows->rowCount() > 0;
    // The rows' subtitles are in the language of the moment they are painted.
    _movements->update();
    _movements->setVisible(any);
    // The wrapper is toggled rather than the label, so its padding hides along with the text.
    _noMovements->parentWidget()->setVisible(!any);
}

} // namespace velmora
