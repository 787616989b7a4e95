/*
 * Formats a sale's money field as shillings text and makes aligned, empty text labels.
 */
#include "getpaid/sale_look.h"

#include "core/json_fields.h"
#include "ui/common/basic_views.h"

#include <QLabel>

namespace velmora {

QString saleMoney(const QJsonObject &sale, const char *key, const char *fallback)
{
    QJsonValue value = sale.value(QLatin1String(key));
    // A present value, even zero or an empty string, is kept; the fallback key is read only when
    // `key` is missing or null.
    if ((value.isUndefined() || value.isNull()) && fallback)
        value = sale.value(QLatin1String(fallback));
    return QStringLiteral("TSh ") + textForm(value);
}

QLabel *plainLabel(QWidget *parent, const QFont &font, Qt::Alignment alignment)
{
    QLabel *label = textLabel(QString(), font, parent);
    // Alignment is set after creation, overriding the label's default.
    label->setAlignment(alignment);
    return label;
}

} // namespace velmora
