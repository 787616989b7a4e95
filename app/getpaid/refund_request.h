#pragma once

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace velmora {

// Asks for a refund of `payment` (a payment with its "refund" object) in a
// sheet: yields the service's message once it accepted the request, also
// when the sheet was closed while the request ran, and nothing when the
// sheet was closed without an accepted request.
QCoro::Task<std::optional<QString>> requestRefund(QWidget *context, QJsonObject payment);

} // namespace velmora
