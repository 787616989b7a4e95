#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

class QDialog;
class QWidget;

namespace velmora {

// Opens `dialog` window-modal over the window of `context` (the dialog becomes
// a child of that window, deleted on close) with open(), never exec(), and
// yields its result code exactly once: when it is accepted, rejected or done(),
// and QDialog::Rejected when it is destroyed first (the window destroyed,
// closeOverlays). The code reaches the awaiting task from the event loop, after
// the dialog's own signals have returned; the dialog itself may be gone by then.
// A null context or one without a window gives Rejected at once and deletes
// the dialog.
QCoro::Task<int> openDialog(QDialog *dialog, QWidget *context);

// The yes/no question before a destructive or costly action: the message as
// the whole content (no title), a text button "cancel" then a filled confirm
// button (minimum height 40) with `confirmLabel`, red 0xFFC0392B when `danger`.
// The dialog covers its window, dimmed, with the question on a card in the
// middle. True only for the confirm button; cancel, Escape, a click outside
// the card, closeOverlays and the window destroyed all give false.
QCoro::Task<bool> confirmDialog(QWidget *context, QString message, QString confirmLabel, bool danger = false);

} // namespace velmora
