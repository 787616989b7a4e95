/*
 * Turns invoice JSON objects into text rows for the wide table and paints the same rows as cards
 * for narrow lists. InvoiceRows reads every field once in setItems, formatting the total as money
 * and taking the pill colour from the raw state. InvoiceCardPainter later reads those texts back
 * by column through the model index, so the two depend only on the Column order.
 */
#include "billing/invoice_rows.h"

#include "billing/invoice_look.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/fonts.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QFontMetrics>
#include <QPainter>

namespace velmora {

namespace {

constexpr int kAcross = 16;
constexpr int kDown = 12;

QFont boldFont()
{
    return bodyFont(13.5, QFont::Bold);
}

QFont subtitleFont()
{
    return bodyFont(12.5);
}

} // namespace

// Passes the column count, then the customer and total, the number and the status columns, in the
// grouping TextRows takes them.
InvoiceRows::InvoiceRows(QObject *parent)
    : TextRows({Column::columns, {Column::customer, Column::total}, Column::number, Column::status}, parent)
{
}

void InvoiceRows::setItems(const QList<QJsonObject> &items)
{
    QList<Row> rows;
    rows.reserve(items.size());
    // Each row keeps the id, the five texts in Column order and the colour of the raw "state". The
    // shown status is "state_label", so the colour follows the state and not its wording.
    for (const QJsonObject &item : items)
        rows.append({fieldId(item, "id"),
                     {fieldText(item, "number"), fieldText(item, "customer_name"), fieldText(item, "due_date"),
                      money(fieldNumber(item, "total")), fieldText(item, "state_label")},
                     invoiceStateColor(fieldText(item, "state"))});
    setRows(std::move(rows));
}

InvoiceCardPainter::InvoiceCardPainter(QObject *parent) : QAbstractItemDelegate(parent)
{
    const QFontMetrics bold(boldFont());
    const QFontMetrics small(subtitleFont());
    // Both stacks are measured once, and the pill's height comes from an empty label. With a bold
    // line of 18, a small line of 16 and a pill of 22, the start is 37 and the end is 44, so the
    // height is 44 + 24 = 68.
    const int start = bold.lineSpacing() + 3 + small.lineSpacing();
    const int end = bold.lineSpacing() + 4 + Pill::sizeFor(QString()).height();
    _height = qMax(start, end) + 2 * kDown;
}

QSize InvoiceCardPainter::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return QSize(option.rect.width(), _height);
}

void InvoiceCardPainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto text = [&index](int column) { return index.siblingAtColumn(column).data().toString(); };
    // Insets 16 px at the sides and 12 px top and bottom, the same 2 * kDown the height allowed
    // for.
    const QRect inner = option.rect.adjusted(kAcross, kDown, -kAcross, -kDown);
    // Measured on the painter's own device, which is what the texts are cut for.
    painter->setFont(subtitleFont());
    const QFontMetrics small = painter->fontMetrics();
    painter->setFont(boldFont());
    const QFontMetrics bold = painter->fontMetrics();
    const ThemeColors colours = currentColors();

    // The end column first: the start takes what is left.
    const QString total = text(InvoiceRows::total);
    const QString label = text(InvoiceRows::status);
    const QSize pill = Pill::sizeFor(label);
    // The end column is as wide as the total (plus one spare pixel) or the pill, whichever is
    // wider, but never over half the row. With an inner width of 300, a total of 80 and a pill of
    // 90, it is 90; with a pill of 200, it is 150.
    const int endWidth = qMin(inner.width() / 2, qMax(bold.horizontalAdvance(total) + 1, pill.width()));
    const int endHeight = bold.lineSpacing() + 4 + pill.height();
    const int endTop = inner.top() + (inner.height() - endHeight) / 2;
    painter->setPen(colours.text);
    const QRect totalBox(inner.right() - endWidth + 1, endTop, endWidth, bold.lineSpacing());
    painter->drawText(totalBox, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      bold.elidedText(total, Qt::ElideRight, endWidth));
    const QSize pillBox = pill.boundedTo(QSize(endWidth, pill.height()));
    // totalBox.bottom() is its top plus the line spacing minus one, so + 5 puts the pill 4 px
    // under the total, the gap endHeight counted. A pill wider than the end column is cut to it.
    Pill::paint(painter, QRect(QPoint(inner.right() - pillBox.width() + 1, totalBox.bottom() + 5), pillBox), label,
              index.siblingAtColumn(InvoiceRows::status).data(DeskModelTable::PillColorRole).value<QColor>());

    // Leaves 12 px between the stacks and clamps at 0 when the end column takes everything.
    const int startWidth = qMax(0, inner.width() - endWidth - 12);
    const int startHeight = bold.lineSpacing() + 3 + small.lineSpacing();
    const int startTop = inner.top() + (inner.height() - startHeight) / 2;
    painter->drawText(QRect(inner.left(), startTop, startWidth, bold.lineSpacing()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      bold.elidedText(text(InvoiceRows::customer), Qt::ElideRight, startWidth));
    const QString line = text(InvoiceRows::number) + QStringLiteral(" · ") + uiText(QStringLiteral("due")) +
                         QLatin1Char(' ') + text(InvoiceRows::due);
    painter->setFont(subtitleFont());
    painter->setPen(colours.muted);
    painter->drawText(QRect(inner.left(), startTop + bold.lineSpacing() + 3, startWidth, small.lineSpacing()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      small.elidedText(line, Qt::ElideRight, startWidth));
}

} // namespace velmora
