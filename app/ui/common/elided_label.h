#pragma once

#include <QLabel>

namespace velmora {

// A plain-text label that cuts its text with an ellipsis when it does not fit:
// on one line, or wrapped (at word boundaries, else anywhere) over at most
// the lines set with setMaxLines. text() stays the whole text.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);

    // More than one line makes the label's height follow its width.
    void setMaxLines(int lines);
    int maxLines() const { return _maxLines; }
    // Where the last line is cut: at its end (the default), or at its start
    // for a text whose end matters most (an amount after a reference).
    void setElideMode(Qt::TextElideMode mode);
    // The lines as they are drawn at `width`, the last one cut when needed.
    QStringList shownLines(int width) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return _maxLines > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _maxLines = 1;
    Qt::TextElideMode _mode = Qt::ElideRight;
};

} // namespace velmora
