#pragma once

#include <QLabel>

namespace velmora {

// A one-line plain-text label that cuts its text with an ellipsis when it is
// narrower than the text. text() stays the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace velmora
