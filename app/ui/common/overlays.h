#pragma once

class QWidget;

namespace velmora {

// Closes everything shown over the signed-in screens of `window`: its sheets
// and side panels (their tasks yield nothing), its message bars, and the
// dialogs opened on it (rejected). The root calls it when the app locks or
// the member signs out.
void closeOverlays(QWidget *window);

} // namespace velmora
