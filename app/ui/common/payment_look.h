#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

namespace velmora {

// How a payment status is shown: colour, icon name and translation key.
struct PaymentLook {
    QColor color;
    QString icon;
    QString labelKey;
};

// "completed", "failed", "cancelled"; anything else counts as waiting.
PaymentLook paymentLook(const QString &status);

// Where a payment came from: "origin_system" · "origin_label", either alone
// when the other is empty, or the empty text.
QString paymentFrom(const QJsonObject &payment);

// The payment's "amount": a number, or a text holding one; 0 otherwise.
double paymentAmount(const QJsonObject &payment);

} // namespace velmora
