#pragma once

#include <QPushButton>

namespace velmora {

class Busy;

// A full-width filled button for a form's main action: while `busy` runs it
// is disabled and shows a small spinner in place of its text (spinWhileBusy).
// The text is the key's, again after each language change.
class BusyButton : public QPushButton {
    Q_OBJECT

public:
    BusyButton(Busy *busy, QString textKey, QWidget *parent = nullptr);
};

} // namespace velmora
