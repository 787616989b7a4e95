#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QPushButton;

namespace velmora {

// A wrapping row of choice chips, at most one of them selected. A tap on a
// chip reports its value; the selection changes only when the owner sets
// it, and a value that no chip has selects none.
class ChoiceChips : public QWidget {
    Q_OBJECT

public:
    struct Choice {
        QString value;
        QString labelKey; // the chip's text, again after each language change;
                          // without one the owner sets it (chip(value)->setText)
        QString icon;     // an icon font glyph in front of the text, or none
    };

    explicit ChoiceChips(QWidget *parent = nullptr);

    // Shows these chips in this order. The same choices again change
    // nothing, so that a chip's own tap may lead here.
    void setChoices(const QList<Choice> &choices);
    void setSelected(const QString &value);
    QString selected() const { return _selected; }

    QStringList values() const;
    // The chip of `value`, null when none shows it.
    QPushButton *chip(const QString &value) const;

signals:
    void chosen(const QString &value);

private:
    void _mark();

    QList<Choice> _choices;
    QList<QPushButton *> _chips;
    QString _selected;
};

} // namespace velmora
