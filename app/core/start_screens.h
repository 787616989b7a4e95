#pragma once

class QWidget;

namespace velmora {

class AppState;

// The screens of the root before the signed-in layout: the splash while the
// state starts, the start error with its retry, the forced update and the
// lock screen. Each follows `state` while it is shown.
QWidget *newSplash();
QWidget *newStartError(AppState &state);
QWidget *newMustUpdate(AppState &state);
QWidget *newLocked(AppState &state);

} // namespace velmora
