#pragma once

#include <QDate>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <optional>

namespace velmora {

// Asks for a day in a dialog over the window of `context` (openDialog): a
// month calendar that offers `first` to `last`, `initial` selected (moved
// into that range when it lies outside), then "cancel" and "ok". The day
// chosen with "ok" or a double click (Enter on the calendar); nothing for
// cancel, Escape, a click outside, closeOverlays or no window.
QCoro::Task<std::optional<QDate>> pickDate(QWidget *context, QDate initial, QDate first, QDate last);

} // namespace velmora
