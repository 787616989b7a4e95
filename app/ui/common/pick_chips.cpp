/*
 * Builds one checkable button per Choice, either in a wrapping FlowLayout or in a single
 * horizontal row inside a scroll area with both bars hidden. A chip's index in _chips equals its
 * choice's index in _choices, which setSelected() and chip() rely on to find a chip by value. Each
 * click runs a lambda that records the value and emits picked(). In scroll mode, the event filter
 * scrolls a chip into view when it gains focus.
 */
#include "ui/common/pick_chips.h"

#include "ui/common/bind_text.h"
#include "ui/common/flow_layout.h"
#include "ui/common/theme.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

PickChips::PickChips(QList<Choice> choices, QString selected, Flow flow, QWidget *parent)
    : QWidget(parent), _choices(std::move(choices)), _selected(std::move(selected))
{
    _group = new QButtonGroup(this);
    // An exclusive group unchecks the others when one is checked, and a click on the checked chip
    // leaves it checked.
    _group->setExclusive(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    QWidget *row = this;
    QLayout *place = nullptr;
    if (flow == Flow::scroll) {
        _scroll = new QScrollArea(this);
        _scroll->setObjectName(QStringLiteral("chipScroll"));
        _scroll->setFrameShape(QFrame::NoFrame);
        _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        _scroll->setWidgetResizable(true);
        // The row has no parent yet; setWidget() later hands it to the scroll area.
        row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(8);
        place = line;
    } else {
        place = new FlowLayout(8, 8);
        outer->addLayout(place);
    }

    for (const Choice &choice : std::as_const(_choices)) {
        auto *chip = new QPushButton(row);
        chip->setObjectName(QStringLiteral("chip_") + choice.value);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // When `selected` matches no value, no chip starts checked.
        chip->setChecked(choice.value == _selected);
        if (!choice.labelKey.isEmpty())
            bindText(chip, choice.labelKey);
        setLook(chip, QStringLiteral("chip"));
        _group->addButton(chip);
        place->addWidget(chip);
        _chips.append(chip);
        chip->installEventFilter(this);
        // Copied so the lambda keeps its own value after the loop's reference is gone.
        const QString value = choice.value;
        connect(chip, &QPushButton::clicked, this, [this, value] {
            setSelected(value);
            emit picked(value);
        });
    }
    if (_scroll) {
        // The stretch keeps the chips packed at the left when the row is narrower than the area.
        static_cast<QHBoxLayout *>(place)->addStretch(1);
        _scroll->setWidget(row);
        // The height is fixed to the row's hint because the vertical bar is hidden and the area
        // must show a whole row of chips.
        _scroll->setFixedHeight(row->sizeHint().height());
        outer->addWidget(_scroll);
    }
}

void PickChips::setSelected(const QString &value)
{
    // With duplicate values the first matching chip is the one selected.
    for (qsizetype i = 0; i < _choices.size(); ++i) {
        if (_choices.at(i).value != value)
            continue;
        _selected = value;
        _chips.at(i)->setChecked(true);
        return;
    }
}

QPushButton *PickChips::chip(const QString &value) const
{
    for (qsizetype i = 0; i < _choices.size(); ++i)
        if (_choices.at(i).value == value)
            return _chips.at(i);
    return nullptr;
}

bool PickChips::eventFilter(QObject *watched, QEvent *event)
{
    // A chip reached from the keyboard is scrolled into view.
    if (_scroll && event->type() == QEvent::FocusIn)
        if (auto *chip = qobject_cast<QPushButton *>(watched))
            _scroll->ensureWidgetVisible(chip, 8, 0);
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
