#pragma once

#include <QColor>
#include <QWidget>

class QPainter;

namespace velmora {

// A status chip: the label in its colour on a light tint of that colour.
class Pill : public QWidget {
    Q_OBJECT

public:
    Pill(QString label, QColor color, QWidget *parent = nullptr);

    QString label() const { return _label; }
    QColor color() const { return _color; }

    // The chip's size for a label, and the chip drawn into `box` (also by
    // views that paint rows without widgets).
    static QSize sizeFor(const QString &label);
    static void paint(QPainter *painter, const QRectF &box, const QString &label, const QColor &color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    QColor _color;
};

} // namespace velmora
