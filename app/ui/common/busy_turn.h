#pragma once

#include "ui/common/wait.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QWidget;

namespace velmora {

// For an action the member has already confirmed (a sheet's choice, a
// question's yes, a typed password), which must not be lost: the hold of
// `busy` once the running action (and any turn asked for before this one)
// has ended, at once when none runs. Empty when the Busy went meanwhile
// (its screen closed) or the session it was asked in ended (a sign-out);
// the caller then returns without touching the screen, and what it holds
// for the action (a typed password) goes with it. A press takes `Busy::take` instead, on a control the Busy
// disables.
[[nodiscard]] QCoro::Task<Busy::Hold> takeTurn(Busy *busy);

// takeTurn for the action `key` (the action and its record, as "cash:17"),
// asked from `context`. The same action is never sent twice by a second
// try: while one of that key waits or runs, another gets an empty hold at
// once and the member reads that it is on its way already. One that has to
// wait for another action says that it waits; one given up because its
// screen closed before its turn says that it was not sent.
[[nodiscard]] QCoro::Task<Busy::Hold> takeTurn(Busy *busy, QWidget *context, QString key);

// A Busy for actions that must still reach the service when their screen
// closes while they wait their turn (a change confirmed with the password):
// it outlives `screen` until no action holds it or waits for it, so a keyed
// turn asked before the screen closed still comes, in its order. The caller
// then finds its screen gone and says the answer over the window. Not past
// its session: a sign-out or a change of member gives up every turn still
// waiting (as every takeTurn), so nothing of it is sent under another.
Busy *lastingBusy(QObject *screen);

} // namespace velmora
