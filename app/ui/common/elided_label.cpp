/*
 * Draws a plain-text label cut with an ellipsis to fit its width, on one line or wrapped over a
 * set number of lines. shownLines splits the text for a given width, and both heightForWidth and
 * paintEvent call it, so the height the layout reserves matches what is drawn. setMaxLines turns
 * height-for-width on once more than one line is allowed. The Ignored horizontal policy lets a
 * layout make the label narrower than its text.
 */
#include "ui/common/elided_label.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace velmora {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setMaxLines(int lines)
{
    // Any count below 1 becomes 1.
    _maxLines = qMax(1, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(_maxLines > 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void ElidedLabel::setElideMode(Qt::TextElideMode mode)
{
    _mode = mode;
    update();
}

QStringList ElidedLabel::shownLines(int width) const
{
    // Line breaks in the text become spaces.
    QString whole = text();
    whole.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QFontMetrics metrics = fontMetrics();
    // A single line, or no width yet, gives one line elided at that width, never less than 0.
    if (_maxLines == 1 || width <= 0)
        return {metrics.elidedText(whole, _mode, qMax(0, width))};
    QTextLayout layout(whole, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    QStringList lines;
    while (lines.size() < _maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // The last allowed line takes all the text left from its start and cuts it to the width.
        // With a limit of 2 and text that wraps to 3 lines, the second line holds lines two and
        // three, ending in the ellipsis.
        if (lines.size() + 1 == _maxLines) {
            lines << metrics.elidedText(whole.mid(line.textStart()), _mode, width);
            break;
        }
        lines << whole.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // Empty text creates no line, so one empty line is returned and the height still counts one
    // line.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A width of 0 lets a layout squeeze the label fully; the ellipsis shows what was cut.
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize ElidedLabel::sizeHint() const
{
    const QSize hint = QLabel::sizeHint();
    if (_maxLines == 1)
        return hint;
    return QSize(hint.width(), heightForWidth(hint.width()));
}

int ElidedLabel::heightForWidth(int width) const
{
    if (_maxLines == 1)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // For example, 3 lines at a line spacing of 18 with top and bottom margins of 2 give 58.
    return int(shownLines(inner).size()) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    const QStringList lines = shownLines(area.width());
    // One line keeps the label's own alignment over the whole area. Several lines each get a row
    // one line spacing high, keeping only the horizontal alignment and centred vertically in that
    // row.
    if (lines.size() == 1) {
        style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), lines.constFirst(),
                              foregroundRole());
        return;
    }
    const int spacing = fontMetrics().lineSpacing();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect line(area.left(), area.top() + int(i) * spacing, area.width(), spacing);
        style()->drawItemText(&painter, line, int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter,
                              palette(), isEnabled(), lines.at(i), foregroundRole());
    }
}

} // namespace velmora
