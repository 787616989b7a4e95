#pragma once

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

} // namespace velmora
