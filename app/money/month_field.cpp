/*
 * Reads the month list and month keys from a statement reply, and shows the months in a labelled
 * drop-down. Each item carries its month key as data; `present` refills the list silently and
 * preselects a key, and user choices are emitted as `chosen` with that key.
 */
#include "money/month_field.h"

#include "core/json_fields.h"
#include "ui/common/bind_text.h"
#include "ui/common/drop_down.h"
#include "ui/common/fonts.h"
#include "ui/common/icons.h"
#include "ui/common/text_field.h"

#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {

QList<QJsonObject> statementMonths(const QJsonObject &reply)
{
    return fieldObjects(reply, "months");
}

QString monthKey(const QJsonObject &month)
{
    return textForm(month.value(QLatin1String("month")));
}

MonthField::MonthField(const QString &labelKey, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    _label = fieldLabel(labelKey, this);
    column->addWidget(_label);
    _dropDown = new DropDown(this);
    _dropDown->setObjectName(labelKey);
    _dropDown->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    _dropDown->setMinimumContentsLength(6);
    _dropDown->setIconSize(QSize(18, 18));
    _label->setBuddy(_dropDown);
    column->addWidget(_dropDown);
    // `activated` fires only on a user's choice, so selections made by `present` never emit
    // `chosen`.
    connect(_dropDown, &QComboBox::activated, this,
            [this](int index) { emit chosen(_dropDown->itemData(index).toString()); });
}

void MonthField::present(const QList<QJsonObject> &months, const std::optional<QString> &chosen, bool oldestFirst)
{
    // Shown in the given order, or reversed when `oldestFirst` is set.
    QList<QJsonObject> shown = months;
    if (oldestFirst)
        std::reverse(shown.begin(), shown.end());
    const QSignalBlocker quiet(_dropDown);
    _dropDown->clear();
    const QIcon calendar = icon(QStringLiteral("calendar_month"), 18, Tone::muted);
    for (const QJsonObject &month : std::as_const(shown))
        _dropDown->addItem(calendar, fieldText(month, "label"), monthKey(month));
    // No chosen key, or a key missing from the list, gives index -1: nothing is selected.
    _dropDown->setCurrentIndex(chosen ? _dropDown->findData(*chosen) : -1);
}

} // namespace velmora
