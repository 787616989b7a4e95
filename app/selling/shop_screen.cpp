#include "selling/shop_screen.h"

#include "ui/common/tab_bar.h"
#include "ui/common/ui_text.h"

#include <QVBoxLayout>

namespace velmora {

ShopScreen::ShopScreen(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(tabBar(uiText(QStringLiteral("shop"))));
    column->addStretch(1);
}

} // namespace velmora
