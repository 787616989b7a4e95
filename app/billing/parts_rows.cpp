/*
 * Turns plan JSON objects into painted progress bars and list cards. PartProgress::of derives a
 * fill fraction, a colour and two texts from one plan, and paint lays them out in a box whose
 * height is PartProgress::height(). Progress wraps one plan as a widget and rebuilds its
 * PartProgress when the language changes. PlanRows holds the plans as a flat list model exposed
 * through roles. PlanCardPainter reads those roles and, at paint time, asks the same PlanRows for
 * each row's progress. sizeHint adds up the same gaps that paint uses, so a change to one needs
 * the same change in the other.
 */
#include "billing/parts_rows.h"

#include "core/formats.h"
#include "core/json_fields.h"
#include "ui/common/fonts.h"
#include "ui/common/model_rows.h"
#include "ui/common/pill.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// Bar thickness; the rounded corners use half of it as their radius, which makes the ends fully
// round.
constexpr int kBar = 10;
constexpr int kBarGap = 6;
// kAcross and kDown are the card's inner padding, horizontal and vertical.
constexpr int kAcross = 16;
constexpr int kDown = 14;
// Part of each row's height in sizeHint but cut from the card in paint, so the gap stays
// unpainted.
constexpr int kCardGap = 10; // between one card and the next

QFont amountFont()
{
    return bodyFont(13, QFont::Bold);
}

QFont leftFont()
{
    return bodyFont(13);
}

QFont itemFont()
{
    return bodyFont(15.5, QFont::ExtraBold);
}

QFont customerFont()
{
    return bodyFont(13);
}

} // namespace

// Matches exactly and is case-sensitive; an empty or unknown status gets the progress colour.
QColor partColor(const QString &status)
{
    if (status == QLatin1String("completed"))
        return QColor::fromRgb(StatusColors::done);
    if (status == QLatin1String("late"))
        return QColor::fromRgb(StatusColors::waiting);
    if (status == QLatin1String("collected") || status == QLatin1String("cancelled") ||
        status == QLatin1String("expired"))
        return QColor::fromRgb(StatusColors::cancelled);
    return QColor::fromRgb(StatusColors::progress);
}

// Example: paid 50000 of total 120000 gives a fraction of about 0.417 and the progress colour;
// paid 130000 clamps to 1 and takes the done colour. "left" is read from the plan rather than
// worked out as total minus paid.
PartProgress PartProgress::of(const QJsonObject &plan)
{
    const double paid = fieldNumber(plan, "paid");
    const double total = fieldNumber(plan, "total");
    PartProgress out;
    // The total > 0 check keeps a missing or zero total from dividing by zero.
    out.fraction = total > 0 ? qBound(0.0, paid / total, 1.0) : 0.0;
    out.fill = QColor::fromRgb(out.fraction >= 1 ? StatusColors::done : StatusColors::progress);
    out.paidOfTotal = money(paid) + QStringLiteral(" / ") + money(total);
    out.left = uiText(QStringLiteral("left_word")) + QStringLiteral(": ") + money(fieldNumber(plan, "left"));
    return out;
}

// The widget's fixed height, the card's sizeHint and the text line in paint all use this value, so
// they stay in step.
int PartProgress::height()
{
    return kBar + kBarGap + qMax(QFontMetrics(amountFont()).lineSpacing(), QFontMetrics(leftFont()).lineSpacing());
}

void PartProgress::paint(QPainter *painter, const QRect &box, const QColor &text, const QColor &muted) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The bar sits at the top of the box and spans its full width.
    const QRectF bar(box.left(), box.top(), box.width(), kBar);
    QPainterPath track;
    track.addRoundedRect(bar, kBar / 2.0, kBar / 2.0);
    QColor tint = QColor::fromRgb(StatusColors::progress);
    tint.setAlphaF(0.10f);
    painter->fillPath(track, tint);
    // With a fraction of 0 no fill is drawn at all; clipping to the track keeps a short fill's
    // rounded end inside the track's outline.
    if (fraction > 0) {
        painter->setClipPath(track);
        QPainterPath filled;
        filled.addRoundedRect(QRectF(bar.left(), bar.top(), bar.width() * fraction, kBar), kBar / 2.0, kBar / 2.0);
        painter->fillPath(filled, fill);
        painter->setClipping(false);
    }

    const int top = box.top() + kBar + kBarGap;
    painter->setFont(leftFont());
    const QFontMetrics small = painter->fontMetrics();
    // The "left" text gets at most half the width. Example: width 300 and an advance of 90 give
    // 91, so the paid text below gets 300 − 91 − 12 = 197.
    const int leftWidth = qMin(box.width() / 2, small.horizontalAdvance(left) + 1);
    const QRect line(box.left(), top, box.width(), height() - kBar - kBarGap);
    painter->setPen(muted);
    painter->drawText(line, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                      small.elidedText(left, Qt::ElideRight, leftWidth));
    painter->setFont(amountFont());
    const QFontMetrics bold = painter->fontMetrics();
    // The 12 px gap separates the two texts; qMax keeps the width at 0 or above in very narrow
    // boxes.
    const int start = qMax(0, box.width() - leftWidth - 12);
    painter->setPen(text);
    painter->drawText(QRect(line.left(), line.top(), start, line.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      bold.elidedText(paidOfTotal, Qt::ElideRight, start));
    painter->restore();
}

Progress::Progress(QJsonObject plan, QWidget *parent)
    : QWidget(parent), _plan(std::move(plan)), _shown(PartProgress::of(_plan))
{
    setObjectName(QStringLiteral("progress"));
    // Fixed so the layout gives the widget exactly the height that paint fills.
    setFixedHeight(PartProgress::height());
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(_shown.paidOfTotal);
}

void Progress::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    _shown.paint(&painter, rect(), currentColors().text, currentColors().muted);
}

void Progress::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Rebuilt because the "left" label comes from uiText in the current language.
        _shown = PartProgress::of(_plan);
        update();
    }
}

PlanRows::PlanRows(QObject *parent) : QAbstractListModel(parent) {}

void PlanRows::setPlans(QList<QJsonObject> plans)
{
    // A full reset, so views drop every row at once instead of receiving per-row signals.
    beginResetModel();
    _plans = std::move(plans);
    endResetModel();
}

QJsonObject PlanRows::plan(int row) const
{
    // An out-of-range row gives an empty object, whose progress is a fraction of 0.
    return row >= 0 && row < _plans.size() ? _plans.at(row) : QJsonObject();
}

PartProgress PlanRows::progress(int row) const
{
    return PartProgress::of(plan(row));
}

int PlanRows::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent index has no children.
    return parent.isValid() ? 0 : int(_plans.size());
}

QVariant PlanRows::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= _plans.size())
        return {};
    const QJsonObject &plan = _plans.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return fieldText(plan, "item");
    case SubtitleRole:
        // The separator is added even when the name or phone is empty.
        return fieldText(plan, "name") + QStringLiteral(" · ") + fieldText(plan, "phone");
    case StatusLabelRole:
        return fieldText(plan, "status_label");
    case StatusColorRole:
        return partColor(fieldText(plan, "status"));
    default:
        return {};
    }
}

PlanCardPainter::PlanCardPainter(const PlanRows *rows, QObject *parent) : QAbstractItemDelegate(parent), _rows(rows)
{
}

QSize PlanCardPainter::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    // The header's height is the taller of the item line and a pill, measured from a one-character
    // pill.
    const int head = qMax(QFontMetrics(itemFont()).lineSpacing(), Pill::sizeFor(QStringLiteral("X")).height());
    // Top padding, header, a 3 px gap, the customer line, a 10 px gap, the progress block, bottom
    // padding and the card gap, in the same order paint uses them.
    const int height = kDown + head + 3 + QFontMetrics(customerFont()).lineSpacing() + 10 + PartProgress::height() +
                       kDown + kCardGap;
    return QSize(option.rect.width(), height);
}

void PlanCardPainter::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const QRect card = option.rect.adjusted(0, 0, 0, -kCardGap);
    paintRowCard(painter, card, option.state);
    const QRect inner = card.adjusted(kAcross, kDown, -kAcross, -kDown);
    const ThemeColors colours = currentColors();

    const QString label = index.data(PlanRows::StatusLabelRole).toString();
    // The pill is capped at half the inner width and 100 px high.
    const QSize pill = Pill::sizeFor(label).boundedTo(QSize(inner.width() / 2, 100));
    painter->setFont(itemFont());
    const QFontMetrics bold = painter->fontMetrics();
    const int head = qMax(bold.lineSpacing(), pill.height());
    // Without a label no pill is drawn, and the item text takes the full width.
    if (!label.isEmpty())
        Pill::paint(painter, QRect(QPoint(inner.right() - pill.width() + 1, inner.top() + (head - pill.height()) / 2), pill),
                  label, index.data(PlanRows::StatusColorRole).value<QColor>());
    const int start = qMax(0, inner.width() - (label.isEmpty() ? 0 : pill.width() + 12));
    painter->setPen(colours.text);
    painter->drawText(QRect(inner.left(), inner.top(), start, head), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      bold.elidedText(index.data().toString(), Qt::ElideRight, start));

    painter->setFont(customerFont());
    const QFontMetrics small = painter->fontMetrics();
    const int customerTop = inner.top() + head + 3;
    painter->setPen(colours.muted);
    painter->drawText(QRect(inner.left(), customerTop, inner.width(), small.lineSpacing()),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      small.elidedText(index.data(PlanRows::SubtitleRole).toString(), Qt::ElideRight, inner.width()));

    const int progressTop = customerTop + small.lineSpacing() + 10;
    // Progress is not exposed as a role; it is fetched from _rows by row number, so _rows must be
    // the model this index belongs to.
    _rows->progress(index.row())
        .paint(painter, QRect(inner.left(), progressTop, inner.width(), PartProgress::height()), colours.text,
               colours.muted);
}

} // namespace velmora
