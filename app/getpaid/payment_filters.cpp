/*
 * Turns the fixed filter value arrays into chip or segment choices and builds the narrow list's
 * filter sheet, whose two chip groups start at the status and period passed in. Both buttons end
 * the sheet through its handle with a two-string answer, which the payments screen reads as
 * (status, period) and applies with a fresh load.
 */
#include "getpaid/payment_filters.h"

#include "ui/common/bind_text.h"
#include "ui/common/fonts.h"
#include "ui/common/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

// The chosen value of a filter's chips, "all" while none is chosen.
QString chosen(const ChoiceChips *chips)
{
    // An empty selection is sent as "all", the value the payments screen takes as no filter, so
    // the answer always holds a value the filters know.
    return chips->selected().isEmpty() ? QStringLiteral("all") : chips->selected();
}

// Bold title over a chip group; its text comes from the key through bindText, not from a fixed
// string.
QLabel *heading(const QString &key)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(bodyFont(15, QFont::Bold));
    bindText(label, key);
    return label;
}

} // namespace

// Each value becomes a choice whose id is the value itself and whose label key is prefix plus
// value, e.g. "7" with prefix "r_" gives the key "r_7".
QList<ChoiceChips::Choice> filterChips(const char *const (&values)[4], const char *prefix)
{
    QList<ChoiceChips::Choice> out;
    for (const char *value : values)
        out.append({QLatin1String(value), QLatin1String(prefix) + QLatin1String(value)});
    return out;
}

// The same id and label key pairs as filterChips, for the wide face's segmented bars; the third
// field is left empty.
QList<SegmentedBar::Segment> filterSegments(const char *const (&values)[4], const char *prefix)
{
    QList<SegmentedBar::Segment> out;
    for (const char *value : values)
        out.append({QLatin1String(value), QLatin1String(prefix) + QLatin1String(value), QString()});
    return out;
}

QWidget *filterSheet(const QString &status, const QString &period, SheetHandle handle)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("filterSheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);
    column->addWidget(heading(QStringLiteral("status")));
    auto *statuses = new ChoiceChips(ChoiceChips::Selection::tap, ChoiceChips::Flow::wrap, ChoiceChips::Look::plain);
    statuses->setObjectName(QStringLiteral("statuses"));
    statuses->setChoices(filterChips(statusFilters, "f_"));
    statuses->setSelected(status);
    column->addWidget(statuses);
    column->addWidget(heading(QStringLiteral("period")));
    auto *periods = new ChoiceChips(ChoiceChips::Selection::tap, ChoiceChips::Flow::wrap, ChoiceChips::Look::plain);
    periods->setObjectName(QStringLiteral("periods"));
    periods->setChoices(filterChips(periodFilters, "r_"));
    periods->setSelected(period);
    column->addWidget(periods);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *clear = new QPushButton;
    clear->setObjectName(QStringLiteral("clearFilters"));
    clear->setMinimumHeight(50);
    setButtonKind(clear, ButtonKind::outlined);
    bindText(clear, QStringLiteral("clear"));
    // Clear answers with both filters reset without reading the chips, so whatever was tapped
    // before it is dropped.
    QObject::connect(clear, &QPushButton::clicked, sheet,
                     [handle] { handle.close(QStringList{QStringLiteral("all"), QStringLiteral("all")}); });
    auto *show = new QPushButton;
    show->setObjectName(QStringLiteral("showFilters"));
    show->setMinimumHeight(50);
    setButtonKind(show, ButtonKind::filled);
    bindText(show, QStringLiteral("show"));
    // The chips are read only when Show is pressed, so the answer is what is selected then; the
    // captured chip pointers sit in the sheet's layout, and the sheet is also the connection's
    // context.
    QObject::connect(show, &QPushButton::clicked, sheet,
                     [handle, statuses, periods] { handle.close(QStringList{chosen(statuses), chosen(periods)}); });
    buttons->addWidget(clear, 1);
    buttons->addWidget(show, 1);
    column->addSpacing(8);
    column->addLayout(buttons);
    return sheet;
}


} // namespace velmora
