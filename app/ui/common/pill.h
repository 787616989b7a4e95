#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// A status chip: the label in its colour on a light tint of that colour.
class Pill : public QWidget {
    Q_OBJECT

public:
    Pill(QString label, QColor color, QWidget *parent = nullptr);

    QString label() const { return _label; }
    QColor color() const { return _color; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _label;
    QColor _color;
};

} // namespace velmora
