#include "getpaid/payment_filters.h"

#include "ui/common/bind_text.h"
#include "ui/common/flow_layout.h"
#include "ui/common/fonts.h"
#include "ui/common/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace velmora {

namespace {

QString chosen(const QButtonGroup *group)
{
    const QAbstractButton *button = group->checkedButton();
    return button ? button->property("value").toString() : QStringLiteral("all");
}

QLabel *heading(const QString &key)
{
    auto *label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setFont(bodyFont(15, QFont::Bold));
    bindText(label, key);
    return label;
}

} // namespace

QButtonGroup *filterChoices(const char *const (&values)[4], const char *prefix, const QString &current,
                            const QString &look, QWidget *owner, const std::function<void(QAbstractButton *)> &place)
{
    auto *group = new QButtonGroup(owner);
    group->setExclusive(true);
    const bool segment = look == QLatin1String("segment");
    for (std::size_t i = 0; i < std::size(values); ++i) {
        const QString value = QLatin1String(values[i]);
        // The theme draws segments on tool buttons and chips on push buttons.
        QAbstractButton *button = segment ? static_cast<QAbstractButton *>(new QToolButton) : new QPushButton;
        button->setObjectName(QLatin1String(prefix) + value);
        button->setCheckable(true);
        button->setChecked(value == current);
        button->setProperty("value", value);
        if (segment)
            button->setProperty("edge", i == 0 ? "first" : i + 1 == std::size(values) ? "last" : "middle");
        setLook(button, look);
        bindText(button, QLatin1String(prefix) + value);
        group->addButton(button);
        place(button);
    }
    return group;
}

QWidget *filterSheet(const QString &status, const QString &period, SheetHandle handle)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("filterSheet"));
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(24, 8, 24, 24);
    column->setSpacing(12);
    column->addWidget(heading(QStringLiteral("status")));
    auto *statusRow = new QWidget;
    auto *statusFlow = new FlowLayout(8, 8, statusRow);
    QButtonGroup *statuses = filterChoices(statusFilters, "f_", status, QStringLiteral("chip"), sheet,
                                     [statusFlow](QAbstractButton *chip) { statusFlow->addWidget(chip); });
    column->addWidget(statusRow);
    column->addWidget(heading(QStringLiteral("period")));
    auto *periodRow = new QWidget;
    auto *periodFlow = new FlowLayout(8, 8, periodRow);
    QButtonGroup *periods = filterChoices(periodFilters, "r_", period, QStringLiteral("chip"), sheet,
                                    [periodFlow](QAbstractButton *chip) { periodFlow->addWidget(chip); });
    column->addWidget(periodRow);

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto *clear = new QPushButton;
    clear->setObjectName(QStringLiteral("clearFilters"));
    clear->setMinimumHeight(50);
    setButtonKind(clear, ButtonKind::outlined);
    bindText(clear, QStringLiteral("clear"));
    QObject::connect(clear, &QPushButton::clicked, sheet,
                     [handle] { handle.close(QStringList{QStringLiteral("all"), QStringLiteral("all")}); });
    auto *show = new QPushButton;
    show->setObjectName(QStringLiteral("showFilters"));
    show->setMinimumHeight(50);
    setButtonKind(show, ButtonKind::filled);
    bindText(show, QStringLiteral("show"));
    QObject::connect(show, &QPushButton::clicked, sheet,
                     [handle, statuses, periods] { handle.close(QStringList{chosen(statuses), chosen(periods)}); });
    buttons->addWidget(clear, 1);
    buttons->addWidget(show, 1);
    column->addSpacing(8);
    column->addLayout(buttons);
    return sheet;
}


} // namespace velmora
