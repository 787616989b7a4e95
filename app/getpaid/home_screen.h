#pragma once

#include <QWidget>

namespace velmora {

// The home dashboard. For now a page with its title.
class HomeScreen : public QWidget {
    Q_OBJECT

public:
    explicit HomeScreen(QWidget *parent = nullptr);
};

} // namespace velmora
