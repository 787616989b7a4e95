/*
 * The list model and views behind the payments screen's narrow tiles and wide table. PaymentsModel
 * keeps the payment JSON objects in a flat list and, while more pages exist, one extra spinner row
 * after them. It answers cell text, row kind, the payment, selection and colour through roles, and
 * caches the widths the amount and status columns need. PaymentsView draws rows with the tile or
 * table delegate, puts a spinner widget on the spinner row and emits tapped for payment rows.
 * PaymentsHeader lays its titles out with the same columnSlots and model needs as the table rows,
 * so headings stay over their cells.
 */
#include "getpaid/payments_table.h"

#include "core/formats.h"
#include "core/json_fields.h"
#include "getpaid/payment_detail.h"
#include "ui/common/cut_text.h"
#include "ui/common/desk_table.h"
#include "ui/common/focus_mark.h"
#include "ui/common/fonts.h"
#include "ui/common/payment_look.h"
#include "ui/common/payment_row.h"
#include "ui/common/pill.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/ui_text.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <numeric>

namespace velmora {

namespace {

// One weight per model column, in column order (date, customer, phone, network, from, reference,
// amount, status, as headerKeys lists them); columnWidths shares the room out by these.
constexpr int kFlex[PaymentsModel::columns] = {14, 18, 13, 11, 16, 14, 13, 12};
constexpr int kCardInset = 16;  // the tiles' card keeps this from the view's sides
constexpr int kTileAcross = 14; // inside the card
constexpr int kCircle = 40;
constexpr int kTableAcross = 18;
constexpr int kTableDown = 13;
constexpr int kCellGap = 12;
// Height of the trailing row that holds the loading spinner in the tiles face; the table face
// gives it an ordinary row height instead.
constexpr int kSpinnerRow = 56;

// The one-pixel line drawn above every table row, with its own colour in the dark theme.
QColor rowLine()
{
    return QColor::fromRgb(isDarkTheme() ? 0xFF1C3348 : 0xFFE1EAF2);
}

// The theme's primary colour at 7% opacity, laid under a hovered tile or table row.
QColor hoverTint()
{
    QColor hover = currentColors().primary;
    hover.setAlphaF(0.07f);
    return hover;
}

// Used both to paint the header titles and, in needs(), to measure them, so the minimum widths
// match what is drawn.
QFont headerFont()
{
    QFont font = bodyFont(12, QFont::Bold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.3);
    return font;
}

// One slot per column across `inner`, each its column's share of the width;
// the amount and the status at least as wide as `needs` says.
QList<QRectF> columnSlots(const QRectF &inner, const QList<int> &needs)
{
    // Width left after the seven gaps between the eight columns, never negative; for example 1000
    // pixels gives 1000 - 7 * 12 = 916 to share out.
    const int room = qMax(0, qFloor(inner.width()) - kCellGap * (PaymentsModel::columns - 1));
    const QList<int> widths = columnWidths(QList<int>(std::begin(kFlex), std::end(kFlex)), needs, room);
    QList<QRectF> out;
    qreal x = inner.left();
    for (const int width : widths) {
        out.append(QRectF(x, inner.top(), width, inner.height()));
        x += width + kCellGap;
    }
    return out;
}

// Every cell and title goes through here: the text is cut by cutText to the box's width first,
// then drawn on one line, so long values never spill into the next column.
void elided(QPainter *painter, const QRectF &box, const QFont &font, const QColor &colour, int flags, const QString &text,
            TextKind kind = TextKind::text)
{
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(box, flags | Qt::TextSingleLine, cutText(QFontMetricsF(font), text, box.width(), kind));
}

// The narrow list's tiles: as the shared payment row shows a payment.
class TileDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Tiles vary in height: 56 for the spinner row, 80 for a payment with a "from" line and 66
    // without one; the width is left to the view.
    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        switch (index.data(PaymentsModel::kindRole).toInt()) {
        case PaymentsModel::spinner: return QSize(0, kSpinnerRow);
        default: break;
        }
        const QJsonObject payment = index.data(PaymentsModel::paymentRole).toJsonObject();
        return QSize(0, paymentFrom(payment).isEmpty() ? 66 : 80);
    }

    // The spinner row paints nothing here; its index widget shows the spinner.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.data(PaymentsModel::kindRole).toInt() != PaymentsModel::payment)
            return;
        const QJsonObject payment = index.data(PaymentsModel::paymentRole).toJsonObject();
        const QRectF card = QRectF(option.rect).adjusted(kCardInset, 0, -kCardInset, 0);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(card.adjusted(1, index.row() == 0 ? 8 : 0, -1, 0), hoverTint());
        // A separator at the top of every tile except the first, inset 14 pixels at both ends so
        // it stops short of the card's rounded edges.
        if (index.row() > 0)
            painter->fillRect(QRectF(card.left() + kTileAcross, card.top(), card.width() - 2 * kTileAcross, 1),
                              currentColors().cardBorder);

        const QString status = fieldText(payment, "status");
        const PaymentLook look = paymentLook(status);
        const QRectF inner = card.adjusted(kTileAcross, 2, -kTileAcross, -2);
        // A 40-pixel tinted circle with the status icon, centred vertically at the tile's left.
        TintCircle::paint(painter, QRectF(inner.left(), inner.center().y() - kCircle / 2.0, kCircle, kCircle), look.icon,
                          look.color, 22);

        const QString currency = fieldText(payment, "currency");
        // Payments without a currency are shown as TZS; the amount is measured first, 2 pixels
        // wider than its text, so the right-aligned amount keeps its full width and the text
        // column takes what is left.
        const QString amount = money(paymentAmount(payment), currency.isEmpty() ? QStringLiteral("TZS") : currency);
        const QFont amountFont = bodyFont(14, QFont::Bold);
        const qreal amountWidth = QFontMetricsF(amountFont).horizontalAdvance(amount) + 2;
        elided(painter, QRectF(inner.right() - amountWidth, inner.top(), amountWidth, inner.height()), amountFont,
               status == QLatin1String("completed") ? QColor::fromRgb(StatusColors::done) : currentColors().text,
               Qt::AlignRight | Qt::AlignVCenter, amount, TextKind::money);

        // The text column starts 16 pixels past the circle and ends 16 pixels before the amount,
        // clamped at zero when the tile is too narrow.
        const qreal left = inner.left() + kCircle + 16;
        const qreal width = qMax<qreal>(0, inner.right() - amountWidth - 16 - left);
        const QString from = paymentFrom(payment);
        const QFont titleFont = bodyFont(14, QFont::DemiBold);
        const QFont subtitleFont = bodyFont(12.5);
        const QFont fromFont = bodyFont(12, QFont::DemiBold);
        const qreal titleHeight = QFontMetricsF(titleFont).height();
        const qreal subtitleHeight = QFontMetricsF(subtitleFont).height();
        const qreal fromHeight = from.isEmpty() ? 0 : QFontMetricsF(fromFont).height() + 2;
        // Title, subtitle and the optional "from" line are centred as one block: with heights 20,
        // 18 and 17 the block is 20 + 2 + 18 + (17 + 2) = 59, starting 29.5 above the tile's
        // centre.
        qreal y = inner.center().y() - (titleHeight + 2 + subtitleHeight + fromHeight) / 2;
        elided(painter, QRectF(left, y, width, titleHeight), titleFont, currentColors().text, Qt::AlignLeft | Qt::AlignVCenter,
               PaymentRow::titleOf(payment));
        y += titleHeight + 2;
        const QString created = fieldText(payment, "created_at");
        // Relative time of created_at (none when the field is empty), then the translated status
        // label.
        const QString subtitle = when(uiLang(), created.isEmpty() ? std::nullopt : std::optional(created))
                                 + QStringLiteral(" · ") + uiText(look.labelKey);
        elided(painter, QRectF(left, y, width, subtitleHeight), subtitleFont, currentColors().muted,
               Qt::AlignLeft | Qt::AlignVCenter, subtitle);
        if (!from.isEmpty())
            elided(painter, QRectF(left, y + subtitleHeight + 2, width, fromHeight - 2), fromFont, currentColors().muted,
                   Qt::AlignLeft | Qt::AlignVCenter, from);
        painter->restore();
        // Drawn after restore, outside the antialiased state; the first tile's mark starts one
        // pixel lower than the others.
        if (option.state & QStyle::State_HasFocus)
            paintFocusMark(painter, card.adjusted(3, index.row() == 0 ? 3 : 2, -3, -2), 14);
    }
};

// The wide table's rows: a thin line above each, the selected one tinted blue.
class TableDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Font height rounded up plus 13 above and below; every table row, the spinner row too, gets
    // this one height, which setUniformItemSizes relies on.
    static int rowHeight() { return qCeil(QFontMetricsF(bodyFont(13.5)).height()) + 2 * kTableDown; }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const override { return QSize(0, rowHeight()); }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (index.data(PaymentsModel::kindRole).toInt() != PaymentsModel::payment)
            return;
        const QRectF row(option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // Selection comes from the model's selectedRole, not the view's selection, which is
        // switched off; a selected row shows its blue tint even under the pointer.
        if (index.data(PaymentsModel::selectedRole).toBool()) {
            QColor selected = QColor::fromRgb(BrandColors::blue);
            selected.setAlphaF(0.10f);
            painter->fillRect(row, selected);
        } else if (option.state & QStyle::State_MouseOver) {
            painter->fillRect(row, hoverTint());
        }
        painter->fillRect(QRectF(row.left(), row.top(), row.width(), 1), rowLine());

        // The cells are laid out again for each row from the model's cached needs, with the same
        // columnSlots call the header uses, so rows and titles align.
        const QList<QRectF> cells = columnSlots(row.adjusted(kTableAcross, kTableDown, -kTableAcross, -kTableDown),
                                                static_cast<const PaymentsModel *>(index.model())->needs());
        const QColor text = currentColors().text;
        const QColor muted = currentColors().muted;
        const auto cell = [&](int column) { return index.siblingAtColumn(column).data().toString(); };
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        elided(painter, cells[PaymentsModel::date], bodyFont(13.5), muted, left, cell(PaymentsModel::date));
        elided(painter, cells[PaymentsModel::customer], bodyFont(13.5, QFont::DemiBold), text, left,
               cell(PaymentsModel::customer));
        elided(painter, cells[PaymentsModel::phone], bodyFont(13.5), text, left, cell(PaymentsModel::phone));
        elided(painter, cells[PaymentsModel::network], bodyFont(13.5), muted, left, cell(PaymentsModel::network));
        elided(painter, cells[PaymentsModel::from], bodyFont(13.5), text, left, cell(PaymentsModel::from));
        elided(painter, cells[PaymentsModel::reference], bodyFont(13.5), muted, left, cell(PaymentsModel::reference));
        // Valid only for completed payments, which draw their amount in the done colour; all
        // others use the text colour.
        const QVariant green = index.siblingAtColumn(PaymentsModel::amount).data(PaymentsModel::colorRole);
        elided(painter, cells[PaymentsModel::amount], bodyFont(13.5, QFont::Bold), green.isValid() ? green.value<QColor>() : text,
               Qt::AlignRight | Qt::AlignVCenter, cell(PaymentsModel::amount), TextKind::money);

        const QString label = cell(PaymentsModel::status);
        // The slot moves 4 pixels right, matching the 4 pixels needs() adds to every status pill,
        // and the pill is shrunk to fit the slot, then centred vertically.
        const QRectF slot = cells[PaymentsModel::status].adjusted(4, 0, 0, 0);
        const QSizeF size = QSizeF(Pill::sizeFor(label)).boundedTo(QSizeF(qMax<qreal>(0, slot.width()), slot.height() + 8));
        Pill::paint(painter, QRectF(QPointF(slot.left(), slot.center().y() - size.height() / 2), size), label,
                    index.siblingAtColumn(PaymentsModel::status).data(PaymentsModel::colorRole).value<QColor>());
        painter->restore();
        if (option.state & QStyle::State_HasFocus)
            paintFocusMark(painter, row.adjusted(3, 3, -3, -3), 12);
    }
};

} // namespace

// A full reset; the cached column needs are cleared so the next needs() call measures the new
// rows. The spinner row stays as _hasMore says.
void PaymentsModel::setItems(QList<QJsonObject> items)
{
    beginResetModel();
    _items = std::move(items);
    _needs.clear();
    endResetModel();
}

// An empty list returns early, since an insert range with last below first is not allowed. Rows go
// in at the end of the payments, so a spinner row moves down behind them.
void PaymentsModel::append(const QList<QJsonObject> &items)
{
    if (items.isEmpty())
        return;
    const int first = int(_items.size());
    beginInsertRows({}, first, first + int(items.size()) - 1);
    _items.append(items);
    _needs.clear();
    endInsertRows();
}

// Adds or removes the one row at `row` around flipping `flag`, so views see the row count change
// in step; when the flag already equals `on`, nothing is signalled.
void PaymentsModel::_toggleRow(bool &flag, bool on, int row)
{
    if (flag == on)
        return;
    if (on) {
        beginInsertRows({}, row, row);
        flag = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, row, row);
        flag = false;
        endRemoveRows();
    }
}

// The spinner row always sits right after the last payment.
void PaymentsModel::setHasMore(bool hasMore)
{
    _toggleRow(_hasMore, hasMore, int(_items.size()));
}

// Every payment cell is told its selectedRole may have changed, since both the old and the new
// selected row must repaint; the spinner row is left out and nothing is sent while there are no
// payments.
void PaymentsModel::setSelectedId(const std::optional<QString> &id)
{
    _selectedId = id;
    if (!_items.isEmpty())
        emit dataChanged(index(0, 0), index(int(_items.size()) - 1, columns - 1), {selectedRole});
}

// -1 when no more pages exist, which _syncSpinner takes as "no spinner".
int PaymentsModel::spinnerRow() const
{
    return _hasMore ? int(_items.size()) : -1;
}

// Dates and status labels follow the UI language, so the widths cache is dropped and every payment
// cell is marked changed.
void PaymentsModel::retranslate()
{
    _needs.clear();
    if (!_items.isEmpty())
        emit dataChanged(index(0, 0), index(int(_items.size()) - 1, columns - 1));
}

int PaymentsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: only the invisible root has rows, the payments plus one spinner row while more
    // exist.
    return parent.isValid() ? 0 : int(_items.size()) + (_hasMore ? 1 : 0);
}

int PaymentsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

// Rows past the payments are the spinner row, which answers only kindRole; colorRole is valid only
// for the status column and for a completed payment's amount.
QVariant PaymentsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    if (row >= _items.size()) {
        if (role == kindRole)
            return spinner;
        return {};
    }
    const QJsonObject &item = _items.at(row);
    switch (role) {
    case Qt::DisplayRole: return cellText(item, index.column());
    case kindRole: return Kind::payment;
    case paymentRole: return item;
    case selectedRole: return _selectedId && fieldId(item, "id") == *_selectedId;
    case colorRole:
        if (index.column() == status)
            return paymentLook(fieldText(item, "status")).color;
        if (index.column() == amount && fieldText(item, "status") == QLatin1String("completed"))
            return QColor::fromRgb(StatusColors::done);
        return {};
    default: return {};
    }
}

// The display text for each column: a dash for a missing customer name or origin, the description
// when the reference is blank, TZS when no currency is given, and the translated label for the
// status.
QString PaymentsModel::cellText(const QJsonObject &payment, int column)
{
    const QString dash = QStringLiteral("-");
    switch (column) {
    case date: {
        const QString created = fieldText(payment, "created_at");
        return when(uiLang(), created.isEmpty() ? std::nullopt : std::optional(created));
    }
    case customer: {
        const QString name = fieldText(payment, "customer_name").trimmed();
        return name.isEmpty() ? dash : name;
    }
    case phone: return fieldText(payment, "phone_number");
    case network: return networkOf(fieldText(payment, "phone_number"));
    case from: {
        const QString origin = paymentFrom(payment);
        return origin.isEmpty() ? dash : origin;
    }
    case reference: {
        const QString ref = fieldText(payment, "reference").trimmed();
        return ref.isEmpty() ? fieldText(payment, "description") : ref;
    }
    case amount: {
        const QString currency = fieldText(payment, "currency");
        return money(paymentAmount(payment), currency.isEmpty() ? QStringLiteral("TZS") : currency);
    }
    case status: return uiText(paymentLook(fieldText(payment, "status")).labelKey);
    default: return {};
    }
}

// Translation keys for the titles, in column order; the header translates and upper-cases them.
QStringList PaymentsModel::headerKeys()
{
    return {QStringLiteral("date"),         QStringLiteral("customer"),  QStringLiteral("phone"),
            QStringLiteral("network"),      QStringLiteral("payment_from"), QStringLiteral("reference"),
            QStringLiteral("amount"),       QStringLiteral("status")};
}

const int *PaymentsModel::flexes()
{
    return kFlex;
}

// Cached in _needs until setItems, append or retranslate clear it. Only amount and status get a
// minimum, the others stay 0: each is the widest of its upper-cased title and its cells (amount in
// bold 13.5, status as pill width + 4), rounded up plus one. A title 52.3 wide and a widest amount
// of 88.6 give 90.
QList<int> PaymentsModel::needs() const
{
    if (!_needs.isEmpty())
        return _needs;
    _needs = QList<int>(columns, 0);
    const QStringList keys = headerKeys();
    const QFontMetricsF heading(headerFont());
    const QFontMetricsF amounts(bodyFont(13.5, QFont::Bold));
    qreal amountNeed = heading.horizontalAdvance(uiText(keys[amount]).toUpper());
    qreal statusNeed = heading.horizontalAdvance(uiText(keys[status]).toUpper());
    for (const QJsonObject &item : _items) {
        amountNeed = qMax(amountNeed, amounts.horizontalAdvance(cellText(item, amount)));
        statusNeed = qMax<qreal>(statusNeed, Pill::sizeFor(cellText(item, status)).width() + 4);
    }
    _needs[amount] = qCeil(amountNeed) + 1;
    _needs[status] = qCeil(statusNeed) + 1;
    return _needs;
}

// Hover on the viewport lets delegates see State_MouseOver; selection is off because the model's
// selectedRole marks the chosen payment. Only the table has uniform rows, since tiles are 56, 66
// or 80 tall. Clicks on the spinner row are ignored.
PaymentsView::PaymentsView(Face face, PaymentsModel *model, QWidget *parent) : QListView(parent), _face(face)
{
    setObjectName(face == Face::tiles ? QStringLiteral("paymentTiles") : QStringLiteral("paymentTable"));
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(face == Face::table);
    setItemDelegate(face == Face::tiles ? static_cast<QStyledItemDelegate *>(new TileDelegate(this))
                                        : new TableDelegate(this));
    setModel(model);
    if (face == Face::tiles)
        setViewportMargins(0, 8, 0, 0);
    connect(this, &QListView::clicked, this, [this](const QModelIndex &index) {
        if (index.data(PaymentsModel::kindRole).toInt() == PaymentsModel::payment)
            emit tapped(index.row());
    });
    connect(model, &QAbstractItemModel::modelReset, this, &PaymentsView::_syncSpinner);
    connect(model, &QAbstractItemModel::rowsInserted, this, &PaymentsView::_syncSpinner);
    _syncSpinner();
}

// The spinner widget hangs on the spinner row's index. After an append the row, with its widget,
// has moved down, so the check for a widget already there keeps a second one from being made on
// each insert.
void PaymentsView::_syncSpinner()
{
    const int row = static_cast<PaymentsModel *>(model())->spinnerRow();
    if (row < 0 || indexWidget(model()->index(row, 0)))
        return;
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("moreSpinner"));
    auto *box = new QVBoxLayout(holder);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(new Spinner(24, 2.5, std::nullopt, holder), 0, Qt::AlignCenter);
    setIndexWidget(model()->index(row, 0), holder);
}

// Return or Enter on a payment row acts like a click; every other key, or these on a spinner row,
// goes to the list view.
void PaymentsView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && current.isValid()
        && current.data(PaymentsModel::kindRole).toInt() == PaymentsModel::payment) {
        emit tapped(current.row());
        return;
    }
    QListView::keyPressEvent(event);
}

void PaymentsView::focusInEvent(QFocusEvent *event)
{
    // Reached by Tab, the keyboard starts on the first payment, marked at
    // once. A press that brings the focus leaves the current row to itself:
    // a row set here would be scrolled to before the press is read, and the
    // press would land on whatever payment then lies under the pointer.
    const bool byKeys = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
    if (byKeys && !currentIndex().isValid() && !static_cast<PaymentsModel *>(model())->items().isEmpty())
        setCurrentIndex(model()->index(0, 0));
    QListView::focusInEvent(event);
}

// The tiles' shared card is filled before the base class draws the rows over it; it spans the
// first to the last payment, spinner row excluded, inset 16 pixels at each side and half a pixel
// more so its one-pixel border falls on whole pixels.
void PaymentsView::paintEvent(QPaintEvent *event)
{
    const auto *payments = static_cast<PaymentsModel *>(model());
    if (_face == Face::tiles && !payments->items().isEmpty()) {
        // The tiles sit on one card with rounded ends, under the rows.
        const QRect first = visualRect(payments->index(0, 0));
        const QRect last = visualRect(payments->index(int(payments->items().size()) - 1, 0));
        const QRectF card = QRectF(QPointF(first.left(), first.top()), QPointF(last.right() + 1, last.bottom() + 1))
                                .adjusted(kCardInset + 0.5, 0.5, -kCardInset - 0.5, -0.5);
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(card, 18, 18);
        painter.fillPath(shape, currentColors().surface);
        painter.setPen(QPen(currentColors().cardBorder, 1));
        painter.drawPath(shape);
    }
    QListView::paintEvent(event);
}

// Emitted after the base class has laid out again, so listeners read the new viewport width.
void PaymentsView::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    emit resized();
}

// The header repaints whenever the view resizes, since its column slots follow the view's viewport
// width.
PaymentsHeader::PaymentsHeader(PaymentsView *view, QWidget *parent) : QWidget(parent), _view(view)
{
    connect(view, &PaymentsView::resized, this, [this] { update(); });
    setObjectName(QStringLiteral("paymentsHeader"));
    setProperty("deskBand", QStringLiteral("header"));
    setAttribute(Qt::WA_StyledBackground);
}

// Header font height rounded up plus 24, matching the 12 pixels paintEvent keeps above and below
// the titles.
QSize PaymentsHeader::sizeHint() const
{
    return QSize(0, qCeil(QFontMetricsF(bodyFont(12, QFont::Bold)).height()) + 24);
}

void PaymentsHeader::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        update();
}

void PaymentsHeader::paintEvent(QPaintEvent *)
{
    // The band's background comes from the style sheet, before this.
    QPainter painter(this);
    const QFont font = headerFont();
    QRectF over(rect());
    // Over the rows while they are shown (they may leave room for a scroll
    // bar); over the whole band while the card shows its error or empty text.
    if (_view && _view->isVisible()) {
        const QWidget *rows = _view->viewport();
        // The viewport's left edge and width, mapped into the header's coordinates, leave out a
        // scroll bar's width so the titles stay over the cells.
        over = QRectF(mapFromGlobal(rows->mapToGlobal(QPoint(0, 0))).x(), 0, rows->width(), height());
    }
    // With no view, no minimum widths are passed and the columns follow their weights alone.
    const QList<int> needs = _view ? static_cast<const PaymentsModel *>(_view->model())->needs() : QList<int>();
    const QList<QRectF> cells = columnSlots(over.adjusted(kTableAcross, 12, -kTableAcross, -12), needs);
    const QStringList keys = PaymentsModel::headerKeys();
    for (int i = 0; i < cells.size(); ++i) {
        // The amount title aligns right, over the right-aligned amounts; amount and status titles
        // are cut as labels, the others as plain text.
        const bool whole = i == PaymentsModel::amount || i == PaymentsModel::status;
        elided(&painter, cells[i], font, currentColors().muted,
               (i == PaymentsModel::amount ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, uiText(keys[i]).toUpper(),
               whole ? TextKind::label : TextKind::text);
    }
}

} // namespace velmora
