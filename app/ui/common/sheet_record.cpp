/*
 * Keeps one record's sheet in step with its list: open stores the match, and listed shows the
 * matching item or dismisses the sheet.
 */
#include "ui/common/sheet_record.h"

namespace velmora {

void SheetRecord::open(SheetHandle sheet, QString field, QJsonValue id, Show show)
{
    _sheet = std::move(sheet);
    _field = std::move(field);
    _id = std::move(id);
    _show = std::move(show);
}

Sheet *SheetRecord::sheet() const
{
    Sheet *open = _sheet.sheet();
    return open && !open->isFinished() ? open : nullptr;
}

void SheetRecord::listed(const QList<QJsonObject> &items) const
{
    if (!sheet())
        return;
    for (const QJsonObject &item : items) {
        if (item.value(_field) == _id) {
            if (_show)
                _show(item);
            return;
        }
    }
    // Reached also for an empty list, since no item matched.
    _sheet.dismiss();
}

} // namespace velmora
