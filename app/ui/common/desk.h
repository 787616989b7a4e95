#pragma once

#include "ui/common/navigator.h"

#include <QPointer>
#include <QWidget>

namespace velmora {

// The system is built only in its desktop form.
inline constexpr bool kDesktop = true;

// The layout state of the desktop shell.
struct Desk {
    // True while the signed-in screens are laid out as the desktop shell
    // (a window at least 1000 logical pixels wide). Only the signed-in
    // layout writes it; it keeps its last value after that layout is gone.
    static bool wide;

    // The shell's content navigator while the shell shows one, else null.
    static Navigator *navigator();
    // The shell registers its content navigator here (null to unregister).
    static void setNavigator(Navigator *navigator);

private:
    static QPointer<Navigator> _navigator;
};

// A box that shows `body` at the top centre, as wide as the space offered
// but at most `max` while the layout is wide, and full height: a page moved
// across the layout switch follows the new layout. The box owns the body.
QWidget *deskNarrow(QWidget *body, int max = 880);

// Shows or hides `widget` as setVisible() does, except that one never hidden
// under a parent not shown yet is left to show with that parent:
// setVisible(true) polishes it and its children at once, and a page still
// being built would be styled again when it moves into its place.
void setShown(QWidget *widget, bool shown);

// In every layout a box that shows `body` in the middle of the space offered,
// at most `max` in size. The box owns the body.
QWidget *centredBox(QWidget *body, QSize max);

} // namespace velmora
