#include "ui/common/choice_chips.h"

#include "ui/common/bind_text.h"
#include "ui/common/flow_layout.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QPushButton>

namespace velmora {

ChoiceChips::ChoiceChips(QWidget *parent) : QWidget(parent)
{
    auto *flow = new FlowLayout(8, 8, this);
    flow->setContentsMargins(0, 0, 0, 0);
}

void ChoiceChips::setChoices(const QList<Choice> &choices)
{
    const auto same = [](const Choice &a, const Choice &b) {
        return a.value == b.value && a.labelKey == b.labelKey && a.icon == b.icon;
    };
    if (std::equal(choices.begin(), choices.end(), _choices.begin(), _choices.end(), same))
        return;
    for (QPushButton *chip : std::as_const(_chips)) {
        layout()->removeWidget(chip);
        chip->hide();
        chip->deleteLater(); // it may be the one whose tap is being reported
    }
    _chips.clear();
    _choices = choices;
    for (const Choice &choice : choices) {
        auto *chip = new QPushButton(this);
        chip->setObjectName(QStringLiteral("chip_") + choice.value);
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setCursor(Qt::PointingHandCursor);
        setLook(chip, QStringLiteral("choiceChip"));
        if (!choice.labelKey.isEmpty())
            bindText(chip, choice.labelKey);
        if (!choice.icon.isEmpty()) {
            chip->setIcon(icon(choice.icon, 18, Tone::primary));
            chip->setIconSize(QSize(18, 18));
        }
        const QString value = choice.value;
        connect(chip, &QPushButton::clicked, this, [this, value] {
            _mark(); // the owner decides what is selected
            emit chosen(value);
        });
        layout()->addWidget(chip);
        _chips.append(chip);
    }
    _mark();
}

void ChoiceChips::setSelected(const QString &value)
{
    _selected = value;
    _mark();
}

QStringList ChoiceChips::values() const
{
    QStringList out;
    for (const Choice &choice : _choices)
        out << choice.value;
    return out;
}

QPushButton *ChoiceChips::chip(const QString &value) const
{
    for (qsizetype i = 0; i < _choices.size(); ++i)
        if (_choices[i].value == value)
            return _chips[i];
    return nullptr;
}

void ChoiceChips::_mark()
{
    for (qsizetype i = 0; i < _choices.size(); ++i)
        _chips[i]->setChecked(_choices[i].value == _selected);
}

} // namespace velmora
