#pragma once

#include "ui/common/sheet.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>

namespace velmora {

// The sheet of one record of a list, kept in step with the list's loads:
// once a load that answered no longer has the record, the sheet closes
// (nothing of a record the service took away is shown or handed out any
// more); while it has it, the sheet is shown the newer copy. The screen of
// the list holds one and gives it each answer of its load.
class SheetRecord {
public:
    using Show = std::function<void(const QJsonObject &record)>;

    // `sheet` shows the record whose `field` is `id`; `show`, when given,
    // shows it a newer copy. Replaces the sheet held before.
    void open(SheetHandle sheet, QString field, QJsonValue id, Show show = {});
    // A load of the list answered with `items`.
    void listed(const QList<QJsonObject> &items) const;
    // The sheet held, while it is open.
    Sheet *sheet() const;
    // The id of the record of the open sheet (undefined while none is open).
    QJsonValue id() const { return sheet() ? _id : QJsonValue(QJsonValue::Undefined); }

private:
    SheetHandle _sheet;
    QString _field;
    QJsonValue _id;
    Show _show;
};

} // namespace velmora
