#pragma once

class QPushButton;

namespace velmora {

class Busy;

// While `busy` is busy the button shows a small spinner instead of its label
// (and is disabled, as a control of `busy`). The label stays the button's
// text throughout, so a change of language meanwhile is kept.
void spinWhileBusy(QPushButton *button, Busy *busy);

} // namespace velmora
