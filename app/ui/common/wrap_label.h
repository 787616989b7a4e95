#pragma once

#include <QLabel>
#include <QList>

#include <array>
#include <limits>

namespace velmora {

// The lines of `text` in `font` at `width`, as a WrapLabel draws them: each
// paragraph broken between words, or inside a word longer than the line.
QStringList wrapLines(const QString &text, const QFont &font, int width);

// A plain-text label that wraps its text at word boundaries, and inside a
// word too long for its width, so that a long unbroken text (a subject, a
// name, a reference) stays within the label's own space instead of widening
// the page. Its height follows its width; text() stays the whole text.
// At its size hint every paragraph that is not wider than the hint's cap is
// one line. With setWordWrap(false) it never breaks: each paragraph is one
// line, and the label asks for that whole width as its minimum (a figure).
class WrapLabel : public QLabel {
    Q_OBJECT

public:
    explicit WrapLabel(const QString &text = {}, QWidget *parent = nullptr);

    // The lines as they are drawn at `width`.
    QStringList shownLines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wordWrap(); }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int _innerWidth(int width) const;
    // The height the lines take at `width`, wrapped or not.
    int _height(int width) const;
    bool _asLabel(int width) const;

    // A paragraph of the text with its widths on one line, shaped once for
    // the text and font they were measured in: a paragraph that fits its
    // width is one line without being laid out again.
    struct Paragraph {
        QString text;
        qreal natural = 0; // as lines are broken: no trailing blanks
        int whole = 0;     // the least whole pixels that show it on one line
    };
    const QList<Paragraph> &_paragraphs() const;

    mutable QString _shapedText;
    mutable QFont _shapedFont;
    mutable QList<Paragraph> _shaped;
    mutable bool _shapedValid = false;
    // The line counts of the last widths asked for: layouts ask for a few
    // widths in turn, again and again.
    struct Measured {
        int width = std::numeric_limits<int>::min(); // inside the margins
        int lines = 0;
    };
    mutable std::array<Measured, 4> _measured;
    mutable std::size_t _nextMeasured = 0;
};

// A plain-text label of a figure (an amount, a count, a percentage, a date)
// in `font`, named `name` when given: one line, never broken, and as wide as
// it needs (a WrapLabel that does not wrap).
QLabel *figureLabel(const QString &text, const QFont &font, QWidget *parent = nullptr, const char *name = nullptr);

} // namespace velmora
