#pragma once

#include "ui/common/form_save.h"

#include <QJsonObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace velmora {

// Asks for a refund of `payment` (a payment with its "refund" object) in a
// sheet: yields the service's reply once it accepted the request, an
// outcome without a reply when no answer came (the member was told it may
// have been taken), also when the sheet was closed while the request ran,
// and nothing when the sheet was closed without either.
QCoro::Task<std::optional<FormOutcome>> requestRefund(QWidget *context, QJsonObject payment);

} // namespace velmora
