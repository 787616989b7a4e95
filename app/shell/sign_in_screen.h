#pragma once

#include <QWidget>

namespace velmora {

// The password sign-in screen. For now a page with its title.
class SignInScreen : public QWidget {
    Q_OBJECT

public:
    explicit SignInScreen(QWidget *parent = nullptr);
};

} // namespace velmora
