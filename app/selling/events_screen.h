#pragma once

#include <QWidget>

namespace velmora {

// The events with their tickets and buyers. For now the page with its title only.
class EventsScreen : public QWidget {
    Q_OBJECT

public:
    explicit EventsScreen(QWidget *parent = nullptr);
};

} // namespace velmora
