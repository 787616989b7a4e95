#include "ui/common/elided_label.h"

#include "ui/common/desk_model_table.h"

#include <QPainter>
#include <QStyle>

namespace velmora {

ElidedLabel::ElidedLabel(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setMaxLines(int lines)
{
    _maxLines = qMax(1, lines);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(_maxLines > 1);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

int ElidedLabel::heightForWidth(int width) const
{
    if (_maxLines <= 1)
        return QLabel::heightForWidth(width);
    const QMargins margins = contentsMargins();
    const int room = qMax(1, width - margins.left() - margins.right());
    return linesFor(font(), text(), room, _maxLines) * fontMetrics().lineSpacing() + margins.top() + margins.bottom();
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QRect area = contentsRect();
    if (_maxLines > 1) {
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
        painter.setFont(font());
        paintLines(&painter, area, text(), _maxLines, alignment() & Qt::AlignHorizontal_Mask);
        return;
    }
    // One line only: line breaks in the text become spaces.
    QString line = text();
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString shown = fontMetrics().elidedText(line, Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
}

} // namespace velmora
