/*
 * Builds a row of checkable tool buttons in an exclusive group, one per segment, each with its
 * text bound to a translation key and styled by its position in the row. A click selects its
 * segment through setSelected and emits chosen only when the id differs from the earlier
 * selection. setSelected also repaints every icon, because an icon's colour follows its button's
 * checked state. _segments and _buttons share indices, and setSelected and button() rely on that.
 */
#include "ui/common/segmented.h"

#include "ui/common/bind_text.h"
#include "ui/common/focus_mark.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace velmora {

namespace {

constexpr int kIconSize = 18;

// The icon in the colour of the button's text: primary, or on the primary fill when chosen.
void paintGlyph(QToolButton *button, const QString &name)
{
    // A segment with no icon name keeps no icon.
    if (name.isEmpty())
        return;
    button->setIcon(button->isChecked() ? icon(name, kIconSize, currentColors().onPrimary)
                                        : icon(name, kIconSize, Tone::primary));
}

} // namespace

SegmentedBar::SegmentedBar(QList<Segment> segments, QString selected, QWidget *parent, Width width)
    : QWidget(parent), _segments(std::move(segments)), _selected(std::move(selected))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    _group = new QButtonGroup(this);
    _group->setExclusive(true);
    for (qsizetype i = 0; i < _segments.size(); ++i) {
        const Segment &segment = _segments[i];
        auto *button = new QToolButton(this);
        button->setObjectName(QStringLiteral("segment_") + segment.id);
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        if (width == Width::fill)
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        button->setToolButtonStyle(segment.icon.isEmpty() ? Qt::ToolButtonTextOnly : Qt::ToolButtonTextBesideIcon);
        button->setIconSize(QSize(kIconSize, kIconSize));
        bindText(button, segment.labelKey);
        // The edge property lets the style round only the outer corners; a lone segment counts as
        // first.
        if (i == 0)
            button->setProperty("edge", QStringLiteral("first"));
        else if (i == _segments.size() - 1)
            button->setProperty("edge", QStringLiteral("last"));
        else
            button->setProperty("edge", QStringLiteral("middle"));
        setLook(button, QStringLiteral("segment"));
        markFocus(button, 10, 3);
        _group->addButton(button);
        _buttons << button;
        row->addWidget(button, width == Width::fill ? 1 : 0);
        // The lambda captures the id by value. `changed` is computed before setSelected overwrites
        // _selected, because afterwards the two always match.
        connect(button, &QToolButton::clicked, this, [this, id = segment.id] {
            const bool changed = id != _selected;
            setSelected(id);
            if (changed)
                emit chosen(id);
        });
    }
    // Checks the initial segment's button and gives every button its first icon.
    setSelected(_selected);
}

void SegmentedBar::setSelected(const QString &id)
{
    _selected = id;
    for (qsizetype i = 0; i < _segments.size(); ++i) {
        _buttons[i]->setChecked(_segments[i].id == id);
        // Every icon is repainted, not only the new choice's, because the segment chosen before
        // also changes colour.
        paintGlyph(_buttons[i], _segments[i].icon);
    }
}

QToolButton *SegmentedBar::button(const QString &id) const
{
    // A linear search in which the first segment with a matching id wins.
    for (qsizetype i = 0; i < _segments.size(); ++i)
        if (_segments[i].id == id)
            return _buttons[i];
    return nullptr;
}

} // namespace velmora
