#pragma once

#include <QComboBox>

namespace velmora {

// A drop-down in the look of the text fields, with a chevron at its end in
// the muted colour of the theme. The wheel turns its choice only while it
// has the keyboard focus (holdWheelForFocus).
class DropDown : public QComboBox {
    Q_OBJECT

public:
    explicit DropDown(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmora
