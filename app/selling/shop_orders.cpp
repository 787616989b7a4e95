/*
 * Shows a shop's orders as painted cards in a list view. OrderFace turns an order's JSON into the
 * texts, colours, buttons and measured widths a card shows; OrderLayout places them for one width;
 * OrderRows is the model that caches one face per row; OrderCardPainter paints a card from its
 * face and a fresh layout. OrderList handles the mouse and keys and shares its state with the
 * painter through `marks` (hovered, pressed, keyboard-chosen and lifted positions). A value under
 * the mouse is lifted into a selectable QLabel laid over it, and the painter then skips drawing
 * that value. The "call" and "whatsapp" buttons open links; any other button goes to the `act`
 * callback.
 */
#include "selling/shop_orders.h"

#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/focus_mark.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/links.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wrap_label.h"

#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionViewItem>

#include <tuple>

namespace velmora {

namespace {

constexpr int kCardGap = 12; // under each card
constexpr int kAcross = 15; // the border and the padding
constexpr int kTop = 15;
constexpr int kBottom = 11;
constexpr int kSpacing = 10; // between the pieces of a card
// Inset of the item lines from the items box's sides; kItemsDown is the space above the first item
// and below the last.
constexpr int kItemsAcross = 12;
constexpr int kItemsDown = 10;
constexpr int kItemsGap = 6;
// Space above and below each info line, before kSpacing separates it from the next.
constexpr int kInfoDown = 7;
// Buttons are pills: their corner radius is half this height.
constexpr int kButtonHeight = 40;
// A button is kButtonPad + kButtonIcon + kButtonIconGap + text + kButtonPad wide, e.g. a 60-wide
// text gives 12 + 18 + 2 + 60 + 12 = 104.
constexpr int kButtonPad = 12;
constexpr int kButtonIcon = 18;
constexpr int kButtonIconGap = 2;
constexpr int kButtonGap = 4;

// The card's fonts and their metrics, made once.
struct Fonts {
    QFont code = bodyFont(15, QFont::ExtraBold);
    QFont time = bodyFont(12.5);
    QFont total = bodyFont(16, QFont::ExtraBold);
    QFont count = bodyFont(12);
    QFont item = bodyFont(13.5);
    QFont amount = bodyFont(13.5, QFont::DemiBold);
    QFont label = bodyFont(13.5);
    QFont value = bodyFont(14, QFont::DemiBold);
    QFont button = bodyFont(14, QFont::DemiBold);
    QFont note = bodyFont(12.5);
    // Built from the fonts above, which is why these are declared after them: members are
    // initialised in declaration order.
    QFontMetrics codeM{code}, timeM{time}, totalM{total}, countM{count}, itemM{item}, amountM{amount}, labelM{label},
        valueM{value}, buttonM{button}, noteM{note};

    // By the slots of OrderFace::Widths.
    const QFontMetrics &metrics(int slot) const
    {
        // The order here must match the slot numbers Widths passes; `slot` must be 0 to 6, as it
        // is not checked.
        const QFontMetrics *all[] = {&itemM, &amountM, &labelM, &valueM, &buttonM, &totalM, &countM};
        return *all[slot];
    }
};

const Fonts &fonts()
{
    // Built on the first call and shared by every card from then on.
    static const Fonts made;
    return made;
}

// `text` in lines of at most `width`; `advance` is its width on one line.
QStringList wrapped(const QString &text, const QFont &font, int width, int advance)
{
    // A measured one-line width that fits and no line break means no wrapping is needed, e.g.
    // advance 80 in width 100 gives one line.
    if (advance <= width && !text.contains(QLatin1Char('\n')))
        return {text};
    return wrapLines(text, font, width);
}

// The buttons that go to the screen's action, one at a time.
bool isOrderAction(const QString &name)
{
    // These two are the buttons held back while the order has a note, see _off and paint.
    return name == QLatin1String("fulfil") || name == QLatin1String("cancel");
}

QColor withAlpha(QColor colour, float alpha)
{
    // `colour` is a copy, so the caller's colour keeps its alpha.
    colour.setAlphaF(alpha);
    return colour;
}

// One line of `text`, `advance` wide (-1 when not measured), in `box`:
// centred on its height, from the start or to the end, cut with an ellipsis
// when wider. Drawn at its baseline, measured only when it may not fit: a
// list paints many.
void drawLine(QPainter *painter, const QFontMetrics &metrics, const QRect &box, const QString &text, int advance = -1,
              bool toEnd = false)
{
    QString shown = text;
    int width = advance;
    // End alignment always needs the width to place the text; otherwise the text is measured only
    // if the characters times the widest glyph could exceed the box, e.g. 10 × 12 = 120 against a
    // box of 100. Below that it surely fits, and a width of -1 is harmless because x then comes
    // from the left.
    if (width < 0 && (toEnd || text.size() * metrics.maxWidth() > box.width()))
        width = metrics.horizontalAdvance(text);
    if (width > box.width()) {
        // The elided text is measured again so end alignment places its shorter width.
        shown = metrics.elidedText(text, Qt::ElideRight, box.width());
        width = metrics.horizontalAdvance(shown);
    }
    // right() + 1 is the box's exclusive edge, so end-aligned text ends flush with the box.
    const int x = toEnd ? box.right() + 1 - width : box.left();
    // Baseline of a vertically centred line, e.g. box height 40, font height 18, ascent 14 gives
    // top + 11 + 14.
    painter->drawText(QPoint(x, box.top() + (box.height() - metrics.height()) / 2 + metrics.ascent()), shown);
}

// Wrapped lines from the top of `box`, one line spacing apart.
void drawLines(QPainter *painter, const QFontMetrics &metrics, const QRect &box, const QStringList &lines)
{
    // Line i's baseline sits i line spacings below the box's top plus the ascent.
    for (qsizetype i = 0; i < lines.size(); ++i)
        painter->drawText(QPoint(box.left(), box.top() + int(i) * metrics.lineSpacing() + metrics.ascent()), lines.at(i));
}

} // namespace

// Any status other than the three named, cancelled included, gets the cancelled colour.
QColor orderColour(const QString &status)
{
    if (status == QLatin1String("paid"))
        return QColor::fromRgb(StatusColors::progress);
    if (status == QLatin1String("fulfilled"))
        return QColor::fromRgb(StatusColors::done);
    if (status == QLatin1String("pending"))
        return QColor::fromRgb(StatusColors::waiting);
    return QColor::fromRgb(StatusColors::cancelled);
}

// A fixed Swahili text, not taken from uiText, with the customer's name, the order code and the
// business name put in; it prefills the WhatsApp chat.
QString orderGreeting(const QJsonObject &order, const QString &businessName)
{
    return QStringLiteral("Habari ") + fieldText(order, "customer_name") + QStringLiteral(", kuhusu oda yako ") +
           fieldText(order, "code") + QStringLiteral(" kutoka ") + businessName + QLatin1Char(':');
}

// Memoises widths: `known` is the table for one font slot, so each text is measured once per
// Widths and later calls return the stored width.
int OrderFace::Widths::_of(QHash<QString, int> &known, int font, const QString &text)
{
    const auto found = known.constFind(text);
    if (found != known.constEnd())
        return *found;
    const int width = fonts().metrics(font).horizontalAdvance(text);
    known.insert(text, width);
    return width;
}

// A throwaway Widths: nothing measured here is kept for other orders.
OrderFace OrderFace::of(const QJsonObject &order, bool canManage)
{
    Widths widths;
    return of(order, canManage, widths);
}

OrderFace OrderFace::of(const QJsonObject &order, bool canManage, Widths &widths)
{
    const auto t = [](const char *key) { return uiText(QLatin1String(key)); };
    OrderFace face;
    face.code = fieldText(order, "code");
    face.time = when(uiLang(), fieldText(order, "created_at"));
    const QString status = fieldText(order, "status");
    face.status = fieldText(order, "status_label");
    face.statusColour = orderColour(status);
    face.total = money(fieldNumber(order, "total"));
    const double count = fieldNumber(order, "item_count");
    // Exactly 1 takes the singular text; any other count, 0 included, fills {n} in the plural,
    // e.g. 3 gives items_n with n = textForm(3).
    face.count = count == 1 ? t("item_1") : fill(t("items_n"), {{QStringLiteral("n"), textForm(count)}});
    face.totalAdvance = widths.total(face.total);
    face.countAdvance = widths.count(face.count);
    // The end column needs the wider of the total and the count.
    face.endWidth = qMax(face.totalAdvance, face.countAdvance);

    const auto item = [&](QString text, QString amount) {
        const int textAdvance = widths.item(text);
        const int amountWidth = widths.amount(amount);
        face.items.append({std::move(text), std::move(amount), textAdvance, amountWidth});
    };
    for (const QJsonObject &line : fieldObjects(order, "items")) {
        const double qty = fieldNumber(line, "qty");
        // Each line reads "qty × name" with the line's amount, e.g. qty 2 at price 1500 gives "2 ×
        // name" and money(3000).
        item(textForm(qty) + QStringLiteral(" × ") + fieldText(line, "name"), money(fieldNumber(line, "price") * qty));
    }
    const double fee = fieldNumber(order, "delivery_fee");
    // A zero, negative or missing fee adds no row.
    if (fee > 0)
        item(t("delivery_fee"), money(fee));

    // Any delivery value other than "delivery" is shown as pickup.
    const bool delivered = fieldText(order, "delivery") == QLatin1String("delivery");
    const std::pair<QString, QString> infos[] = {
        {t("customer"), fieldText(order, "customer_name") + QStringLiteral(" · ") + fieldText(order, "customer_phone")},
        delivered ? std::pair{t("deliver_to"), fieldText(order, "address")} : std::pair{t("pickup"), t("customer_collects")},
        {t("note"), fieldText(order, "note")},
    };
    for (const auto &[label, value] : infos) {
        // An info with an empty value, such as no note, gets no row and its label does not widen
        // the column. The customer's value always holds " · ", so it is never skipped.
        if (value.isEmpty())
            continue;
        // A column of 120, or as wide as the widest label needs on one line
        // (Swahili labels are longer), so that a label never runs into its value.
        const int labelAdvance = widths.label(label);
        // E.g. a label 130 wide widens the column to 142.
        face.labelColumn = qMax(face.labelColumn, labelAdvance + 12);
        face.infos.append({label, value, labelAdvance, widths.value(value)});
    }

    const auto button = [&](const char *name, QString text, const char *iconName, QColor colour) {
        const int advance = widths.button(text);
        const int width = kButtonPad + kButtonIcon + kButtonIconGap + advance + kButtonPad;
        face.buttons.append({QLatin1String(name), std::move(text), QLatin1String(iconName), colour, advance, width});
    };
    const QColor green = QColor::fromRgb(StatusColors::done);
    // The two contact buttons are on every card; "call" has an invalid colour, so paint uses the
    // theme's primary colour for it.
    button("call", t("call"), "phone", QColor());
    button("whatsapp", QStringLiteral("WhatsApp"), "chat", green);
    // Fulfil only for a manager on a paid order, worded for delivery or pickup.
    if (canManage && status == QLatin1String("paid"))
        button("fulfil", t(delivered ? "mark_delivered" : "mark_collected"), "check", green);
    // Cancel for a paid or pending order, so a manager sees at most four buttons and a fulfilled
    // or cancelled order only the two contact ones.
    if (canManage && (status == QLatin1String("paid") || status == QLatin1String("pending")))
        button("cancel", t("cancel"), "block", QColor::fromRgb(StatusColors::failed));
    return face;
}

// The card's texts in reading order, used as its display and accessible text; the note comes last
// when there is one.
QStringList OrderFace::texts() const
{
    QStringList out{code, time, status, total, count};
    for (const Item &item : items)
        out << item.text << item.amount;
    for (const Info &info : infos)
        out << info.label << info.value;
    for (const Button &button : buttons)
        out << button.text;
    if (!note.isEmpty())
        out << note;
    return out;
}

// Every rect is relative to the card's top-left corner at (0, 0); the painter translates to the
// row before drawing, and hit tests subtract the row's origin.
OrderLayout OrderLayout::of(const OrderFace &face, int width)
{
    const Fonts &f = fonts();
    OrderLayout out;
    out.card = QRect(0, 0, width, 0);
    const int left = kAcross;
    // Never below 1, even when `width` is narrower than the two paddings.
    const int inner = qMax(1, width - 2 * kAcross);
    int top = kTop;

    // The code, the time and the pill at the start; the total and the count at the end.
    const int end = qMin(face.endWidth, inner / 2);
    const int start = qMax(1, inner - end - 12);
    out.code = QRect(left, top, start, f.codeM.height());
    out.time = QRect(left, out.code.bottom() + 1 + 4, start, f.timeM.height());
    // The pill is capped to the start column's width.
    const QSize pill = Pill::sizeFor(face.status).boundedTo(QSize(start, 1000));
    out.pill = QRect(QPoint(left, out.time.bottom() + 1 + 4), pill);
    out.total = QRect(left + inner - end, top, end, f.totalM.height());
    out.count = QRect(out.total.left(), out.total.bottom() + 1 + 4, end, f.countM.height());
    // The next part starts below whichever column ends lower.
    top = qMax(out.pill.bottom(), out.count.bottom()) + 1 + kSpacing;

    // The items box: each text wraps in what its amount leaves.
    int y = top + kItemsDown;
    for (qsizetype i = 0; i < face.items.size(); ++i) {
        const OrderFace::Item &item = face.items.at(i);
        if (i > 0)
            y += kItemsGap;
        // An item's text gets the inner width less both insets, its amount and a gap of 12, but at
        // least 40, e.g. inner 300 with amount 70 gives 300 - 24 - 70 - 12 = 194.
        const int room = qMax(40, inner - 2 * kItemsAcross - item.amountWidth - 12);
        QStringList lines = wrapped(item.text, f.item, room, item.textAdvance);
        // At least the amount's height, so a one-line item still holds its amount's font.
        const int height = qMax(int(lines.size()) * f.itemM.lineSpacing(), f.amountM.height());
        out.itemTexts.append(QRect(left + kItemsAcross, y, room, height));
        out.amounts.append(QRect(left + inner - kItemsAcross - item.amountWidth, y, item.amountWidth, f.amountM.height()));
        out.itemLines.append(std::move(lines));
        y += height;
    }
    // With no items the box is still 2 × kItemsDown tall.
    out.itemBox = QRect(left, top, inner, y + kItemsDown - top);
    top = out.itemBox.bottom() + 1 + kSpacing;

    // The info lines: the label's column, the value wrapping beside it.
    const int valueLeft = left + face.labelColumn;
    const int valueRoom = qMax(1, inner - face.labelColumn);
    for (const OrderFace::Info &info : face.infos) {
        QStringList lines = wrapped(info.value, f.value, valueRoom, info.valueAdvance);
        const int height = qMax(f.labelM.height(), int(lines.size()) * f.valueM.lineSpacing());
        out.labels.append(QRect(left, top + kInfoDown, face.labelColumn, f.labelM.height()));
        // This rect is lines × line spacing tall; valueAt tests it and _lift places the selectable
        // label on it.
        out.values.append(QRect(valueLeft, top + kInfoDown, valueRoom, int(lines.size()) * f.valueM.lineSpacing()));
        out.valueLines.append(std::move(lines));
        top += kInfoDown + height + kInfoDown + kSpacing;
    }

    // The buttons in rows, 4 apart, from the start.
    int x = 0;
    for (const OrderFace::Button &button : face.buttons) {
        // A button wider than the card is narrowed to the inner width.
        const int across = qMin(button.width, inner);
        // A row wraps only when it already holds a button, so each row has at least one; x
        // includes the gap after the last button placed.
        if (x > 0 && x + across > inner) {
            x = 0;
            top += kButtonHeight + kButtonGap;
        }
        out.buttons.append(QRect(left + x, top, across, kButtonHeight));
        x += across + kButtonGap;
    }
    // Ends below the last row of buttons.
    top += kButtonHeight;
    if (!face.note.isEmpty()) {
        // The note sits 6 below the buttons, wrapped to the full inner width.
        out.noteLines = wrapped(face.note, f.note, inner, face.noteAdvance);
        out.note = QRect(left, top + 6, inner, int(out.noteLines.size()) * f.noteM.lineSpacing());
        top = out.note.bottom() + 1;
    }
    top += kBottom;
    out.card.setHeight(top);
    // The card rect stops before kCardGap, so the gap below it stays unpainted while still
    // counting in the row's height.
    out.height = top + kCardGap;
    return out;
}

// `at` must be in card coordinates; returns the first button containing it, or -1.
int OrderLayout::buttonAt(QPoint at) const
{
    for (qsizetype i = 0; i < buttons.size(); ++i)
        if (buttons.at(i).contains(at))
            return int(i);
    return -1;
}

// Same as buttonAt, for the info values.
int OrderLayout::valueAt(QPoint at) const
{
    for (qsizetype i = 0; i < values.size(); ++i)
        if (values.at(i).contains(at))
            return int(i);
    return -1;
}

// Every face is emptied and built again lazily by face(); the width cache starts over as well.
void OrderRows::setOrders(QList<QJsonObject> orders, bool canManage)
{
    beginResetModel();
    _orders = std::move(orders);
    _canManage = canManage;
    _faces = QList<std::optional<OrderFace>>(_orders.size());
    _widths = OrderFace::Widths(); // the language or the fonts may have changed
    endResetModel();
}

void OrderRows::setNotes(QHash<QString, QString> notes)
{
    // Equal notes emit nothing.
    if (notes == _notes)
        return;
    // The old notes are kept so each row can compare its own note before and after.
    const QHash<QString, QString> before = std::exchange(_notes, std::move(notes));
    for (int row = 0; row < _orders.size(); ++row) {
        const QString id = fieldId(_orders.at(row), "id");
        // A missing id reads as an empty note, so only rows whose note was added, removed or
        // changed drop their face and repaint.
        if (before.value(id) == _notes.value(id))
            continue;
        _faces[row].reset();
        emit dataChanged(index(row), index(row));
    }
}

QString OrderRows::note(const QJsonObject &order) const
{
    return _notes.value(fieldId(order, "id"));
}

const OrderFace &OrderRows::face(int row) const
{
    // Built and cached on first request from a const method. Callers must not keep the reference
    // across setOrders or setNotes, which empty the cache.
    std::optional<OrderFace> &face = _faces[row];
    if (!face) {
        face = OrderFace::of(_orders.at(row), _canManage, _widths);
        face->note = note(_orders.at(row));
        // Measured once here so wrapping the note can skip measuring when it fits; 0 when there is
        // no note.
        face->noteAdvance = face->note.isEmpty() ? 0 : fonts().noteM.horizontalAdvance(face->note);
    }
    return *face;
}

int OrderRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent has no rows.
    return parent.isValid() ? 0 : int(_orders.size());
}

QVariant OrderRows::data(const QModelIndex &index, int role) const
{
    // An index past the orders yields an empty value.
    if (!index.isValid() || index.row() >= _orders.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return face(index.row()).texts().join(QLatin1Char('\n'));
    return {};
}

OrderCardPainter::OrderCardPainter(const OrderRows *rows, QObject *parent) : QAbstractItemDelegate(parent), _rows(rows)
{
}

QSize OrderCardPainter::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The full layout is computed for the view's width; its height includes the gap under the
    // card.
    return QSize(option.rect.width(), OrderLayout::of(_rows->face(index.row()), option.rect.width()).height);
}

void OrderCardPainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const OrderFace &face = _rows->face(row);
    // Layouts are not stored: each paint, size hint and hit test computes one again from the
    // cached face.
    const OrderLayout layout = OrderLayout::of(face, option.rect.width());
    const Fonts &f = fonts();
    const ThemeColors colours = currentColors();
    const bool focused = option.state & QStyle::State_HasFocus;

    painter->save();
    // Draws in card coordinates; restore() at the end undoes this and every other painter change
    // made here.
    painter->translate(option.rect.topLeft());
    // The card itself is no target: only the focus tints it.
    paintRowCard(painter, layout.card, focused ? QStyle::State_HasFocus : QStyle::State_None);

    painter->setPen(colours.text);
    painter->setFont(f.code);
    drawLine(painter, f.codeM, layout.code, face.code);
    painter->setFont(f.total);
    drawLine(painter, f.totalM, layout.total, face.total, face.totalAdvance, true);
    painter->setPen(colours.muted);
    painter->setFont(f.time);
    drawLine(painter, f.timeM, layout.time, face.time);
    painter->setFont(f.count);
    drawLine(painter, f.countM, layout.count, face.count, face.countAdvance, true);
    // No pill when the order has no status label.
    if (!face.status.isEmpty())
        Pill::paint(painter, QRectF(layout.pill), face.status, face.statusColour);

    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The items box is filled with the brand blue at 6% opacity.
    painter->setBrush(withAlpha(QColor::fromRgb(BrandColors::blue), 0.06f));
    painter->drawRoundedRect(QRectF(layout.itemBox), 10, 10);
    painter->setPen(colours.text);
    for (qsizetype i = 0; i < face.items.size(); ++i) {
        const OrderFace::Item &item = face.items.at(i);
        painter->setFont(f.item);
        drawLines(painter, f.itemM, layout.itemTexts.at(i), layout.itemLines.at(i));
        painter->setFont(f.amount);
        drawLine(painter, f.amountM, layout.amounts.at(i), item.amount, item.amountWidth, true);
    }

    for (qsizetype i = 0; i < face.infos.size(); ++i) {
        const OrderFace::Info &info = face.infos.at(i);
        painter->setPen(colours.muted);
        painter->setFont(f.label);
        drawLine(painter, f.labelM, layout.labels.at(i), info.label, info.labelAdvance);
        // A value lifted into a selectable label is drawn by that label.
        if (row == marks.liftedRow && i == marks.liftedValue)
            continue;
        painter->setPen(colours.text);
        painter->setFont(f.value);
        drawLines(painter, f.valueM, layout.values.at(i), layout.valueLines.at(i));
    }

    // The keyboard-chosen button counts only on its own row; on any other row button 0 is chosen.
    const int chosen = row == marks.chosenRow ? marks.chosenButton : 0;
    painter->setFont(f.button);
    for (qsizetype i = 0; i < face.buttons.size(); ++i) {
        const OrderFace::Button &button = face.buttons.at(i);
        const QRect box = layout.buttons.at(i);
        const qreal radius = kButtonHeight / 2.0;
        // An order's action while one of its writes is held is not sent.
        const bool off = !face.note.isEmpty() && isOrderAction(button.name);
        // A held-back button gets no hover tint; the hovered one is tinted at 7%, or 14% while the
        // mouse is held on that same button.
        if (!off && row == marks.hotRow && i == marks.hotButton) {
            const bool pressed =
                (option.state & QStyle::State_Sunken) && row == marks.pressedRow && i == marks.pressedButton;
            painter->setPen(Qt::NoPen);
            painter->setBrush(withAlpha(colours.primary, pressed ? 0.14f : 0.07f));
            painter->drawRoundedRect(QRectF(box), radius, radius);
        }
        // The focus ring marks the chosen button only on the card that has focus.
        if (focused && i == chosen)
            paintFocusMark(painter, QRectF(box), radius);
        // Held back uses the palette's disabled text colour, else the button's own colour, else
        // the theme's primary.
        const QColor colour = off                     ? option.palette.color(QPalette::Disabled, QPalette::ButtonText)
                              : button.colour.isValid() ? button.colour
                                                        : colours.primary;
        paintIcon(painter, QRectF(box.left() + kButtonPad, box.top() + (box.height() - kButtonIcon) / 2.0, kButtonIcon,
                                  kButtonIcon),
                  button.icon, kButtonIcon, colour);
        painter->setPen(colour);
        // The text sits after the pad, the icon and its gap, and stops at the right pad.
        drawLine(painter, f.buttonM, box.adjusted(kButtonPad + kButtonIcon + kButtonIconGap, 0, -kButtonPad, 0),
                 button.text, button.textAdvance);
    }
    if (!face.note.isEmpty()) {
        painter->setPen(colours.muted);
        painter->setFont(f.note);
        drawLines(painter, f.noteM, layout.note, layout.noteLines);
    }
    painter->restore();
}

OrderList::OrderList(std::function<void(QJsonObject, QString)> act, QWidget *parent)
    : OrderList(new OrderRows, std::move(act), parent)
{
}

OrderList::OrderList(OrderRows *rows, std::function<void(QJsonObject, QString)> act, QWidget *parent)
    : OrderList(rows, new OrderCardPainter(rows), std::move(act), parent)
{
}

OrderList::OrderList(OrderRows *rows, OrderCardPainter *painter, std::function<void(QJsonObject, QString)> act,
                     QWidget *parent)
    : ModelRows(rows, painter,
                [this](int row) { _press(row, row == _painter->marks.chosenRow ? _painter->marks.chosenButton : 0); },
                parent),
      _rows(rows), _painter(painter), _act(std::move(act))
{
    // The list becomes the owner of the model and the painter, including those made by the shorter
    // constructors.
    rows->setParent(this);
    painter->setParent(this);
    setObjectName(QStringLiteral("orders"));
    setLines(Lines::none);
    // _click treats `at` as card-relative, since it tests it against the layout directly.
    setClickAt([this](int row, QPoint at) { _click(row, at); });
    connect(_rows, &QAbstractItemModel::modelReset, this, [this] {
        // New cards: nothing marked on the old ones holds (the notes of
        // their orders' writes do: they go by the order's id).
        _painter->marks = OrderMarks();
        // A lifted label would cover a value of an old card, so it is hidden too.
        _drop();
    });
}

void OrderList::setOrders(QList<QJsonObject> orders, bool canManage, QString businessName)
{
    // Stored before the reset, so greetings sent from the new cards use it.
    _business = std::move(businessName);
    _rows->setOrders(std::move(orders), canManage);
}

void OrderList::setNotes(QHash<QString, QString> notes)
{
    _rows->setNotes(std::move(notes));
    // A new note may hold back the hovered button: its tint and pointing cursor are cleared.
    if (_off(_painter->marks.hotRow, _painter->marks.hotButton)) {
        _setHot(-1, -1);
        setCursor(Qt::ArrowCursor);
    }
    // Repaints the whole list, since any card's held-back buttons may have changed.
    update();
}

// Returns (row, button) in list coordinates; the row is -1 too when the point is on a card but not
// on a button.
std::pair<int, int> OrderList::_buttonAt(QPoint point) const
{
    const int row = rowAt(point);
    if (row < 0)
        return {-1, -1};
    const QRect band = rowRect(row);
    const int button = OrderLayout::of(_rows->face(row), band.width()).buttonAt(point - band.topLeft());
    return {button >= 0 ? row : -1, button};
}

// True only for fulfil or cancel on an order that has a note; a row or button out of range gives
// false.
bool OrderList::_off(int row, int button) const
{
    if (row < 0 || row >= _rows->rowCount())
        return false;
    const OrderFace &face = _rows->face(row);
    return !face.note.isEmpty() && button >= 0 && button < face.buttons.size() && isOrderAction(face.buttons.at(button).name);
}

// A row out of range gives an empty list.
QStringList OrderList::buttonTexts(int row) const
{
    QStringList out;
    if (row < 0 || row >= _rows->rowCount())
        return out;
    for (const OrderFace::Button &button : _rows->face(row).buttons)
        out << button.text;
    return out;
}

// The named button's rect in the list's coordinates, or an empty rect when the row has no rect or
// no button of that name.
QRect OrderList::buttonRect(int row, const QString &name) const
{
    const QRect band = rowRect(row);
    if (band.isEmpty())
        return {};
    const OrderFace &face = _rows->face(row);
    const OrderLayout layout = OrderLayout::of(face, band.width());
    for (qsizetype i = 0; i < face.buttons.size(); ++i)
        if (face.buttons.at(i).name == name)
            return layout.buttons.at(i).translated(band.topLeft());
    return {};
}

void OrderList::mouseMoveEvent(QMouseEvent *event)
{
    // The base handler runs first, then hover, cursor and lifting follow the point.
    ModelRows::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    const int row = rowAt(point);
    int button = -1;
    int value = -1;
    if (row >= 0) {
        const QRect band = rowRect(row);
        const OrderLayout layout = OrderLayout::of(_rows->face(row), band.width());
        button = layout.buttonAt(point - band.topLeft());
        value = layout.valueAt(point - band.topLeft());
    }
    // A held-back button is neither hot nor shown with the pointing cursor; the cursor then goes
    // by the value, if any.
    if (_off(row, button))
        button = -1;
    _setHot(row, button);
    // Only the buttons are targets; a value is text to select.
    setCursor(button >= 0 ? Qt::PointingHandCursor : value >= 0 ? Qt::IBeamCursor : Qt::ArrowCursor);
    // Leaving a value keeps a lifted label that holds a selection, so the selection survives; an
    // unselected one is dropped.
    if (value >= 0)
        _lift(row, value);
    else if (_lifted && !_lifted->hasSelectedText())
        _drop();
}

void OrderList::mousePressEvent(QMouseEvent *event)
{
    // A press away from a lifted value ends its selection.
    if (_lifted && !_lifted->geometry().contains(event->position().toPoint()))
        _drop();
    OrderMarks &marks = _painter->marks;
    if (event->button() == Qt::LeftButton)
        std::tie(marks.pressedRow, marks.pressedButton) = _buttonAt(event->position().toPoint());
    ModelRows::mousePressEvent(event);
}

void OrderList::mouseReleaseEvent(QMouseEvent *event)
{
    // Cleared only after the base handler has run, so anything it triggers still sees the press.
    ModelRows::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        _painter->marks.pressedRow = _painter->marks.pressedButton = -1;
}

void OrderList::leaveEvent(QEvent *event)
{
    // Leaving clears the hover; a lifted label with a selection stays.
    _setHot(-1, -1);
    if (_lifted && !_lifted->hasSelectedText())
        _drop();
    ModelRows::leaveEvent(event);
}

void OrderList::keyPressEvent(QKeyEvent *event)
{
    const int row = currentRow();
    const bool sideways = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    // Only Left and Right on a valid current row move between buttons; every other key goes to the
    // base class.
    if (!sideways || row < 0 || row >= _rows->rowCount()) {
        ModelRows::keyPressEvent(event);
        return;
    }
    OrderMarks &marks = _painter->marks;
    const int buttons = int(_rows->face(row).buttons.size());
    int chosen = marks.chosenRow == row ? marks.chosenButton : 0;
    // Clamped at both ends, e.g. with 4 buttons Right from 3 stays at 3; on a row not chosen
    // before, counting starts from 0, so the first Right picks 1.
    chosen = event->key() == Qt::Key_Left ? qMax(0, chosen - 1) : qMin(buttons - 1, chosen + 1);
    marks.chosenRow = row;
    marks.chosenButton = chosen;
    update(rowRect(row));
    event->accept();
}

void OrderList::resizeEvent(QResizeEvent *event)
{
    // The cards are laid out anew: a lifted value would sit elsewhere, and
    // a press begun before lies on no button any more.
    _drop();
    // Only a change of width moves the buttons, so a height-only resize keeps the press.
    if (event->size().width() != event->oldSize().width())
        _painter->marks.pressedRow = _painter->marks.pressedButton = -1;
    ModelRows::resizeEvent(event);
}

void OrderList::_click(int row, QPoint at)
{
    const OrderLayout layout = OrderLayout::of(_rows->face(row), rowRect(row).width());
    const int button = layout.buttonAt(at);
    // Only the button the press began on, on the same card.
    const OrderMarks &marks = _painter->marks;
    if (button < 0 || row != marks.pressedRow || button != marks.pressedButton)
        return;
    // The keyboard goes on from the button clicked.
    _painter->marks.chosenRow = row;
    _painter->marks.chosenButton = button;
    update(rowRect(row));
    // Pressed after the chosen button is updated, since the action may reload the list.
    _press(row, button);
}

void OrderList::_press(int row, int button)
{
    // The row and button are checked again, as a keyboard press may name a row or button that is
    // not there.
    if (row < 0 || row >= _rows->rowCount())
        return;
    const OrderFace &face = _rows->face(row);
    if (button < 0 || button >= face.buttons.size())
        return;
    // Copies: the action may reload the list, which replaces the rows.
    const QJsonObject order = _rows->order(row);
    const QString name = face.buttons.at(button).name;
    // "call" dials the customer's phone, "whatsapp" opens a chat to the order's whatsapp field
    // with the greeting; any other button goes to `act`, when one is set.
    if (name == QLatin1String("call"))
        openUri(callLink(fieldText(order, "customer_phone")), this);
    else if (name == QLatin1String("whatsapp"))
        openUri(chatLink(fieldText(order, "whatsapp"), orderGreeting(order, _business)), this);
    else if (_act)
        _act(order, name);
}

void OrderList::_setHot(int row, int button)
{
    OrderMarks &marks = _painter->marks;
    // Unchanged hover repaints nothing.
    if (row == marks.hotRow && button == marks.hotButton)
        return;
    // The old hot row is repainted before the new one is set, so its tint goes away.
    if (marks.hotRow >= 0)
        update(rowRect(marks.hotRow));
    // A row is hot only with a button; button -1 leaves no hot row.
    marks.hotRow = button >= 0 ? row : -1;
    marks.hotButton = button;
    if (marks.hotRow >= 0)
        update(rowRect(marks.hotRow));
}

void OrderList::_lift(int row, int value)
{
    OrderMarks &marks = _painter->marks;
    // The same value already lifted is left as it is, keeping its selection.
    if (_lifted && marks.liftedRow == row && marks.liftedValue == value)
        return;
    // Dropping first clears the previous selection and repaints its card.
    _drop();
    const QRect band = rowRect(row);
    const OrderLayout layout = OrderLayout::of(_rows->face(row), band.width());
    // The label is made once and reused for every value lifted later.
    if (!_lifted) {
        _lifted = new QLabel(this);
        _lifted->setObjectName(QStringLiteral("liftedValue"));
        _lifted->setTextFormat(Qt::PlainText);
        _lifted->setWordWrap(true);
        _lifted->setFont(fonts().value);
        _lifted->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        _lifted->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    const QRect box = layout.values.at(value).translated(band.topLeft());
    _lifted->setText(_rows->face(row).infos.at(value).value);
    // At least the value's rect, or taller if the label's own wrapping needs more, as it may wrap
    // differently from wrapLines.
    _lifted->setGeometry(box.left(), box.top(), box.width(), qMax(box.height(), _lifted->heightForWidth(box.width())));
    _lifted->show();
    marks.liftedRow = row;
    marks.liftedValue = value;
    // Repaints the card so the painter stops drawing the value beneath the label.
    update(band);
}

void OrderList::_drop()
{
    OrderMarks &marks = _painter->marks;
    // The selection is cleared before hiding, so a later lift does not show an old selection.
    if (_lifted && _lifted->isVisible()) {
        _lifted->setSelection(0, 0);
        _lifted->hide();
    }
    // Repaints the card so the painter draws its value again.
    if (marks.liftedRow >= 0)
        update(rowRect(marks.liftedRow));
    marks.liftedRow = -1;
    marks.liftedValue = -1;
}

} // namespace velmora
