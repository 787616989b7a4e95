#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QLayout;
class QPushButton;
class QScrollArea;

namespace velmora {

// A row of choice chips, each a value and its label, at most one of them
// selected. Each chip is named "chip_" and its value.
class ChoiceChips : public QWidget {
    Q_OBJECT

public:
    struct Choice {
        QString value;
        QString labelKey; // the chip's text, again after each language change;
                          // without one the owner sets it (chip(value)->setText), a composed label
        QString icon;     // an icon font glyph in front of the text, or none
    };

    // Who moves the selection. `tap`: a tap selects its chip (a tap on the
    // selected one keeps it), the arrow keys move it along the row, and one
    // chip stays selected: a value no chip has changes nothing. `owner`: a
    // tap only reports its value, the owner sets what is selected, and a
    // value no chip has selects none.
    enum class Selection { tap, owner };
    // The chips wrap into rows (8 apart both ways), or stay on one row that
    // scrolls sideways when it is wider than the room it has.
    enum class Flow { wrap, scroll };
    // The theme's two chip looks: `plain`, the selected chip bold on a light
    // tint; `shaded`, semibold text that shades under the pointer, the
    // selected chip on the pressed tint.
    enum class Look { plain, shaded };

    ChoiceChips(Selection selection, Flow flow, Look look, QWidget *parent = nullptr);

    // Shows these chips in this order. The same choices again change
    // nothing, so that a chip's own tap may lead here.
    void setChoices(const QList<Choice> &choices);
    void setSelected(const QString &value);
    QString selected() const { return _selected; }

    QStringList values() const;
    // The chip of `value`, null when none shows it.
    QPushButton *chip(const QString &value) const;

signals:
    // After each tap on a chip, the selected one included.
    void chosen(const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _mark();

    Selection _selection;
    Look _look;
    QList<Choice> _choices;
    QList<QPushButton *> _chips;
    QString _selected;
    QWidget *_row = nullptr;           // the chips' parent
    QLayout *_place = nullptr;         // where the chips go
    QButtonGroup *_group = nullptr;    // with Selection::tap
    QScrollArea *_scroll = nullptr;    // with Flow::scroll
};

} // namespace velmora
