#pragma once

#include <QAbstractButton>

namespace velmora {

// An on/off switch: a rounded track with a round thumb, in the theme's
// primary colour when on. It is checkable; `clicked(bool)` reports only the
// member's changes, so a view that shows a value set elsewhere calls
// setChecked without hearing itself.
class SwitchButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit SwitchButton(QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmora
