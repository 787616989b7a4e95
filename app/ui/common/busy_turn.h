#pragma once

#include "ui/common/wait.h"

#include <qcoro/qcorotask.h>

namespace velmora {

// For an action the member has already confirmed (a sheet's choice, a
// question's yes, a typed password), which must not be lost: the hold of
// `busy` once the running action (and any turn asked for before this one)
// has ended, at once when none runs. Empty only when the Busy went
// meanwhile (its screen closed); the caller then returns without touching
// the screen. A press takes `Busy::take` instead, on a control the Busy
// disables.
[[nodiscard]] QCoro::Task<Busy::Hold> takeTurn(Busy *busy);

} // namespace velmora
