/*
 * Draws one message as a rounded card holding author, text and time labels, set to the right for
 * the business's own and to the left for others. Bubble puts the card in a row with a stretch on
 * the opposite side, so the card keeps the width it asks for. Once shown, the bubble watches its
 * window's resizes and caps the card at four fifths of the window width, never wider than the
 * bubble itself. BubbleCard's sizeHint then picks the longest line's width within that cap. The
 * time text is rebuilt on each language change.
 */
#include "account/bubble.h"

#include "core/formats.h"
#include "ui/common/fonts.h"
#include "ui/common/theme.h"
#include "ui/common/ui_text.h"
#include "ui/common/wrap_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The bubble itself: a blue tint without a border for the business's own,
// the surface with a faint muted border for the others.
class BubbleCard : public QFrame {
public:
    BubbleCard(bool mine, QWidget *parent) : QFrame(parent), _mine(mine) {}

    // As wide as its longest line, within its maximum width; wrapped below that.
    QSize sizeHint() const override
    {
        // Measures each visible label's longest line in that label's own font, so a hidden label
        // such as an empty time does not widen the card.
        int widest = 0;
        for (const QLabel *label : findChildren<const QLabel *>()) {
            if (label->isHidden())
                continue;
            const QFontMetrics metrics(label->font());
            for (const QString &line : label->text().split(QLatin1Char('\n')))
                widest = qMax(widest, metrics.horizontalAdvance(line));
        }
        const QMargins margins = layout()->contentsMargins();
        // Adds the layout's side margins and 2 more pixels. A 200-pixel line with 14 and 14
        // margins asks for 230, unless the maximum width is smaller.
        const int width = qMin(maximumWidth(), widest + margins.left() + margins.right() + 2);
        // The height follows from the chosen width, so wrapped text gets the lines it needs.
        return QSize(width, heightForWidth(width));
    }
    // A zero minimum lets the layout shrink the card below its hint in a narrow window.
    QSize minimumSizeHint() const override { return QSize(0, 0); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel border on whole pixels, so it is not clipped at
        // the edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        if (_mine) {
            QColor tint = QColor::fromRgb(BrandColors::blue);
            tint.setAlphaF(0.12f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(tint);
        } else {
            QColor border = muted(this);
            border.setAlphaF(0.25f);
            painter.setPen(QPen(border, 1));
            painter.setBrush(currentColors().surface);
        }
        painter.drawRoundedRect(box, 14, 14);
    }

private:
    bool _mine;
};

// Wraps inside a long word too, within the bubble.
QLabel *plainLabel(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new WrapLabel(text, parent);
    label->setFont(font);
    return label;
}

} // namespace

Bubble::Bubble(bool mine, QString who, QString text, QString at, QWidget *parent)
    : QWidget(parent), _mine(mine), _at(std::move(at))
{
    setObjectName(QStringLiteral("bubble"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _card = new BubbleCard(mine, this);
    auto *column = new QVBoxLayout(_card);
    column->setContentsMargins(14, 10, 14, 10);
    column->setSpacing(4);
    _who = plainLabel(who, bodyFont(12, QFont::Bold), _card);
    _who->setObjectName(QStringLiteral("who"));
    if (mine)
        setLook(_who, QStringLiteral("brand"));
    else
        setMuted(_who);
    column->addWidget(_who);
    _text = plainLabel(text, bodyFont(14), _card);
    _text->setObjectName(QStringLiteral("text"));
    _text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(_text);
    _time = plainLabel(QString(), bodyFont(11.5), _card);
    _time->setObjectName(QStringLiteral("time"));
    setMuted(_time);
    column->addWidget(_time);

    // For own messages the stretch comes before the card and pushes it right. For others it
    // follows the card and keeps it left.
    if (mine)
        row->addStretch(1);
    row->addWidget(_card);
    if (!mine)
        row->addStretch(1);
    _render();
}

bool Bubble::eventFilter(QObject *watched, QEvent *event)
{
    // Only the watched window's resizes change the cap, and the event is still passed on.
    if (watched == _watched && event->type() == QEvent::Resize)
        _fit();
    return QWidget::eventFilter(watched, event);
}

void Bubble::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        _render();
}

void Bubble::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The window is known only once the bubble is in it.
    if (window() != _watched) {
        if (_watched)
            _watched->removeEventFilter(this);
        _watched = window();
        _watched->installEventFilter(this);
    }
    _fit();
}

void Bubble::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _fit();
}

void Bubble::_fit()
{
    // Four fifths of the window width, but never more than the bubble's own width. A 1000-pixel
    // window and a 900-pixel bubble give 800. Before any window is watched, the bubble's width
    // alone applies.
    const int most = qMin(_watched ? _watched->width() * 4 / 5 : width(), width());
    // A zero width from a widget not yet laid out is skipped, and an unchanged cap causes no
    // relayout.
    if (most > 0 && most != _card->maximumWidth()) {
        _card->setMaximumWidth(most);
        _card->updateGeometry();
    }
}

void Bubble::_render()
{
    _time->setText(when(uiLang(), _at));
    // An empty time hides its label, which also leaves it out of the card's width measurement.
    _time->setVisible(!_time->text().isEmpty());
}

} // namespace velmora
