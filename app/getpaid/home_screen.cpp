#include "getpaid/home_screen.h"

#include "ui/common/ui_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

HomeScreen::HomeScreen(QWidget *parent) : QWidget(parent)
{
    auto *title = new QLabel(uiText(QStringLiteral("tab_home")), this);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
}

} // namespace velmora
