#pragma once

#include "core/velmora_api.h"
#include "ui/common/sheet.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QLabel;
class QWidget;

namespace velmora {

class Busy;

// Saves the form of a sheet: the form gives up the keyboard focus, `busy` is
// held while `body` is posted to `path` (a save while it is held sends
// nothing), then the sheet closes with the whole reply, or `error` (an
// errorLine) shows the failure in red, every field kept; after a lost
// sign-in it shows none. A reply after the form closed is dropped.
QCoro::Task<> saveSheetForm(QWidget *form, Busy *busy, QLabel *error, SheetHandle sheet, QString path, JsonBody body);

} // namespace velmora
