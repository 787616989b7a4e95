#pragma once

#include <QWidget>

namespace velmora {

// The settings screen. For now a page with its title.
class SettingsScreen : public QWidget {
    Q_OBJECT

public:
    explicit SettingsScreen(QWidget *parent = nullptr);
};

} // namespace velmora
