#pragma once

#include <QColor>
#include <QString>

namespace velmora {

// The colour of an invoice's "state", in the list and the detail alike:
// "paid" green, "overdue" red, "cancelled" grey, "part_paid" blue, any other
// (none included) amber.
QColor invoiceStateColor(const QString &state);

} // namespace velmora
