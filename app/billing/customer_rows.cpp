/*
 * CustomerRows reads a list reply once into Customer records with their texts already formatted.
 * It keeps the rows a search lists as indexes into those records and answers for them by column
 * and role. CustomerCardPainter draws one narrow card per row by reading the same model's roles
 * from sibling columns of the painted index. setItems runs retranslate and then setQuery, so each
 * reply rebuilds both the money and date texts and the listed indexes. retranslate on its own only
 * refreshes texts.
 */
#include "billing/customer_rows.h"

#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/desk_model_table.h"
#include "ui/common/fonts.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/tint_circle.h"
#include "ui/common/ui_text.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// Card insets are 16 left and right and 10 top and bottom, and the badge is a circle 36 across; 16
// + 36 + 12 gives the 64 below.
constexpr int kAcross = 16;
constexpr int kDown = 10;
constexpr int kBadge = 36;
constexpr int kBadgeGap = 12; // the dividers start under the text, 64 in

QFont nameFont()
{
    return bodyFont(14, QFont::Bold);
}

QFont subtitleFont()
{
    return bodyFont(12.5);
}

// Returns the first character of the trimmed name, upper-cased, so "  amina" gives "A" and a blank
// name gives "?".
QString initialOf(const QString &name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("?");
    // A high surrogate with a unit after it takes two UTF-16 units, so a character outside the
    // basic plane is not cut in half.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

} // namespace

// Compares against ASCII '0' to '9' only, so digits of other scripts are dropped along with spaces
// and signs.
QString digitsOf(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

// Keeps the trimmed, lower-cased query for the name rule. Its digits feed the phone rule only when
// there are at least three. For example, "Ann 07" has the digits "07", so only the name rule
// applies to it.
CustomerSearch::CustomerSearch(const QString &query) : _lower(query.trimmed().toLower())
{
    QString digits = digitsOf(_lower);
    if (digits.size() < 3)
        return;
    // Only one zero is stripped, so "012" leaves "12" and the phone rule can run on just two
    // digits.
    if (digits.startsWith(QLatin1Char('0')))
        digits.remove(0, 1);
    _digits = digits;
}

// The name rule is tried first and the phone rule after it. A mixed query such as "ann 0712" fails
// the name but can still match through its digits "712".
bool CustomerSearch::matches(const QString &lowerName, const QString &phoneDigits) const
{
    if (_lower.isEmpty() || lowerName.contains(_lower))
        return true;
    return !_digits.isEmpty() && phoneDigits.contains(_digits);
}

CustomerRows::CustomerRows(QObject *parent) : QAbstractTableModel(parent), _bold(bodyFont(13.5, QFont::Bold)) {}

// Rebuilds every record and stores each lower-cased name and each phone's digits once, so a
// keystroke's search only compares strings.
void CustomerRows::setItems(const QList<QJsonObject> &items)
{
    _all.clear();
    _all.reserve(items.size());
    for (const QJsonObject &item : items) {
        Customer customer;
        customer.item = item;
        customer.name = fieldText(item, "name");
        customer.lowerName = customer.name.toLower();
        customer.phone = fieldText(item, "phone");
        customer.phoneDigits = digitsOf(customer.phone);
        const QString orders = textForm(item.value(QStringLiteral("total_orders")));
        // An absent or empty count shows as "0", which also selects the singular-free wording in
        // SubtitleRole.
        customer.orders = orders.isEmpty() ? QStringLiteral("0") : orders;
        customer.inactive = fieldText(item, "status") == QLatin1String("inactive");
        _all.append(std::move(customer));
    }
    // spent and last are filled only by retranslate, so it must run over the new records. setQuery
    // then reapplies the held query inside a model reset.
    retranslate();
    setQuery(_query);
}

// Reloads the four labels and reformats each customer's total in money and last order in the
// current uiLang. It then signals a change over every listed cell, so views repaint without a
// reset.
void CustomerRows::retranslate()
{
    const QString lang = uiLang();
    _activeLabel = uiText(QStringLiteral("active_customer"));
    _inactiveLabel = uiText(QStringLiteral("inactive"));
    _once = uiText(QStringLiteral("times_1"));
    _times = uiText(QStringLiteral("times_n"));
    for (Customer &customer : _all) {
        customer.spent = money(fieldNumber(customer.item, "total_spent"));
        customer.last = when(lang, fieldText(customer.item, "last_order"));
    }
    // Nothing is signalled when no row is listed, since index(-1, ...) would be invalid.
    if (!_listed.isEmpty())
        emit dataChanged(index(0, 0), index(int(_listed.size()) - 1, Column::columns - 1));
}

// The search is built from the raw query and the trimmed text is stored for query(). _listed keeps
// the matches in reply order.
void CustomerRows::setQuery(const QString &query)
{
    const CustomerSearch search(query);
    beginResetModel();
    _query = query.trimmed();
    _listed.clear();
    for (qsizetype i = 0; i < _all.size(); ++i)
        if (search.listsAll() || search.matches(_all.at(i).lowerName, _all.at(i).phoneDigits))
            _listed.append(int(i));
    endResetModel();
}

// Maps the view row through _listed to its record in _all.
QJsonObject CustomerRows::item(int row) const
{
    return row >= 0 && row < _listed.size() ? _all.at(_listed.at(row)).item : QJsonObject();
}

int CustomerRows::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows.
    return parent.isValid() ? 0 : int(_listed.size());
}

int CustomerRows::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(Column::columns);
}

QVariant CustomerRows::data(const QModelIndex &index, int role) const
{
    // A valid index never has a negative row, so only the upper bound is checked.
    if (!index.isValid() || index.row() >= _listed.size())
        return {};
    const Customer &row = _all.at(_listed.at(index.row()));
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case Column::customer: return row.name;
        case Column::phone: return row.phone;
        case Column::timesPaid: return row.orders;
        case Column::totalPaid: return row.spent;
        case Column::lastPayment: return row.last;
        case Column::status: return row.inactive ? _inactiveLabel : _activeLabel;
        default: return {};
        }
    case Qt::FontRole:
        // The name and the total are bold, matching the card, which draws both in nameFont.
        if (column == Column::customer || column == Column::totalPaid)
            return _bold;
        return {};
    case DeskModelTable::MutedRole:
        // true only for the last payment column and false in every other column.
        return column == Column::lastPayment;
    case DeskModelTable::PillColorRole:
        if (column == Column::status)
            return QColor::fromRgb(row.inactive ? StatusColors::cancelled : StatusColors::done);
        return {};
    // The custom roles answer on any column; the painter asks for them on the customer and phone
    // siblings.
    case Role::InitialRole:
        return initialOf(row.name);
    case Role::InactiveRole:
        return row.inactive;
    case Role::SubtitleRole: {
        // An order count of exactly "1" takes the singular text. Any other count fills {n}, so "3"
        // gives times_n with n = 3, shown after the phone and " · ".
        const QString times =
            row.orders == QLatin1String("1") ? _once : fill(_times, {{QStringLiteral("n"), row.orders}});
        return row.phone + QStringLiteral(" · ") + times;
    }
    default:
        return {};
    }
}

CustomerCardPainter::CustomerCardPainter(QObject *parent) : QAbstractItemDelegate(parent)
{
    // The height is the larger of the badge and the two text lines plus a 2 pixel gap, with 10
    // above and below. For example, with line spacings of 19 and 17, the text takes 38 and the row
    // 58.
    const int text = QFontMetrics(nameFont()).lineSpacing() + 2 + QFontMetrics(subtitleFont()).lineSpacing();
    _height = qMax(kBadge, text) + 2 * kDown;
}

QSize CustomerCardPainter::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The width follows the view and the height is the same for every index.
    return QSize(option.rect.width(), _height);
}

void CustomerCardPainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The painted index may be any column, so each value is read from the sibling column that
    // provides it.
    const QModelIndex name = index.siblingAtColumn(CustomerRows::customer);
    const bool inactive = name.data(CustomerRows::InactiveRole).toBool();
    const ThemeColors colours = currentColors();
    const QRect inner = option.rect.adjusted(kAcross, kDown, -kAcross, -kDown);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QColor badgeColour = inactive ? colours.muted : QColor::fromRgb(BrandColors::blue);
    // The badge sits at the inner left edge, centred vertically.
    const QRect badge(inner.left(), inner.top() + (inner.height() - kBadge) / 2, kBadge, kBadge);
    QPainterPath circle;
    circle.addEllipse(badge);
    // The circle gets a tinted fill and the letter is drawn in the full colour.
    paintTint(painter, circle, badgeColour);
    painter->setFont(bodyFont(15, QFont::Bold));
    painter->setPen(badgeColour);
    painter->drawText(badge, Qt::AlignCenter, name.data(CustomerRows::InitialRole).toString());

    // The end first: the name and its line take what is left.
    painter->setFont(nameFont());
    // The metrics are copied while nameFont is set and reused after later font changes for the
    // name line's size.
    const QFontMetrics bold = painter->fontMetrics();
    int endWidth = 0;
    if (inactive) {
        const QString label = index.siblingAtColumn(CustomerRows::status).data().toString();
        // The pill is capped at half the inner width and at the badge's height.
        const QSize pill = Pill::sizeFor(label).boundedTo(QSize(inner.width() / 2, kBadge));
        endWidth = pill.width();
        // Placing its left edge at inner.right() - width + 1 makes the pill end exactly on
        // inner.right().
        Pill::paint(painter, QRect(QPoint(inner.right() - pill.width() + 1, inner.center().y() - pill.height() / 2), pill),
                  label, QColor::fromRgb(StatusColors::cancelled));
    } else {
        const QString spent = index.siblingAtColumn(CustomerRows::totalPaid).data().toString();
        // The total is measured with one spare pixel and capped at half the width; a longer total
        // is elided.
        endWidth = qMin(inner.width() / 2, bold.horizontalAdvance(spent) + 1);
        painter->setPen(colours.text);
        painter->drawText(QRect(inner.right() - endWidth + 1, inner.top(), endWidth, inner.height()),
                          Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                          bold.elidedText(spent, Qt::ElideRight, endWidth));
    }

    // The text column starts 12 past the badge, 64 from the card's left edge.
    const int left = badge.right() + 1 + kBadgeGap;
    // A 12 pixel gap is kept before the end item, and the width clamps to 0 on very narrow rows.
    const int width = qMax(0, inner.right() - endWidth - 12 - left);
    painter->setFont(subtitleFont());
    const QFontMetrics small = painter->fontMetrics();
    // The name and subtitle are centred together as one block inside the inner rect.
    const int height = bold.lineSpacing() + 2 + small.lineSpacing();
    const int top = inner.top() + (inner.height() - height) / 2;
    painter->setFont(nameFont());
    painter->setPen(colours.text);
    painter->drawText(QRect(left, top, width, bold.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      bold.elidedText(name.data().toString(), Qt::ElideRight, width));
    painter->setFont(subtitleFont());
    painter->setPen(colours.muted);
    const QString subtitle = index.siblingAtColumn(CustomerRows::phone).data(CustomerRows::SubtitleRole).toString();
    painter->drawText(QRect(left, top + bold.lineSpacing() + 2, width, small.lineSpacing()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      small.elidedText(subtitle, Qt::ElideRight, width));
    // Undoes the save above, so the font, pen and antialiasing do not leak into other rows.
    painter->restore();
}

} // namespace velmora
