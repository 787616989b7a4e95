/*
 * Makes a form's main button: filled, stretched across, labelled by its key, and showing a spinner
 * while the Busy runs.
 */
#include "ui/common/busy_button.h"

#include "ui/common/bind_text.h"
#include "ui/common/spinner.h"
#include "ui/common/theme.h"

namespace velmora {

BusyButton::BusyButton(Busy *busy, QString textKey, QWidget *parent) : QPushButton(parent)
{
    setButtonKind(this, ButtonKind::filled);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bindText(this, textKey);
    spinWhileBusy(this, busy);
}

} // namespace velmora
