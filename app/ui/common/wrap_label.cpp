#include "ui/common/wrap_label.h"

#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace velmora {

namespace {

// About as wide as a label that wraps would like to be.
constexpr int kPreferredCharacters = 80;

} // namespace

WrapLabel::WrapLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList wrapLines(const QString &text, const QFont &font, int width)
{
    QStringList lines;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(qMax(1, width));
            lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
            any = true;
        }
        layout.endLayout();
        if (!any)
            lines << QString();
    }
    return lines;
}

QStringList WrapLabel::shownLines(int width) const
{
    return wrapLines(text(), font(), width);
}

int WrapLabel::_innerWidth(int width) const
{
    const QMargins margins = contentsMargins();
    return width - margins.left() - margins.right() - 2 * margin();
}

QSize WrapLabel::sizeHint() const
{
    const QMargins margins = contentsMargins();
    const int cap = fontMetrics().averageCharWidth() * kPreferredCharacters;
    int widest = 0;
    for (const QString &paragraph : text().split(QLatin1Char('\n')))
        widest = qMax(widest, fontMetrics().horizontalAdvance(paragraph));
    const int width = qMin(widest, cap) + margins.left() + margins.right() + 2 * margin();
    return QSize(width, heightForWidth(width));
}

QSize WrapLabel::minimumSizeHint() const
{
    // Any width will do: the text wraps inside a word when it must.
    const QMargins margins = contentsMargins();
    const int narrow = qMin(sizeHint().width(), fontMetrics().averageCharWidth() * 4 + margins.left() + margins.right());
    return QSize(narrow, fontMetrics().lineSpacing() + margins.top() + margins.bottom() + 2 * margin());
}

bool WrapLabel::_asLabel(int width) const
{
    // A text the member may select is drawn by the label itself while its
    // words fit: the selection needs the label's own layout.
    if (!(textInteractionFlags() & Qt::TextSelectableByMouse))
        return false;
    const int inner = _innerWidth(width);
    return fontMetrics().boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, text()).width() <= inner;
}

int WrapLabel::heightForWidth(int width) const
{
    if (_asLabel(width))
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    if (text().isEmpty())
        return margins.top() + margins.bottom() + 2 * margin();
    // Layouts ask again and again for the same width.
    if (_measured.width != width || _measured.text != text() || _measured.font != font())
        _measured = {width, text(), font(), int(shownLines(_innerWidth(width)).size())};
    return _measured.lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom() + 2 * margin();
}

void WrapLabel::paintEvent(QPaintEvent *event)
{
    if (_asLabel(width())) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    const QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    const QStringList lines = shownLines(area.width());
    const int spacing = fontMetrics().lineSpacing();
    const int height = int(lines.size()) * spacing;
    int top = area.top();
    if (alignment() & Qt::AlignVCenter)
        top += (area.height() - height) / 2;
    else if (alignment() & Qt::AlignBottom)
        top += area.height() - height;
    const int across = int(alignment() & Qt::AlignHorizontal_Mask);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QRect line(area.left(), top + int(i) * spacing, area.width(), spacing);
        style()->drawItemText(&painter, line, across | Qt::AlignVCenter, palette(), isEnabled(), lines.at(i),
                              foregroundRole());
    }
}

} // namespace velmora
