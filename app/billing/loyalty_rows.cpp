/*
 * Draws a loyalty card's stamps and the list of loyalty members. Stamps lays out one circle per
 * needed stamp in rows that wrap with its width, filling the first ones in gold, and reports its
 * height for a given width so layouts can give it room. MemberRows holds the member objects and
 * answers a name, a two-line subtitle and a ready flag. MemberCardPainter reads these back by role
 * to draw each card, adding the "redeem" icon when the member is ready.
 */
#include "billing/loyalty_rows.h"

#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/model_rows.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace velmora {

namespace {

constexpr int kAcross = 16;
constexpr int kDown = 12;
constexpr int kCardGap = 8;
constexpr int kMark = 24;

QFont titleFont()
{
    return bodyFont(14.5, QFont::Bold);
}

QFont lineFont()
{
    return bodyFont(12.5);
}

} // namespace

Stamps::Stamps(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("stamps"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    // Height-for-width makes the layout ask heightForWidth once the width is known.
    setSizePolicy(policy);
}

void Stamps::setStamps(qint64 needed, qint64 filled)
{
    // A negative need counts as none, and filled stays within 0 and the need, so 12 filled out of
    // 10 draws 10.
    _needed = qMax<qint64>(0, needed);
    _filled = std::clamp<qint64>(filled, 0, _needed);
    // The height depends on the count, so the layout is told to ask again.
    updateGeometry();
    update();
}

int Stamps::_perRow(int width) const
{
    // The last circle needs no gap after it, hence width + gap; each row holds at least one circle
    // even when it is narrower than a circle.
    return qMax(1, (width + kGap) / (kCircle + kGap));
}

int Stamps::heightForWidth(int width) const
{
    if (_needed == 0)
        return 0;
    // Rounds up, so 10 stamps at 4 per row take 3 rows, and the gap after the last row is dropped.
    // The 64-bit product is capped at the largest widget size.
    const qint64 rows = (_needed + _perRow(width) - 1) / _perRow(width);
    return int(qMin<qint64>(QWIDGETSIZE_MAX, rows * (kCircle + kGap) - kGap));
}

QSize Stamps::sizeHint() const
{
    // Before the first layout the width is 0, so ten circles across are assumed.
    const int across = width() > 0 ? width() : 10 * (kCircle + kGap);
    return QSize(across, heightForWidth(across));
}

QSize Stamps::minimumSizeHint() const
{
    return QSize(kCircle, 0);
}

void Stamps::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor gold = QColor::fromRgb(BrandColors::gold);
    QColor ring(Qt::white);
    ring.setAlphaF(0.54f);
    const int perRow = _perRow(width());
    const int step = kCircle + kGap;
    // Only the rows the paint asks for.
    const qint64 firstRow = qMax(0, event->rect().top()) / step;
    const qint64 lastRow = qMax(0, event->rect().bottom()) / step;
    for (qint64 row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < perRow; ++column) {
            const qint64 index = row * perRow + column;
            // Indices only grow from here, so the first one past the need ends the whole paint.
            if (index >= _needed)
                return;
            // Inset 1 px and 2 px smaller, so the 2 px pen stays inside the cell.
            const QRectF circle(column * step + 1, row * step + 1, kCircle - 2, kCircle - 2);
            // The first _filled circles are filled gold; the rest are white rings at 54% opacity.
            const bool full = index < _filled;
            painter.setPen(QPen(full ? gold : ring, 2));
            painter.setBrush(full ? QBrush(gold) : Qt::NoBrush);
            painter.drawEllipse(circle);
        }
    }
}

QString memberLine(const QJsonObject &member)
{
    // For a member with five visits this reads "<phone> · 5 <visits> · <spent as money>".
    return fieldText(member, "phone") + QStringLiteral(" · ") + QString::number(fieldCount(member, "visits")) +
           QLatin1Char(' ') + uiText(QStringLiteral("visits")) + QStringLiteral(" · ") +
           money(fieldNumber(member, "spent"));
}

MemberRows::MemberRows(QObject *parent) : QAbstractListModel(parent) {}

void MemberRows::setMembers(QList<QJsonObject> members)
{
    beginResetModel();
    _members = std::move(members);
    endResetModel();
}

QJsonObject MemberRows::member(int row) const
{
    // A row out of range gives an empty object.
    return row >= 0 && row < _members.size() ? _members.at(row) : QJsonObject();
}

int MemberRows::rowCount(const QModelIndex &parent) const
{
    // A flat list, so no row has children.
    return parent.isValid() ? 0 : int(_members.size());
}

QVariant MemberRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _members.size())
        return {};
    const QJsonObject &member = _members.at(index.row());
    switch (role) {
    case Qt::DisplayRole: {
        const QString name = fieldText(member, "name");
        // A member without a name is shown by phone.
        return name.isEmpty() ? fieldText(member, "phone") : name;
    }
    case SubtitleRole:
        // Two lines, whatever the server's wording holds.
        return fieldText(member, "progress").replace(QLatin1Char('\n'), QLatin1Char(' ')) + QLatin1Char('\n') +
               memberLine(member);
    case ReadyRole:
        return fieldTrue(member, "ready");
    default:
        return {};
    }
}

MemberCardPainter::MemberCardPainter(QObject *parent) : QAbstractItemDelegate(parent) {}

QSize MemberCardPainter::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The title line, 3 px and two subtitle lines, at least the mark's height, plus the card's
    // padding and the gap below it.
    const int text = QFontMetrics(titleFont()).lineSpacing() + 3 + 2 * QFontMetrics(lineFont()).lineSpacing();
    return QSize(option.rect.width(), 2 * kDown + qMax(text, kMark) + kCardGap);
}

void MemberCardPainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The bottom kCardGap is left empty to separate the cards.
    const QRect card = option.rect.adjusted(0, 0, 0, -kCardGap);
    paintRowCard(painter, card, option.state);
    const QRect inner = card.adjusted(kAcross, kDown, -kAcross, -kDown);
    const ThemeColors colours = currentColors();
    const bool ready = index.data(MemberRows::ReadyRole).toBool();
    // A ready member gives up the mark's width plus 12 px to the icon at the end.
    const int room = qMax(0, inner.width() - (ready ? kMark + 12 : 0));
    if (ready)
        paintIcon(painter, QRectF(inner.right() - kMark + 1, inner.top() + (inner.height() - kMark) / 2, kMark, kMark),
                  QStringLiteral("redeem"), kMark, QColor::fromRgb(BrandColors::gold));

    painter->setFont(titleFont());
    const QFontMetrics bold = painter->fontMetrics();
    painter->setPen(colours.text);
    painter->drawText(QRect(inner.left(), inner.top(), room, bold.lineSpacing()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      bold.elidedText(index.data().toString(), Qt::ElideRight, room));
    painter->setFont(lineFont());
    const QFontMetrics small = painter->fontMetrics();
    painter->setPen(colours.muted);
    int top = inner.top() + bold.lineSpacing() + 3;
    // The subtitle's two lines are drawn one under the other, each cut to the room left.
    for (const QString &line : index.data(MemberRows::SubtitleRole).toString().split(QLatin1Char('\n'))) {
        painter->drawText(QRect(inner.left(), top, room, small.lineSpacing()),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          small.elidedText(line, Qt::ElideRight, room));
        top += small.lineSpacing();
    }
}

} // namespace velmora
