#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

namespace velmora {

// The keyboard presses only what the member aimed at. One rule for the whole
// application, installed once (the app at its start, the kit's sheets, pages,
// dialogs and busy actions when they are made); a second call does nothing:
// - A control that loses the keyboard because it was disabled, hidden or
//   taken away does not hand it on down the Tab chain (where the next stop
//   may be a cancel, a delete, a share or the top bar): it waits on the
//   place around the control (focusPlace), and Tab goes on from there.
// - Return and Enter press the focused button, as Space does, on pages,
//   sheets and dialogs alike.
// - Esc closes the top sheet of its window, whatever has the keyboard there,
//   also while the sheet sends; a held Esc closes no further layer.
// - A button of a sheet that sends takes no key press (Sheet::sending).
void keepKeysAimed();

// Marks `widget` as a place where the keyboard may wait: a sheet, a page, a
// page's scroll area. A window is one too.
void markFocusPlace(QWidget *widget);
bool isFocusPlace(const QWidget *widget);

// The nearest place around `control` that is shown and enabled and that
// `skip` (when given) does not refuse, else the control's window.
QWidget *focusPlace(QWidget *control, const std::function<bool(const QWidget *)> &skip = {});

// Puts the keyboard on the place around `control` (in place of clearing the
// focus, which leaves the keys to nothing: Esc would close no sheet).
void parkFocus(QWidget *control);

// Where the keyboard is inside a part of a page that is about to be made again
// (a reload): the same control in the new part takes it back.
class FocusSpot {
public:
    // The spot of the focus inside `part` (of its window's focus, so also
    // while another window is active); empty when it is elsewhere.
    static FocusSpot in(QWidget *part);
    bool isEmpty() const { return _steps.isEmpty(); }
    // Gives the keyboard to the control at the same spot in `part`, or, when
    // it has none that takes it, to the place around `part`.
    void restoreIn(QWidget *part) const;

private:
    struct Step {
        QString className;
        QString name;
        int index = 0; // among the siblings of the same class and name
    };
    QList<Step> _steps;
};

// The Tab stops inside `made`, a part made after the rest of its page (chips,
// a list made again), take their place in the Tab chain where `place` stands
// on screen, after the stops before it, instead of at the chain's end.
void putTabsInPlace(QWidget *place, QWidget *made);

} // namespace velmora
