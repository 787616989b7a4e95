#pragma once

#include <QWidget>

namespace velmora {

// The bulk payout batches. For now the page with its title only.
class PayoutsScreen : public QWidget {
    Q_OBJECT

public:
    explicit PayoutsScreen(QWidget *parent = nullptr);
};

} // namespace velmora
