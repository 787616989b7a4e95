#include "shell/two_step.h"

#include "ui/common/placeholder_page.h"

#include <QVBoxLayout>

namespace velmora {

TwoStepScreen::TwoStepScreen(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PlaceholderPage(QStringLiteral("two_step"), this));
}

QCoro::Task<std::optional<QString>> askPassword(QWidget *context, QString title)
{
    Q_UNUSED(context);
    Q_UNUSED(title);
    co_return std::nullopt;
}

} // namespace velmora
