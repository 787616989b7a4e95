/*
 * Draws a notice card: a glyph, a bold title, wrapped text, an optional filled action button and
 * an optional close button, all coloured from one colour given at construction. Every colour comes
 * from foreground, background and actionText, which derive from that colour and whether the theme
 * is dark. The labels and the button ask for their colours each time they paint. The icon and the
 * close icon hold fixed colours, so _restyle sets them again when a style or palette change flips
 * the theme.
 */
#include "ui/common/notice.h"

#include "ui/common/fonts.h"
#include "ui/common/glyph_view.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A label in a colour of its notice. The colour is any colour, so it is drawn
// here rather than picked from the theme's style sheet.
class InkLabel : public QLabel {
public:
    InkLabel(const QString &text, std::function<QColor()> ink, QWidget *parent)
        : QLabel(text, parent), _ink(std::move(ink))
    {
        // Plain text, so title and text are never read as markup.
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

protected:
    // As QLabel draws plain text, in the notice's colour.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, _ink());
        // visualAlignment mirrors left and right alignment in a right-to-left layout; TextWordWrap
        // is passed because drawItemText wraps only when the flags ask for it.
        const int flags = int(QStyle::visualAlignment(layoutDirection(), alignment())) | Qt::TextWordWrap;
        style()->drawItemText(&painter, contentsRect(), flags, colours, isEnabled(), text(), QPalette::WindowText);
    }

private:
    // Called on every paint, so a theme change shows without touching the label.
    std::function<QColor()> _ink;
};

// The notice's filled button: a forward arrow and the label in `ink` on `fill`,
// fully rounded, at least 38 high.
class NoticeButton : public QPushButton {
public:
    NoticeButton(const QString &label, std::function<QColor()> fill, std::function<QColor()> ink, QWidget *parent)
        : QPushButton(label, parent), _fill(std::move(fill)), _ink(std::move(ink))
    {
        setFont(bodyFont(13.5, QFont::Bold));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        // Width is 16 + 18 + 8 + text + 16, so text 80 wide gives 138; height is the larger of 38
        // and the font height plus 12, so a 20-pixel font still gives 38.
        return QSize(kSide + kArrow + kGap + metrics.size(Qt::TextHideMnemonic, text()).width() + kSide,
                     qMax(38, metrics.height() + 12));
    }

    // Equal to sizeHint, so a layout never cuts the label short; with the Maximum policy it never
    // widens the button either.
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(rect());
        // Half the height as radius gives fully round ends.
        const qreal radius = box.height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(_fill());
        painter.drawRoundedRect(box, radius, radius);

        const QColor ink = _ink();
        // The arrow is centred vertically: at 38 high its top sits at (38 - 18) / 2 = 10.
        paintIcon(&painter, QRectF(kSide, (height() - kArrow) / 2.0, kArrow, kArrow), QStringLiteral("arrow_forward"),
                  kArrow, ink);
        painter.setPen(ink);
        painter.setFont(font());
        painter.drawText(box.adjusted(kSide + kArrow + kGap, 0, -kSide, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextHideMnemonic,
                         text());
        // A ring only when the focus came from the keyboard, as the style's own buttons do.
        if (hasFocus() && window()->testAttribute(Qt::WA_KeyboardFocusChange)) {
            QColor ring = ink;
            ring.setAlphaF(0.6f);
            painter.setPen(QPen(ring, 1.5));
            painter.setBrush(Qt::NoBrush);
            // The ring is inset 2.5 and its radius shrinks by the same amount, so it runs parallel
            // to the outline.
            painter.drawRoundedRect(box.adjusted(2.5, 2.5, -2.5, -2.5), radius - 2.5, radius - 2.5);
        }
    }

private:
    static constexpr int kSide = 16;
    static constexpr int kArrow = 18;
    static constexpr int kGap = 8;

    std::function<QColor()> _fill;
    std::function<QColor()> _ink;
};

} // namespace

Notice::Notice(QString icon, QString title, QString text, QColor color, std::optional<QString> actionLabel,
               std::function<void()> onAction, std::function<void()> onClose, QWidget *parent)
    : QFrame(parent), _color(color), _dark(isDarkTheme())
{
    auto *row = new QHBoxLayout(this);
    // The right margin is narrow; without a close button the 8 added later makes it 14, matching
    // the other sides.
    row->setContentsMargins(14, 14, 6, 14);
    row->setSpacing(0);

    _icon = new GlyphView(std::move(icon), 24, foreground(), this);
    row->addWidget(_icon, 0, Qt::AlignTop);
    row->addSpacing(12);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _title = new InkLabel(title, [this] { return foreground(); }, this);
    _title->setFont(bodyFont(15, QFont::Bold));
    column->addWidget(_title);
    column->addSpacing(3);
    _text = new InkLabel(text, [this] { return foreground(); }, this);
    _text->setFont(bodyFont(13.5));
    column->addWidget(_text);

    // The button needs both a label and a callback; either missing leaves it out.
    if (actionLabel && onAction) {
        column->addSpacing(10);
        // Colours are inverted here: the notice's foreground fills the button and actionText
        // writes on it.
        _action = new NoticeButton(*actionLabel, [this] { return foreground(); }, [this] { return actionText(); }, this);
        _action->setObjectName(QStringLiteral("noticeAction"));
        connect(_action, &QPushButton::clicked, this, [action = std::move(onAction)] { action(); });
        column->addWidget(_action, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);

    if (onClose) {
        _close = new QToolButton(this);
        _close->setObjectName(QStringLiteral("noticeClose"));
        _close->setAutoRaise(true);
        _close->setIconSize(QSize(20, 20));
        _close->setCursor(Qt::PointingHandCursor);
        connect(_close, &QToolButton::clicked, this, [action = std::move(onClose)] { action(); });
        row->addWidget(_close, 0, Qt::AlignTop);
    } else {
        row->addSpacing(8);
    }
    _restyle();
}

QColor Notice::foreground() const
{
    // In a dark theme the colour is mixed with white so it stays readable on the dark card.
    return _dark ? mix(_color, Qt::white, 0.45) : _color;
}

QColor Notice::background() const
{
    // Light theme: white mixed with a tenth of the colour; dark theme: a fixed dark base mixed
    // with 0.18 of it.
    return _dark ? mix(QColor::fromRgb(0xFF10233A), _color, 0.18) : mix(Qt::white, _color, 0.10);
}

QColor Notice::actionText() const
{
    return _dark ? QColor::fromRgb(0xFF0B1A26) : QColor(Qt::white);
}

void Notice::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    // Both change kinds can arrive on one switch; the _dark check keeps _restyle to actual flips.
    if ((event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange) && _dark != isDarkTheme()) {
        _dark = isDarkTheme();
        _restyle();
    }
}

void Notice::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor border = foreground();
    // The border is the foreground at a quarter opacity.
    border.setAlphaF(0.25f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(background());
    // Inset half a pixel so the 1-pixel pen lies fully inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void Notice::_restyle()
{
    // The labels and the button read the colours when they paint.
    const QColor fg = foreground();
    // The glyph keeps its own colour copy, unlike the labels, so it is set here.
    _icon->setColor(fg);
    if (_close)
        _close->setIcon(velmora::icon(QStringLiteral("close"), 20, fg));
    update();
}

} // namespace velmora
