#pragma once

#include <QWidget>

namespace velmora {

// The member's profile. For now a page with its title.
class ProfileScreen : public QWidget {
    Q_OBJECT

public:
    explicit ProfileScreen(QWidget *parent = nullptr);
};

} // namespace velmora
