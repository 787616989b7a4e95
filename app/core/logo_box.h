#pragma once

#include <QPixmap>
#include <QWidget>

namespace velmora {

// The logo mark in a white rounded box of a fixed size.
class LogoBox : public QWidget {
    Q_OBJECT

public:
    LogoBox(int size, int radius, int margin, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _radius;
    int _margin;
    QPixmap _mark;
};

} // namespace velmora
