/*
 * Lays out and paints the buyer rows of an event's list. BuyerRows holds one order object per row
 * and gives its name as display text. BuyerPainter reads the whole order back through the model
 * and runs one layout at the row's width for both sizeHint and paint, so the height a row asks for
 * is the height it draws. Texts stack on the left; the total and the inside count stack
 * right-aligned before two round buttons at the right end. buttonRect places those buttons, and
 * buttonRects hands the same rects to the view so presses match what is drawn.
 */
#include "selling/event_buyers.h"

#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QFontMetrics>
#include <QJsonValue>
#include <QPainter>
#include <QStyleOptionViewItem>

#include <algorithm>

namespace velmora::events {

namespace {

// Pixel spacing: kSide is the row's side padding, kTopBottom is above and below the texts, kButton
// is a round button's diameter, kButtonGap is between the two buttons, kGap is between the columns
// and before the buttons, and kLineGap is between stacked lines.
constexpr int kSide = 16;
constexpr int kTopBottom = 12;
constexpr int kButton = 40;
constexpr int kButtonGap = 4;
constexpr int kGap = 12;
constexpr int kLineGap = 3;

QString number(const QJsonObject &object, const char *key)
{
    return textForm(QJsonValue(fieldNumber(object, key)));
}

// One text of a row with its font and colour.
struct Line {
    QString text;
    QFont font;
    QColor colour;
};

// Everything of a row at one width: the texts, where they go, its height.
struct RowLayout {
    QList<Line> left;
    QList<Line> right;
    QList<QRect> leftBoxes;
    QList<QRect> rightBoxes;
    int height = 0;
};

// Works out the texts of one order and their boxes at `width`, with boxes relative to the row's
// top-left; paint and sizeHint both call it with the same width so they agree.
RowLayout layOut(const QJsonObject &order, int width)
{
    RowLayout row;
    const QColor text = currentColors().text;
    const QColor muted = currentColors().muted;
    row.left = {
        {fieldText(order, "name"), bodyFont(14, QFont::Bold), text},
        {fieldText(order, "phone") + QStringLiteral(" · ") + fieldText(order, "items"), bodyFont(13), muted},
        {fieldText(order, "code") + QStringLiteral(" · ") + when(uiLang(), fieldText(order, "paid_at")), bodyFont(12),
         muted},
    };
    // A total of zero or less shows the "free" word in the ordinary text colour instead of a blue
    // amount.
    const double total = fieldNumber(order, "total");
    row.right = {
        {total > 0 ? money(total) : uiText(QStringLiteral("free")), bodyFont(14, QFont::Bold),
         total > 0 ? QColor::fromRgb(BrandColors::blue) : text},
        {number(order, "inside") + QStringLiteral(" / ") + number(order, "tickets") + QLatin1Char(' ') +
             uiText(QStringLiteral("inside_word")),
         bodyFont(12.5, QFont::DemiBold), QColor::fromRgb(StatusColors::done)},
    };

    // The x where the call button begins: the width less the side padding, two buttons and their
    // gap. At 400 wide this is 400 - 16 - 80 - 4 = 300.
    const int buttonsLeft = width - kSide - 2 * kButton - kButtonGap;
    int rightWidth = 0;
    for (const Line &line : row.right)
        rightWidth = qMax(rightWidth, QFontMetrics(line.font).horizontalAdvance(line.text));
    // The right column takes its widest text, but no more than a third of the room before the
    // buttons. At 400 wide that is (300 - 16) / 3 = 94, so a 120-pixel total is held to 94 and
    // wraps.
    rightWidth = qMin(rightWidth, qMax(0, (buttonsLeft - kSide) / 3));
    const int rightEnd = buttonsLeft - kGap;
    // The left column gets what remains, 288 - 94 - 12 - 16 = 166 in the example above, but never
    // less than 40 on very narrow rows.
    const int leftWidth = qMax(40, rightEnd - rightWidth - kGap - kSide);

    // Stacks lines from the top padding down, each box as high as its text wrapped to `w`, and
    // returns the bottom of the last line without a trailing gap.
    const auto stack = [](const QList<Line> &lines, int x, int w, QList<QRect> &boxes) {
        int y = kTopBottom;
        for (const Line &line : lines) {
            // The huge height leaves only the width to bound the wrapping, so the measured height
            // is the text's full wrapped height.
            const QRect need = QFontMetrics(line.font).boundingRect(QRect(0, 0, w, 100000),
                                                                    Qt::TextWordWrap, line.text);
            boxes.append(QRect(x, y, w, need.height()));
            y += need.height() + kLineGap;
        }
        return y - kLineGap;
    };
    const int leftBottom = stack(row.left, kSide, leftWidth, row.leftBoxes);
    const int rightBottom = stack(row.right, rightEnd - rightWidth, rightWidth, row.rightBoxes);
    // The row is as tall as the taller column or the button, plus the bottom padding. Short texts
    // still give 12 + 40 + 12 = 64, so the round buttons are never cut.
    row.height = std::max({leftBottom, rightBottom, kTopBottom + kButton}) + kTopBottom;
    return row;
}

} // namespace

void BuyerRows::setOrders(QList<QJsonObject> orders)
{
    // A full reset, so attached views drop every row and ask for sizes again.
    beginResetModel();
    _orders = std::move(orders);
    endResetModel();
}

int BuyerRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: an item has no children.
    return parent.isValid() ? 0 : int(_orders.size());
}

QVariant BuyerRows::data(const QModelIndex &index, int role) const
{
    // Only the display role carries anything, the buyer's name; rows past the end answer empty.
    if (!index.isValid() || index.row() >= _orders.size() || role != Qt::DisplayRole)
        return {};
    return fieldText(_orders.at(index.row()), "name");
}

QRect BuyerPainter::buttonRect(QSize size, Target target)
{
    // Both buttons are centred vertically; send sits at the right end and call sits one gap to its
    // left.
    const int top = (size.height() - kButton) / 2;
    const int send = size.width() - kSide - kButton;
    if (target == Target::send)
        return QRect(send, top, kButton, kButton);
    if (target == Target::call)
        return QRect(send - kButtonGap - kButton, top, kButton, kButton);
    // Target::none has no place and gives an empty rect.
    return {};
}

QList<QRect> BuyerPainter::buttonRects(QSize size)
{
    // The order call, then send, makes the button indexes 0 and 1 that the screen's press handler
    // reads.
    return {buttonRect(size, Target::call), buttonRect(size, Target::send)};
}

void BuyerPainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Only a BuyerRows model can be painted; with any other model nothing is drawn, and sizeHint
    // answers an empty size.
    const auto *rows = qobject_cast<const BuyerRows *>(index.model());
    if (!rows)
        return;
    const QRect band = option.rect;
    const RowLayout row = layOut(rows->order(index.row()), band.width());
    // The layout's boxes start at 0,0, so the painter moves to the band's corner before drawing.
    painter->translate(band.topLeft());
    const auto draw = [painter](const QList<Line> &lines, const QList<QRect> &boxes, Qt::Alignment align) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            painter->setFont(lines[i].font);
            painter->setPen(lines[i].colour);
            painter->drawText(boxes[i], int(align) | Qt::TextWordWrap, lines[i].text);
        }
    };
    draw(row.left, row.leftBoxes, Qt::AlignLeft | Qt::AlignTop);
    draw(row.right, row.rightBoxes, Qt::AlignRight | Qt::AlignTop);

    const QColor primary = currentColors().primary;
    QColor tint = primary;
    // The circle behind each icon is the primary colour at a tenth of its opacity.
    tint.setAlphaF(0.1f);
    const std::pair<Target, const char *> buttons[] = {{Target::call, "phone"}, {Target::send, "send"}};
    for (const auto &[target, iconName] : buttons) {
        const QRect box = buttonRect(band.size(), target);
        painter->setPen(Qt::NoPen);
        painter->setBrush(tint);
        painter->drawEllipse(box);
        paintIcon(painter, QRectF(box), QLatin1String(iconName), 20, primary);
    }
}

QSize BuyerPainter::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *rows = qobject_cast<const BuyerRows *>(index.model());
    if (!rows)
        return {};
    // The hint keeps the offered width and takes the height from the same layout that paint uses.
    return QSize(option.rect.width(), layOut(rows->order(index.row()), option.rect.width()).height);
}

} // namespace velmora::events
