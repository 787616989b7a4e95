#include "ui/common/payment_look.h"

#include "ui/common/theme.h"

#include <QJsonValue>

namespace velmora {

PaymentLook paymentLook(const QString &status)
{
    if (status == QLatin1String("completed"))
        return {QColor::fromRgb(StatusColors::done), QStringLiteral("check_circle"), QStringLiteral("st_completed")};
    if (status == QLatin1String("failed"))
        return {QColor::fromRgb(StatusColors::failed), QStringLiteral("cancel"), QStringLiteral("st_failed")};
    if (status == QLatin1String("cancelled"))
        return {QColor::fromRgb(StatusColors::cancelled), QStringLiteral("block"), QStringLiteral("st_cancelled")};
    return {QColor::fromRgb(StatusColors::waiting), QStringLiteral("schedule"), QStringLiteral("st_pending")};
}

QString paymentFrom(const QJsonObject &payment)
{
    const QString system = payment.value(QLatin1String("origin_system")).toString().trimmed();
    const QString label = payment.value(QLatin1String("origin_label")).toString().trimmed();
    if (!system.isEmpty() && !label.isEmpty())
        return system + QStringLiteral(" · ") + label;
    return system.isEmpty() ? label : system;
}

double paymentAmount(const QJsonObject &payment)
{
    const QJsonValue value = payment.value(QLatin1String("amount"));
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double parsed = value.toString().trimmed().toDouble(&ok);
        return ok ? parsed : 0;
    }
    return 0;
}

} // namespace velmora
