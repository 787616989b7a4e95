#pragma once

class QWidget;

namespace velmora {

// The wheel over a value control (a drop-down, a spin box, a date or month
// field, a slider) changes its value only once the member has put the
// keyboard focus in it, with a click or Tab; over one without the focus the
// wheel scrolls the page around it, as over any other part of the page. No
// such control takes the focus from the wheel either. One rule for the whole
// application, installed once (the app at its start, the kit's own value
// controls when they are made); a second call does nothing.
void holdWheelForFocus();

// Whether `widget` is one of the controls the rule is about.
bool isValueControl(const QWidget *widget);

} // namespace velmora
