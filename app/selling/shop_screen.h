#pragma once

#include <QWidget>

namespace velmora {

// The online shop: orders, products and the shop's settings. For now the page with its title only.
class ShopScreen : public QWidget {
    Q_OBJECT

public:
    explicit ShopScreen(QWidget *parent = nullptr);
};

} // namespace velmora
