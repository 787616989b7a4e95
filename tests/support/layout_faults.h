#pragma once

// What a page shows cut or covered, for the layout checks: a money amount
// or a status cut (in a widget, or told by a painted view through the kit's
// cut watcher), a button's text cut, a label's text wider or taller than the
// label, two visible widgets a member reads or presses lying over each
// other, and one lying wholly or partly outside its card, a column or the
// page (a scroll area's viewport cuts only what scrolls under it), and a
// figure (an amount, a count, a percentage, a date) broken across lines. Only
// what the window shows counts for the rest (a scrolled-out row does not).

#include <QString>
#include <QStringList>

class QWidget;

namespace velmora::test {

// The faults of the widgets inside `page`, each "<widget>: <what>".
QStringList layoutFaults(QWidget *page);

// The faults of the message bars shown over `window`: a bar reaching out of
// the window, its text cut (a word wider than the bar, lines taller than it,
// a figure broken), or another widget of the window in front of it.
QStringList toastFaults(QWidget *window);

// Collects what painted views cut while it lives (setCutWatcher).
class CutRecorder {
public:
    CutRecorder();
    ~CutRecorder();
    CutRecorder(const CutRecorder &) = delete;
    CutRecorder &operator=(const CutRecorder &) = delete;

    // What was cut since the last take, each once.
    QStringList take();

private:
    QStringList _cut;
};

} // namespace velmora::test
