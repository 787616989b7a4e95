#pragma once

#include <QWidget>

namespace velmora {

// The signed-in screens in a wide window. For now a page with its title.
class DeskShell : public QWidget {
    Q_OBJECT

public:
    explicit DeskShell(QWidget *parent = nullptr);
};

} // namespace velmora
