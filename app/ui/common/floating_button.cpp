/*
 * Keeps the button at its host's bottom right corner. _place sizes it to its hint, moves and
 * raises it, and widens the bottom margin of the host's layout. It runs when the host resizes or
 * asks for a layout (through the event filter), on a language, style or font change, and on every
 * show or hide.
 */
#include "ui/common/floating_button.h"

#include "ui/common/bind_text.h"
#include "ui/common/focus_mark.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLayout>

namespace velmora {

namespace {

constexpr int kMargin = 16;

} // namespace

FloatingButton::FloatingButton(const QString &iconName, const QString &textKey, QWidget *host) : QPushButton(host)
{
    setObjectName(QStringLiteral("floatingButton"));
    setCursor(Qt::PointingHandCursor);
    setIcon(velmora::icon(iconName, 22, Tone::onPrimary));
    setIconSize(QSize(22, 22));
    bindText(this, textKey);
    setLook(this, QStringLiteral("fab"));
    // On its fill of the primary colour the mark takes the colour on it.
    markFocus(this, 16, 2);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 70));
    setGraphicsEffect(shadow);
    // Watching the host's events lets the button follow the host's size without the host doing
    // anything.
    host->installEventFilter(this);
    raise();
    _place();
}

bool FloatingButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest))
        _place();
    return QPushButton::eventFilter(watched, event);
}

void FloatingButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // A new text (language) or look needs a new size.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::FontChange)
        _place();
}

void FloatingButton::setVisible(bool visible)
{
    QPushButton::setVisible(visible);
    _place();
}

void FloatingButton::_place()
{
    const QWidget *host = parentWidget();
    if (!host)
        return;
    resize(sizeHint());
    move(host->width() - width() - kMargin, host->height() - height() - kMargin);
    raise();
    if (QLayout *layout = host->layout()) {
        QMargins margins = layout->contentsMargins();
        // The first call records the layout's own bottom margin, and hiding the button gives that
        // margin back. The value -1 means it has not been recorded yet.
        if (_hostBottom < 0)
            _hostBottom = margins.bottom();
        // For example, a button 48 high needs a strip of 48 + 2 × 16 = 80, unless the layout's own
        // margin is larger.
        const int bottom = isHidden() ? _hostBottom : qMax(_hostBottom, height() + 2 * kMargin);
        // Setting the margins invalidates the layout, which sends the host another layout request,
        // and that request comes back here; setting them only when they differ ends that round.
        if (margins.bottom() != bottom) {
            margins.setBottom(bottom);
            layout->setContentsMargins(margins);
        }
    }
}

} // namespace velmora
