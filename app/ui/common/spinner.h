#pragma once

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

class QPushButton;

namespace velmora {

class Busy;

// A small turning arc, turning only while it is shown. Without a colour of
// its own it takes the theme's primary colour at each paint.
class Spinner : public QWidget {
public:
    Spinner(int size, qreal stroke, std::optional<QColor> color = std::nullopt, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    qreal _stroke;
    std::optional<QColor> _color;
    int _angle = 0;
    QTimer _timer;
};

// While `busy` is busy, a small spinner takes the place of the filled
// button's label (the label keeps its room, and its text follows a language
// change meanwhile); the button becomes one of the controls `busy` disables.
void spinWhileBusy(QPushButton *button, Busy *busy);

} // namespace velmora
