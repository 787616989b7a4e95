#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QPainterPath;

namespace velmora {

// Fills `shape` with `color` at 12 % opacity, the tint of badges and chips.
void paintTint(QPainter *painter, const QPainterPath &shape, const QColor &color);

// A round badge: the colour at 12 % opacity with the icon in that colour.
class TintCircle : public QWidget {
    Q_OBJECT

public:
    TintCircle(QString icon, QColor color, int diameter, int iconSize, QWidget *parent = nullptr);

    QString iconName() const { return _icon; }
    QColor color() const { return _color; }
    void setColor(const QColor &color);

    // Paints the badge into `box` (also for pictures drawn without a widget).
    static void paint(QPainter *painter, const QRectF &box, const QString &icon, const QColor &color, qreal iconSize);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _icon;
    QColor _color;
    int _iconSize;
};

} // namespace velmora
