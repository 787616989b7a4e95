#pragma once

#include <QWidget>

namespace velmora {

// The scan tab. For now a page with its title.
class ScanScreen : public QWidget {
    Q_OBJECT

public:
    explicit ScanScreen(QWidget *parent = nullptr);
};

} // namespace velmora
