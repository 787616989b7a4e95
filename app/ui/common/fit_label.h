#pragma once

#include <QLabel>

namespace velmora {

// A one-line plain-text label whose font shrinks, down to a third of its
// size, so that the whole text fits the width it is given. text() stays the
// whole text; the colour and alignment are the label's own.
class FitLabel : public QLabel {
    Q_OBJECT

public:
    explicit FitLabel(const QFont &font, QWidget *parent = nullptr);

    // The font the text is drawn in at the current width.
    QFont fittedFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmora
