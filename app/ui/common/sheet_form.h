#pragma once

#include "core/velmora_api.h"
#include "ui/common/form_save.h"
#include "ui/common/sheet.h"

#include <QString>
#include <qcoro/qcorotask.h>

class QLabel;
class QWidget;

namespace velmora {

// Saves the form of a sheet that makes a record, by saveForm's rule, with
// both ends (sendFrom): `ends.from` is the form, its controls the sheet's
// Save, its view what shows the record it makes. `body` is posted to
// `path`; the sheet closes with its FormOutcome after a success and when no
// answer came (the opener takes it with savedReply and loads again), and
// `error` (an errorLine) shows a refusal in red, every field kept.
QCoro::Task<> saveSheetForm(WriteEnds ends, QLabel *error, SheetHandle sheet, QString path, JsonBody body);

} // namespace velmora
