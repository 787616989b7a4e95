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
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

Notice::Notice(QString icon, QString title, QString text, QColor color, std::optional<QString> actionLabel,
               std::function<void()> onAction, std::function<void()> onClose, QWidget *parent)
    : QFrame(parent), _color(color), _dark(isDarkTheme())
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 6, 14);
    row->setSpacing(0);

    _icon = new GlyphView(std::move(icon), 24, foreground(), this);
    row->addWidget(_icon, 0, Qt::AlignTop);
    row->addSpacing(12);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    _title = new QLabel(title, this);
    _title->setTextFormat(Qt::PlainText);
    _title->setWordWrap(true);
    _title->setFont(bodyFont(15, QFont::Bold));
    column->addWidget(_title);
    column->addSpacing(3);
    _text = new QLabel(text, this);
    _text->setTextFormat(Qt::PlainText);
    _text->setWordWrap(true);
    _text->setFont(bodyFont(13.5));
    column->addWidget(_text);

    if (actionLabel && onAction) {
        column->addSpacing(10);
        _action = new QPushButton(*actionLabel, this);
        _action->setObjectName(QStringLiteral("noticeAction"));
        _action->setIcon(velmora::icon(QStringLiteral("arrow_forward"), 18, QColor()));
        _action->setIconSize(QSize(18, 18));
        _action->setFont(bodyFont(13.5, QFont::Bold));
        _action->setCursor(Qt::PointingHandCursor);
        _action->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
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
    return _dark ? mix(_color, Qt::white, 0.45) : _color;
}

QColor Notice::background() const
{
    return _dark ? mix(QColor::fromRgb(0xFF10233A), _color, 0.18) : mix(Qt::white, _color, 0.10);
}

void Notice::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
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
    border.setAlphaF(0.25f);
    painter.setPen(QPen(border, 1));
    painter.setBrush(background());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

void Notice::_restyle()
{
    const QColor fg = foreground();
    const QString text = QStringLiteral("color: %1;").arg(cssColor(fg));
    _icon->setColor(fg);
    _title->setStyleSheet(text);
    _text->setStyleSheet(text);
    if (_action) {
        const QColor label = _dark ? QColor::fromRgb(0xFF0B1A26) : QColor(Qt::white);
        _action->setIcon(velmora::icon(QStringLiteral("arrow_forward"), 18, label));
        _action->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 19px;"
                                              " min-height: 38px; padding: 0px 16px; }")
                                   .arg(cssColor(fg), cssColor(label)));
    }
    if (_close)
        _close->setIcon(velmora::icon(QStringLiteral("close"), 20, fg));
    update();
}

} // namespace velmora
