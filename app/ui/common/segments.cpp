/*
 * Lays out checkable tool buttons in an exclusive group, one per value and label pair, each named
 * by the prefix plus its value. A click reports its value through picked without comparing it to
 * the current choice. setSelected checks a button by value and emits nothing.
 */
#include "ui/common/segments.h"

#include "ui/common/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QToolButton>

namespace velmora {

Segments::Segments(const QList<std::pair<QString, QString>> &choices, const QString &namePrefix, QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto *group = new QButtonGroup(this);
    for (qsizetype i = 0; i < choices.size(); ++i) {
        const QString value = choices.at(i).first;
        auto *segment = new QToolButton(this);
        segment->setObjectName(namePrefix + value);
        segment->setText(choices.at(i).second);
        segment->setCheckable(true);
        segment->setCursor(Qt::PointingHandCursor);
        // Only the outer buttons get an edge property, and a single choice is marked first.
        if (i == 0 || i + 1 == choices.size())
            segment->setProperty("edge", i == 0 ? "first" : "last");
        setLook(segment, QStringLiteral("segment"));
        group->addButton(segment);
        row->addWidget(segment);
        // The value is captured by copy, so the lambda does not depend on the caller's list.
        connect(segment, &QToolButton::clicked, this, [this, value] { emit picked(value); });
        _segments.append({value, segment});
    }
}

void Segments::setSelected(const QString &value)
{
    // An unknown value leaves the selection as it was.
    if (QToolButton *segment = this->segment(value))
        segment->setChecked(true);
}

QToolButton *Segments::segment(const QString &value) const
{
    for (const auto &[known, segment] : _segments)
        if (known == value)
            return segment;
    return nullptr;
}

} // namespace velmora
