#include "ui/common/sheet_form.h"

#include "ui/common/form_save.h"

#include <QVariant>

namespace velmora {

QCoro::Task<> saveSheetForm(QWidget *form, Busy *busy, QLabel *error, SheetHandle sheet, QString path, JsonBody body)
{
    // Named: GCC 12 was seen destroying a temporary closure in a co_await expression twice.
    std::function<void(const QJsonObject &)> saved = [sheet](const QJsonObject &reply) {
        sheet.close(QVariant::fromValue(reply));
    };
    co_await saveForm(form, busy, error, std::move(path), std::move(body), std::move(saved));
}

} // namespace velmora
