#pragma once

#include <QLabel>

namespace velmora {

// A one-line plain-text label that cuts its text with an ellipsis when it is
// narrower than the text. text() stays the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    // Up to `lines` lines wrapped at word boundaries, the last one cut with
    // the ellipsis; one at first.
    void setMaxLines(int lines);
    int maxLines() const { return _maxLines; }

    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return _maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _maxLines = 1;
};

} // namespace velmora
