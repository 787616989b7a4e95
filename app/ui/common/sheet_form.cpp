/*
 * Saves a sheet's form through saveForm, whose last argument is closeOnSave made from the sheet's
 * handle.
 */
#include "ui/common/sheet_form.h"

#include "ui/common/form_save.h"

namespace velmora {

QCoro::Task<> saveSheetForm(WriteEnds ends, QLabel *error, SheetHandle sheet, QString path, JsonBody body)
{
    co_await saveForm(std::move(ends), error, std::move(path), std::move(body), closeOnSave(std::move(sheet)));
}

} // namespace velmora
