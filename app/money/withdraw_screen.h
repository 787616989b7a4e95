#pragma once

#include <QWidget>

namespace velmora {

// The withdrawal screen. For now a page with its title.
class WithdrawScreen : public QWidget {
    Q_OBJECT

public:
    explicit WithdrawScreen(QWidget *parent = nullptr);
};

} // namespace velmora
