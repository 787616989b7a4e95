#pragma once

#include <QJsonValue>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace velmora {

// A row of vertical bars with a tip per bar (shown on a click, and kept
// while the pointer stays on the slot, or while the mouse rests on it) and sparse labels under them. The chart keeps no
// state: it draws from what it was given. With no values it takes no room.
class BarChart : public QWidget {
    Q_OBJECT

public:
    // One label and one tip per value; a label shows only at every
    // `labelEvery`-th place counted back from the last bar (so the last has one).
    BarChart(QList<double> values, QStringList labels, QStringList tips, qreal height, int labelEvery,
             QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Bar i within the widget at its current width.
    QRectF barRect(int index) const;
    QColor barColor(int index) const;
    // The label slot i shows: its label or "".
    QString shownLabel(int index) const;
    // The slot under a point of the bar area, or -1.
    int slotAt(const QPointF &point) const;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qreal _slotWidth() const;
    void _showTip(int index, const QPoint &at);

    QList<double> _values;
    QStringList _labels;
    QStringList _tips;
    qreal _height;
    int _labelEvery;
    int _pressed = -1; // the slot the left button went down on
};

// A count of payments in words: "1 payment" for 1 (also 1.0), else
// "{n} payments" with the count's text form, "0" when no count is given.
QString countLabel(const QJsonValue &count);

// The short text of a date "yyyy-mm-dd": "5 Mar" for 2026-03-05 in English;
// a text that is not three parts split at "-" comes back as it is.
QString dayLabel(const QString &date);

} // namespace velmora
