#pragma once

#include <QWidget>

namespace velmora {

// The payments list. For now a page with its title.
class PaymentsScreen : public QWidget {
    Q_OBJECT

public:
    explicit PaymentsScreen(QWidget *parent = nullptr);
};

} // namespace velmora
