/*
 * Maps an invoice state string to a shared status colour by exact, case-sensitive comparison in
 * turn. Any unmatched value, an empty one included, falls through to the waiting colour.
 */
#include "billing/invoice_look.h"

#include "ui/common/theme.h"

namespace velmora {

QColor invoiceStateColor(const QString &state)
{
    if (state == QLatin1String("paid"))
        return QColor::fromRgb(StatusColors::done);
    if (state == QLatin1String("overdue"))
        return QColor::fromRgb(StatusColors::failed);
    if (state == QLatin1String("cancelled"))
        return QColor::fromRgb(StatusColors::cancelled);
    if (state == QLatin1String("part_paid"))
        return QColor::fromRgb(StatusColors::progress);
    return QColor::fromRgb(StatusColors::waiting);
}

} // namespace velmora
