#pragma once

#include <QLabel>

namespace velmora {

// The lines of `text` in `font` at `width`, as a WrapLabel draws them: each
// paragraph broken between words, or inside a word longer than the line.
QStringList wrapLines(const QString &text, const QFont &font, int width);

// A plain-text label that wraps its text at word boundaries, and inside a
// word too long for its width, so that a long unbroken text (a subject, a
// name, a reference) stays within the label's own space instead of widening
// the page. Its height follows its width; text() stays the whole text.
class WrapLabel : public QLabel {
    Q_OBJECT

public:
    explicit WrapLabel(const QString &text = {}, QWidget *parent = nullptr);

    // The lines as they are drawn at `width`.
    QStringList shownLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _innerWidth(int width) const;
    bool _asLabel(int width) const;

    struct Measured {
        int width = -1;
        QString text;
        QFont font;
        int lines = 0;
    };
    mutable Measured _measured;
};

} // namespace velmora
