#pragma once

#include "ui/common/choice_chips.h"
#include "ui/common/segmented.h"
#include "ui/common/sheet.h"

#include <QList>
#include <QString>

class QWidget;

namespace velmora {

// The values of the payments list's filters, in the order they are offered;
// their labels are "f_" and "r_" followed by the value.
inline constexpr const char *statusFilters[] = {"all", "completed", "pending", "failed"};
inline constexpr const char *periodFilters[] = {"all", "today", "7", "30"};

// The choices of one of the filters, each labelled with `prefix` + value.
QList<ChoiceChips::Choice> filterChips(const char *const (&values)[4], const char *prefix);
QList<SegmentedBar::Segment> filterSegments(const char *const (&values)[4], const char *prefix);

// The narrow list's filter sheet: status and period chips, "clear" and
// "show". It closes its sheet with the pair (status, period) as a string
// list, ("all", "all") for "clear".
QWidget *filterSheet(const QString &status, const QString &period, SheetHandle handle);

} // namespace velmora
