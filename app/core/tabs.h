#pragma once

class QWidget;

namespace velmora {

class AppState;

// The signed-in layout: the desktop shell in a wide window, otherwise up to
// five tabs with a navigation rail or a bottom bar. Starts the alert poll.
QWidget *newTabs(AppState &state);

} // namespace velmora
