#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QPushButton;
class QScrollArea;

namespace velmora {

// A row of choice chips of which exactly one is selected at all times: a
// click selects its chip, a click on the selected one keeps it. Each chip's
// label is the text of its key, again after each language change.
class PickChips : public QWidget {
    Q_OBJECT

public:
    // The chips wrap into rows (8 apart both ways), or stay on one row that
    // scrolls sideways when it is wider than the room it has.
    enum class Flow { wrap, scroll };
    struct Choice {
        QString value;
        QString labelKey; // without a key the chip's text is the owner's to set (a composed label)
    };

    PickChips(QList<Choice> choices, QString selected, Flow flow = Flow::wrap, QWidget *parent = nullptr);

    QString selected() const { return _selected; }
    // Selects the chip of `value` without reporting it; an unknown value changes nothing.
    void setSelected(const QString &value);
    QPushButton *chip(const QString &value) const;

signals:
    // After each click on a chip, the selected one included.
    void picked(const QString &value);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<Choice> _choices;
    QString _selected;
    QList<QPushButton *> _chips;
    QButtonGroup *_group = nullptr;
    QScrollArea *_scroll = nullptr;
};

} // namespace velmora
