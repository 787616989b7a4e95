/*
 * Builds two pieces the billing forms share, each added to the caller's column in order. One is a
 * language row whose segments pass the picked code to a callback. The other is the form's closing
 * error line and save button. addFormEnd finishes with the stretch, so it goes last.
 */
#include "billing/billing_form.h"

#include "ui/common/busy_button.h"
#include "ui/common/error_line.h"
#include "ui/common/fonts.h"
#include "ui/common/segmented.h"
#include "ui/common/tile.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

SegmentedBar *addCustomerLanguage(QLayout *column, QWidget *parent, std::function<void(const QString &lang)> picked)
{
    auto *language = new Tile(QStringLiteral("customer_language"), QString(), parent);
    language->setObjectName(QStringLiteral("customer_language"));
    auto *segments = new SegmentedBar({{QStringLiteral("sw"), QStringLiteral("SW"), {}}, {QStringLiteral("en"), QStringLiteral("EN"), {}}},
                                      QString(), nullptr, SegmentedBar::Width::fit);
    // With `language` as the connection's context, `picked` stops being called once the tile is
    // destroyed.
    QObject::connect(segments, &SegmentedBar::chosen, language, std::move(picked));
    language->setTrailing(segments);
    column->addWidget(language);
    return segments;
}

QLabel *addFormEnd(QVBoxLayout *column, Busy *busy, const QString &key, std::function<void()> save)
{
    // The error line and button are parented to the column's widget, so the column must already be
    // installed on one.
    QWidget *content = column->parentWidget();
    QLabel *error = errorLine(content);
    error->setFont(bodyFont(14, QFont::DemiBold));
    column->addWidget(error);
    auto *button = new BusyButton(busy, key, content);
    button->setObjectName(key);
    // With the button as context, `save` can no longer run once the button is gone.
    QObject::connect(button, &QPushButton::clicked, button, std::move(save));
    column->addWidget(button);
    column->addStretch(1);
    return error;
}

} // namespace velmora
