#pragma once

#include "ui/common/sheet.h"

#include <QString>

#include <functional>

class QAbstractButton;
class QButtonGroup;
class QWidget;

namespace velmora {

// The values of the payments list's filters, in the order they are offered;
// their labels are "f_" and "r_" followed by the value.
inline constexpr const char *statusFilters[] = {"all", "completed", "pending", "failed"};
inline constexpr const char *periodFilters[] = {"all", "today", "7", "30"};

// One checkable button per value, labelled with `prefix` + value, in the
// look given ("chip" or "segment"), the current value checked and only one
// checked at a time; `place` puts each button where it goes.
QButtonGroup *filterChoices(const char *const (&values)[4], const char *prefix, const QString &current,
                            const QString &look, QWidget *owner, const std::function<void(QAbstractButton *)> &place);

// The narrow list's filter sheet: status and period chips, "clear" and
// "show". It closes its sheet with the pair (status, period) as a string
// list, ("all", "all") for "clear".
QWidget *filterSheet(const QString &status, const QString &period, SheetHandle handle);

} // namespace velmora
