#pragma once

#include <QWidget>

namespace velmora {

// The pay-in-parts plans. For now the page with its title only.
class PartsScreen : public QWidget {
    Q_OBJECT

public:
    explicit PartsScreen(QWidget *parent = nullptr);
};

} // namespace velmora
