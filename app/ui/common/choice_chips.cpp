#include "ui/common/choice_chips.h"
#include "ui/common/keyboard_rule.h"

#include "ui/common/bind_text.h"
#include "ui/common/flow_layout.h"
#include "ui/common/icons.h"
#include "ui/common/theme.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace velmora {

namespace {

// A chip as wide as its text needs in the selected look too, which is
// bolder: measured again whenever its text changes (a count in it).
class Chip : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override
    {
        const QSize hint = QPushButton::sizeHint();
        QFont bold = font();
        bold.setWeight(qMax(bold.weight(), QFont::Bold));
        const int more = QFontMetrics(bold).horizontalAdvance(text()) - fontMetrics().horizontalAdvance(text());
        return hint + QSize(qMax(0, more), 0);
    }

    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

ChoiceChips::ChoiceChips(Selection selection, Flow flow, Look look, QWidget *parent)
    : QWidget(parent), _selection(selection), _look(look)
{
    if (_selection == Selection::tap) {
        // An exclusive group moves the selection with the arrow keys too.
        _group = new QButtonGroup(this);
        _group->setExclusive(true);
    }
    if (flow == Flow::wrap) {
        auto *wrap = new FlowLayout(8, 8, this);
        wrap->setContentsMargins(0, 0, 0, 0);
        _row = this;
        _place = wrap;
        return;
    }
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea(this);
    _scroll->setObjectName(QStringLiteral("chipScroll"));
    // The chips are the Tab stops; the strip itself would be one that shows no mark.
    _scroll->setFocusPolicy(Qt::NoFocus);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _scroll->setWidgetResizable(true);
    _row = new QWidget;
    auto *line = new QHBoxLayout(_row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    line->addStretch(1);
    _place = line;
    _scroll->setWidget(_row);
    // A chip grown by its text grows the row: the area fits its widget again.
    _row->installEventFilter(this);
    outer->addWidget(_scroll);
}

void ChoiceChips::setChoices(const QList<Choice> &choices)
{
    const auto same = [](const Choice &a, const Choice &b) {
        return a.value == b.value && a.labelKey == b.labelKey && a.icon == b.icon;
    };
    if (std::equal(choices.begin(), choices.end(), _choices.begin(), _choices.end(), same))
        return;
    for (QPushButton *chip : std::as_const(_chips)) {
        if (_group)
            _group->removeButton(chip);
        _place->removeWidget(chip);
        chip->hide();
        chip->deleteLater(); // it may be the one whose tap is being reported
    }
    _chips.clear();
    _choices = choices;
    for (const Choice &choice : choices) {
        auto *chip = new Chip(_row);
        chip->setObjectName(QStringLiteral("chip_") + choice.value);
        chip->setCheckable(true);
        chip->setAutoDefault(false);
        chip->setCursor(Qt::PointingHandCursor);
        if (_look == Look::shaded)
            chip->setProperty("shaded", true);
        setLook(chip, QStringLiteral("chip"));
        if (!choice.labelKey.isEmpty())
            bindText(chip, choice.labelKey);
        if (!choice.icon.isEmpty()) {
            chip->setIcon(icon(choice.icon, 18, Tone::primary));
            chip->setIconSize(QSize(18, 18));
        }
        const QString value = choice.value;
        connect(chip, &QPushButton::clicked, this, [this, value] {
            if (_selection == Selection::tap)
                setSelected(value);
            else
                _mark(); // the owner decides what is selected
            emit chosen(value);
        });
        if (_group)
            _group->addButton(chip);
        if (_scroll) {
            // Before the stretch that keeps the row to the left.
            auto *line = static_cast<QHBoxLayout *>(_place);
            line->insertWidget(line->count() - 1, chip);
            chip->installEventFilter(this);
        } else {
            _place->addWidget(chip);
        }
        _chips.append(chip);
    }
    // Made after the rest of the page: Tab reaches them where they show.
    putTabsInPlace(this, this);
    _mark();
    if (_scroll)
        _scroll->setFixedHeight(_row->sizeHint().height());
}

void ChoiceChips::setSelected(const QString &value)
{
    if (_selection == Selection::tap && !_choices.isEmpty() && !chip(value))
        return;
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

bool ChoiceChips::eventFilter(QObject *watched, QEvent *event)
{
    if (_scroll && watched == _row && event->type() == QEvent::LayoutRequest)
        QCoreApplication::postEvent(_scroll, new QEvent(QEvent::LayoutRequest));
    // A chip reached from the keyboard is scrolled into view; a pressed one
    // stays under the pointer, or the release would miss it.
    if (_scroll && event->type() == QEvent::FocusIn
        && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
        if (auto *chip = qobject_cast<QPushButton *>(watched))
            _scroll->ensureWidgetVisible(chip, 8, 0);
    return QWidget::eventFilter(watched, event);
}

} // namespace velmora
