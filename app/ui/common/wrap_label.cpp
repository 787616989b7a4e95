#include "ui/common/wrap_label.h"

#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

// About as wide as a label that wraps would like to be.
constexpr int kPreferredCharacters = 80;

// `paragraph` with the blanks inside its figures made non-breaking, for the
// line breaking only (the same length, so a line's span cuts the text as
// given): an amount's currency stays with its number, "800 / 1000" and
// "TSh 100 / TSh 500" stay together, a date keeps its day, month, year and
// time, a quarter its year. Such a figure breaks only where it is wider than
// the whole line.
QString keptTogether(const QString &paragraph)
{
    if (!std::any_of(paragraph.cbegin(), paragraph.cend(), [](QChar c) { return c.isDigit(); }))
        return paragraph;
    static const QRegularExpression blanks = [] {
        // Each look behind is of one length a branch (the engine takes no other).
        const QString months = QStringLiteral("Jan|Feb|Mar|Mac|Apr|May|Mei|Jun|Jul|Aug|Ago|Sep|Oct|Okt|Nov|Dec|Des");
        QString monthsBehind;
        for (const QString &month : months.split(QLatin1Char('|')))
            monthsBehind += QStringLiteral("|\\b") + month;
        const QString figure = QStringLiteral("(?:[0-9]|TSh [0-9-]|[A-Z]{3} [0-9-])");
        const QStringList parts{
            // a currency before its amount
            QStringLiteral("(?<=\\bTSh|\\b[A-Z]{3}) (?=-?[0-9])"),
            // a slash between two figures
            QStringLiteral("(?<=[0-9]) (?=/ ?%1)").arg(figure),
            QStringLiteral("(?<=[0-9] /) (?=%1)").arg(figure),
            // a number before its percent sign
            QStringLiteral("(?<=[0-9]) (?=%)"),
            // a day before its month
            QStringLiteral("(?<=\\b[0-9]|\\b[0-9][0-9]) (?=(?:%1)\\b)").arg(months),
            // a month or a quarter before its year
            QStringLiteral("(?<=\\bQ[1-4]%1) (?=[0-9]{2,4}\\b)").arg(monthsBehind),
            // a date before its time
            QStringLiteral("(?<=[0-9A-Za-z],) (?=[0-9]{1,2}:[0-9]{2}\\b)"),
        };
        return QRegularExpression(parts.join(QLatin1Char('|')));
    }();
    // The sign of a negative amount as a minus, which keeps to what follows
    // it, where a hyphen lets the line break after it.
    static const QRegularExpression sign(QStringLiteral("(?<![^\\s(])-(?=(?:TSh|[A-Z]{3}) ?[0-9])"));
    QString glued = paragraph;
    for (QRegularExpressionMatchIterator it = blanks.globalMatch(paragraph); it.hasNext();)
        glued[it.next().capturedStart()] = QChar(QChar::Nbsp);
    for (QRegularExpressionMatchIterator it = sign.globalMatch(paragraph); it.hasNext();)
        glued[it.next().capturedStart()] = QChar(0x2212);
    return glued;
}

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
        QTextLayout layout(keptTogether(paragraph), font);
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
    QStringList lines;
    const int lineWidth = qMax(1, width);
    for (const Paragraph &paragraph : _paragraphs()) {
        // Within a pixel of its width a paragraph is laid out to be sure.
        if (!wordWrap() || paragraph.natural <= lineWidth - 1)
            lines << paragraph.text.trimmed();
        else
            lines << wrapLines(paragraph.text, font(), lineWidth);
    }
    return lines;
}

const QList<WrapLabel::Paragraph> &WrapLabel::_paragraphs() const
{
    const QString shown = text();
    const QFont shownFont = font();
    if (_shapedValid && _shapedText == shown && _shapedFont == shownFont)
        return _shaped;
    _shapedText = shown;
    _shapedFont = shownFont;
    _shaped.clear();
    _measured.fill(Measured());
    const QFontMetrics metrics(shownFont);
    for (const QString &text : shown.split(QLatin1Char('\n'))) {
        Paragraph paragraph{text, 0, 0};
        QTextLayout layout(keptTogether(text), shownFont);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        // One line as wide as any screen: its natural width, or no fit at all
        // when even that breaks it.
        constexpr qreal kUnbroken = 1e6;
        QTextLine line = layout.createLine();
        bool broken = false;
        if (line.isValid()) {
            line.setLineWidth(kUnbroken);
            paragraph.natural = line.naturalTextWidth();
            broken = layout.createLine().isValid();
        }
        layout.endLayout();
        // A pixel beyond the natural width, where a paragraph is one line
        // without being laid out again: the font's advance in whole pixels
        // can fall short of it, and a label given that width broke its last
        // word ("TSh" over "25,000").
        paragraph.whole = broken ? metrics.horizontalAdvance(text) : int(std::ceil(paragraph.natural)) + 1;
        if (broken)
            paragraph.natural = kUnbroken;
        _shaped << paragraph;
    }
    _shapedValid = true;
    return _shaped;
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
    for (const Paragraph &paragraph : _paragraphs())
        widest = qMax(widest, paragraph.whole);
    if (text().isEmpty())
        widest = 0;
    const int width = (wordWrap() ? qMin(widest, cap) : widest) + margins.left() + margins.right() + 2 * margin();
    return QSize(width, _height(width));
}

QSize WrapLabel::minimumSizeHint() const
{
    // A label that never breaks needs its whole lines.
    if (!wordWrap())
        return sizeHint();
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
    if (!wordWrap())
        return true;
    const int inner = _innerWidth(width);
    return fontMetrics().boundingRect(QRect(0, 0, inner, 100000), Qt::TextWordWrap, text()).width() <= inner;
}

int WrapLabel::heightForWidth(int width) const
{
    if (!wordWrap())
        return sizeHint().height();
    return _height(width);
}

int WrapLabel::_height(int width) const
{
    if (_asLabel(width) && wordWrap())
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    if (text().isEmpty())
        return margins.top() + margins.bottom() + 2 * margin();
    _paragraphs(); // a new text or font forgets the widths measured
    const int inner = _innerWidth(width);
    int lines = -1;
    for (const Measured &measured : _measured) {
        if (measured.width == inner)
            lines = measured.lines;
    }
    if (lines < 0) {
        lines = int(shownLines(inner).size());
        _measured[_nextMeasured] = {inner, lines};
        _nextMeasured = (_nextMeasured + 1) % _measured.size();
    }
    return lines * fontMetrics().lineSpacing() + margins.top() + margins.bottom() + 2 * margin();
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

QLabel *figureLabel(const QString &text, const QFont &font, QWidget *parent, const char *name)
{
    auto *label = new WrapLabel(text, parent);
    label->setFont(font);
    label->setWordWrap(false);
    if (name)
        label->setObjectName(QLatin1String(name));
    return label;
}

} // namespace velmora
