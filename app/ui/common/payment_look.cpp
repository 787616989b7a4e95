/*
 * Maps a payment's JSON to how it is shown: its status to colour, icon and label key, its origin
 * fields to one line, and its amount to a number.
 */
#include "ui/common/payment_look.h"

#include "core/json_fields.h"
#include "ui/common/theme.h"

namespace velmora {

PaymentLook paymentLook(const QString &status)
{
    if (status == QLatin1String("completed"))
        return {QColor::fromRgb(StatusColors::done), QStringLiteral("check_circle"), QStringLiteral("st_completed")};
    if (status == QLatin1String("failed"))
        return {QColor::fromRgb(StatusColors::failed), QStringLiteral("cancel"), QStringLiteral("st_failed")};
    if (status == QLatin1String("cancelled"))
        return {QColor::fromRgb(StatusColors::cancelled), QStringLiteral("block"), QStringLiteral("st_cancelled")};
    // Any other status, an empty or unknown one included, is shown as waiting.
    return {QColor::fromRgb(StatusColors::waiting), QStringLiteral("schedule"), QStringLiteral("st_pending")};
}

QString paymentFrom(const QJsonObject &payment)
{
    const QString system = fieldText(payment, "origin_system").trimmed();
    const QString label = fieldText(payment, "origin_label").trimmed();
    // Both trimmed parts present, e.g. "Card" and "Main", give "Card · Main"; only "Main" gives
    // "Main".
    if (!system.isEmpty() && !label.isEmpty())
        return system + QStringLiteral(" · ") + label;
    // With both empty this yields the empty label.
    return system.isEmpty() ? label : system;
}

double paymentAmount(const QJsonObject &payment)
{
    return fieldNumber(payment, "amount");
}

} // namespace velmora
