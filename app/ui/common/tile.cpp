#include "ui/common/tile.h"

#include "ui/common/bind_text.h"
#include "ui/common/desk.h"
#include "ui/common/focus_mark.h"
#include "ui/common/fonts.h"
#include "ui/common/switch_button.h"
#include "ui/common/theme.h"
#include "ui/common/wrap_label.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QVBoxLayout>

namespace velmora {

Tile::Tile(const QString &titleKey, const QString &subtitleKey, QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("tile"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(16, 12, 12, 12);
    _row->setSpacing(14);

    _texts = new QVBoxLayout;
    _texts->setContentsMargins(0, 0, 0, 0);
    _texts->setSpacing(2);
    // Both wrap inside a long word too, never widening the row.
    _title = new WrapLabel(QString(), this);
    _title->setFont(bodyFont(15, QFont::DemiBold));
    _texts->addWidget(_title);
    _row->addLayout(_texts, 1);

    if (!titleKey.isEmpty())
        bindText(_title, titleKey);
    if (!subtitleKey.isEmpty())
        bindText(_makeSubtitle(), subtitleKey);
}

QLabel *Tile::subtitleLabel() const
{
    if (!_subtitle) {
        // Hidden until a subtitle is set, as a tile without one has it.
        const_cast<Tile *>(this)->_makeSubtitle()->hide();
    }
    return _subtitle;
}

QLabel *Tile::_makeSubtitle()
{
    // Made only for a tile that has a subtitle: a list of tiles without
    // one has no hidden labels to style and lay out.
    _subtitle = new WrapLabel(QString(), this);
    _subtitle->setFont(bodyFont(13));
    setMuted(_subtitle);
    _texts->addWidget(_subtitle);
    return _subtitle;
}

void Tile::setLeading(QWidget *view)
{
    delete _leading;
    _leading = view;
    if (view)
        _row->insertWidget(0, view, 0, Qt::AlignVCenter);
}

void Tile::setTrailing(QWidget *view)
{
    delete _trailing;
    _trailing = view;
    if (view)
        _row->addWidget(view, 0, Qt::AlignVCenter);
}

void Tile::setSubtitle(const QString &text)
{
    if (!_subtitle && text.isEmpty())
        return;
    if (!_subtitle)
        _makeSubtitle();
    _subtitle->setText(text);
    setShown(_subtitle, !text.isEmpty());
}

void Tile::setAction(std::function<void()> action)
{
    _action = std::move(action);
    const bool acting = bool(_action);
    setCursor(acting ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(acting ? Qt::StrongFocus : Qt::NoFocus);
    if (acting)
        markFocus(this, 14);
    setProperty("acts", acting);
    // A tile not styled yet takes its look at its first polish.
    if (testAttribute(Qt::WA_WState_Polished)) {
        style()->unpolish(this);
        style()->polish(this);
    }
}

void Tile::mousePressEvent(QMouseEvent *event)
{
    _pressedAt = event->globalPosition().toPoint();
    QFrame::mousePressEvent(event);
}

void Tile::mouseReleaseEvent(QMouseEvent *event)
{
    // A drag (scrolling the list) is no tap.
    const bool moved = (event->globalPosition().toPoint() - _pressedAt).manhattanLength() > 12;
    if (event->button() == Qt::LeftButton && !moved && rect().contains(event->position().toPoint()) && _action) {
        // The action may close the page that holds the tile.
        const std::function<void()> action = _action;
        action();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void Tile::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && _action) {
        const std::function<void()> action = _action;
        action();
        return;
    }
    QFrame::keyPressEvent(event);
}

SwitchTile::SwitchTile(const QString &titleKey, const QString &subtitleKey, QWidget *parent)
    : Tile(titleKey, subtitleKey, parent)
{
    _toggle = new SwitchButton;
    setTrailing(_toggle);
    setAction([this] { _toggle->click(); });
}

} // namespace velmora
