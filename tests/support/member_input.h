#pragma once

// Input as a member gives it: through the window, which finds the widget
// under the pointer and lets the event travel up from it (a turn of the
// wheel no widget takes goes on to the page that scrolls).

#include <QPoint>
#include <QString>
#include <Qt>

class QWidget;

namespace velmora::test {

// Turns the wheel `notches` notches toward the member (down the page; up
// when negative) with the pointer over `over`, at `at` (its middle when none).
void turnWheel(QWidget *over, int notches, QPoint at = QPoint(-1, -1));

// Whether the window has `widget` (or one of its children) under the point
// in its middle: where a press or a turn of the wheel there would go.
bool underPointer(const QWidget *widget);

// A left click on `widget`, at its middle, through its window, once the
// window has it under that point (a widget just shown is placed a turn later).
void clickThrough(QWidget *widget);

// A key pressed and let go through the window of `widget`, as the keyboard
// gives it: to whatever has the keyboard there (nothing aimed at a widget).
void keyThrough(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The characters of `text` typed the same way, one key each.
void typeThrough(QWidget *widget, const QString &text);

} // namespace velmora::test
