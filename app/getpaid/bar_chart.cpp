/*
 * Draws a fixed-height row of rounded bars for a list of values, with a baseline, a row of labels
 * under it, and a tip per bar. The bars and the tips share one slot layout, with the widget's
 * width split evenly among the values, so barRect and slotAt place and hit-test in the same way. A
 * tip shows when the pointer hovers a bar (the ToolTip event), or on a left click that is pressed
 * and released on the same slot. Once shown, the tip is moved to stand centred above its bar. The
 * free functions build the count and day texts in the app's language.
 */
#include "getpaid/bar_chart.h"

#include "core/app_state.h"
#include "core/formats.h"
#include "core/json_fields.h"
#include "core/translations.h"
#include "ui/common/fonts.h"
#include "ui/common/theme.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QToolTip>

#include <algorithm>

namespace velmora {

namespace {

constexpr qreal kSlotMargin = 1;
constexpr qreal kBaseline = 1;
constexpr qreal kLabelGap = 4;
constexpr qreal kLabelSize = 10.5;
constexpr qreal kRadius = 4;
// The least share of the chart's height a bar takes, so a zero, negative or tiny value still draws
// a sliver.
constexpr qreal kSliver = 0.02;
constexpr int kTipGap = 6; // between a tip and the top of its bar

// Without an application state, labels fall back to a fixed language code.
QString appLang()
{
    const AppState *state = AppState::instance();
    return state ? state->api.lang : QStringLiteral("sw");
}

QFont labelFont()
{
    return bodyFont(kLabelSize);
}

int labelRowHeight()
{
    return QFontMetrics(labelFont()).height();
}

} // namespace

BarChart::BarChart(QList<double> values, QStringList labels, QStringList tips, qreal height, int labelEvery,
                   QWidget *parent)
    : QWidget(parent), _values(std::move(values)), _labels(std::move(labels)), _tips(std::move(tips)),
      _height(height), _labelEvery(std::max(1, labelEvery))
{
    setObjectName(QStringLiteral("barChart"));
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // No values collapse the widget to nothing; otherwise the height is the bar area, the
    // baseline, the gap and one label row.
    if (_values.isEmpty())
        setFixedHeight(0);
    else
        setFixedHeight(qCeil(_height + kBaseline + kLabelGap) + labelRowHeight());
}

QSize BarChart::sizeHint() const
{
    if (_values.isEmpty())
        return {0, 0};
    // About 24 pixels a bar by preference and 4 at least; the height is the fixed one set in the
    // constructor.
    return {int(_values.size()) * 24, height()};
}

QSize BarChart::minimumSizeHint() const
{
    return _values.isEmpty() ? QSize(0, 0) : QSize(int(_values.size()) * 4, height());
}

qreal BarChart::_slotWidth() const
{
    return _values.isEmpty() ? 0 : qreal(width()) / qreal(_values.size());
}

// Heights are scaled to the largest value. Example: values {2, 8, 0, 4} at width 200 give slot 50,
// room 48, bar width 26.88, and index 0 a left of 1 + 10.56 = 11.56 and a quarter of the height.
// Index 2 gets the 0.02 sliver, as every bar does when no value is positive.
QRectF BarChart::barRect(int index) const
{
    if (index < 0 || index >= _values.size())
        return {};
    const double top = std::max(0.0, *std::max_element(_values.begin(), _values.end()));
    const double share = top > 0 ? std::clamp(_values[index] / top, kSliver, 1.0) : kSliver;
    const qreal slot = _slotWidth();
    const qreal room = std::max<qreal>(0, slot - 2 * kSlotMargin);
    // Few bars are drawn slimmer within their slot than many.
    const qreal barWidth = room * (_values.size() <= 10 ? 0.56 : 0.72);
    const qreal barHeight = _height * share;
    const qreal left = index * slot + kSlotMargin + (room - barWidth) / 2;
    return {left, _height - barHeight, barWidth, barHeight};
}

QColor BarChart::barColor(int index) const
{
    // Only a positive value gets the brand colour; zero, negative or out-of-range ones get the
    // theme's pale fill.
    if (index >= 0 && index < _values.size() && _values[index] > 0)
        return QColor::fromRgba(BrandColors::blue);
    return QColor::fromRgba(isDarkTheme() ? 0xFF1A3348 : 0xFFEEF4F9);
}

QString BarChart::shownLabel(int index) const
{
    if (index < 0 || index >= _labels.size())
        return {};
    const qsizetype count = _values.size();
    // Counted back from the last slot, so the rightmost is always labelled. With 7 values and
    // labelEvery 3, indices 6, 3 and 0 are shown.
    return (count - 1 - index) % _labelEvery == 0 ? _labels[index] : QString();
}

int BarChart::slotAt(const QPointF &point) const
{
    // Only the bar area counts, not the baseline or label row. The min keeps a point at the right
    // edge from rounding past the last slot.
    if (_values.isEmpty() || point.y() < 0 || point.y() >= _height || point.x() < 0 || point.x() >= width())
        return -1;
    return std::min(int(point.x() / _slotWidth()), int(_values.size()) - 1);
}

void BarChart::_showTip(int index, const QPoint &at)
{
    if (index < 0 || index >= _tips.size()) {
        QToolTip::hideText();
        return;
    }
    const QRectF bar = barRect(index);
    const QFontMetrics metrics(QToolTip::font());
    // A first guess above the bar, since the tip's size is not yet known. The slot rect passed
    // makes the tip hide once the pointer leaves that slot.
    const QPoint above(at.x(), int(bar.top()) - metrics.height() - 16);
    const QRect slot(int(index * _slotWidth()), 0, qCeil(_slotWidth()), qCeil(_height));
    QToolTip::showText(mapToGlobal(above), _tips[index], this, slot);
    // The tip's size is known once it shows: then it stands above its bar,
    // centred on it, its bottom clear of the bar's top, whole on the screen.
    QWidget *tip = nullptr;
    // The shown tip is found as a visible top-level widget of Qt's tip label class; if none is
    // found, the first guess stays.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->inherits("QTipLabel") && widget->isVisible())
            tip = widget;
    if (!tip)
        return;
    const QPoint top = mapToGlobal(QPoint(qRound(bar.center().x()), qFloor(bar.top())));
    QRect box(QPoint(0, 0), tip->size());
    box.moveBottom(top.y() - kTipGap);
    box.moveLeft(top.x() - box.width() / 2);
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // Kept whole across the screen's width. For example, with an area from 0 to 1919 and a tip
        // 200 wide, its left stays within 0 to 1720. At the top it is only pushed down, so it may
        // then cover the bar.
        box.moveLeft(qBound(area.left(), box.left(), qMax(area.left(), area.right() - box.width() + 1)));
        if (box.top() < area.top())
            box.moveTop(area.top());
    }
    tip->move(box.topLeft());
}

bool BarChart::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        _showTip(slotAt(help->pos()), help->pos());
        // Handled here in every case, so no default tip appears; a point outside every bar hides
        // the tip.
        return true;
    }
    return QWidget::event(event);
}

void BarChart::mousePressEvent(QMouseEvent *event)
{
    // Only a left press records its slot; any other button clears it, so a later release shows
    // nothing.
    _pressed = event->button() == Qt::LeftButton ? slotAt(event->position()) : -1;
    event->accept();
}

void BarChart::mouseReleaseEvent(QMouseEvent *event)
{
    // Shown on the release: a tip shown on the press would be hidden again
    // by the release, as every tip is by a mouse button.
    const QPoint at = event->position().toPoint();
    const int slot = slotAt(at);
    if (event->button() == Qt::LeftButton && slot >= 0 && slot == _pressed)
        _showTip(slot, at);
    _pressed = -1;
    event->accept();
}

void BarChart::paintEvent(QPaintEvent *)
{
    if (_values.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < _values.size(); ++i) {
        const QRectF bar = barRect(i);
        // Rounded at the top only.
        const qreal radius = std::min({kRadius, bar.width() / 2, bar.height()});
        QPainterPath path(bar.bottomLeft());
        path.lineTo(bar.left(), bar.top() + radius);
        path.arcTo(QRectF(bar.left(), bar.top(), 2 * radius, 2 * radius), 180, -90);
        path.lineTo(bar.right() - radius, bar.top());
        path.arcTo(QRectF(bar.right() - 2 * radius, bar.top(), 2 * radius, 2 * radius), 90, -90);
        path.lineTo(bar.bottomRight());
        path.closeSubpath();
        painter.fillPath(path, barColor(i));
    }
    // The one-pixel baseline is drawn without antialiasing so it stays sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(QRectF(0, _height, width(), kBaseline),
                     QColor::fromRgba(isDarkTheme() ? 0xFF2A4560 : 0xFFD5E3EE));

    painter.setFont(labelFont());
    painter.setPen(muted(this));
    const qreal top = _height + kBaseline + kLabelGap;
    // Label slots are split by the label count, which may differ from the bar count.
    const qreal slot = _labels.isEmpty() ? 0 : qreal(width()) / qreal(_labels.size());
    for (int i = 0; i < _labels.size(); ++i) {
        const QString text = shownLabel(i);
        if (text.isEmpty())
            continue;
        const QRectF box(i * slot, top, slot, labelRowHeight());
        painter.save();
        // Clipped so a long label cannot spill into its neighbours.
        painter.setClipRect(box);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
        painter.restore();
    }
}

QString countLabel(const QJsonValue &count)
{
    const QString lang = appLang();
    // Exactly 1 takes the singular text; a count that is not a number reads as 0.
    if (count.isDouble() && count.toDouble() == 1)
        return tr(lang, QStringLiteral("payment_1"));
    const QString number = count.isDouble() ? textForm(count) : QStringLiteral("0");
    return tr(lang, QStringLiteral("payments_n")).replace(QLatin1String("{n}"), number);
}

QString dayLabel(const QString &date)
{
    // Expects three dash-separated parts, year, month and day; any other shape is returned
    // unchanged.
    const QStringList parts = date.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return date;
    bool dayWhole = false;
    const int dayNumber = parts[2].toInt(&dayWhole);
    // A numeric day loses its leading zero ("07" becomes "7"); a non-numeric month is taken as the
    // first.
    const QString day = dayWhole ? QString::number(dayNumber) : parts[2];
    bool monthWhole = false;
    int month = parts[1].toInt(&monthWhole);
    if (!monthWhole)
        month = 1;
    return day + QLatin1Char(' ') + monthShort(appLang(), month);
}

} // namespace velmora
