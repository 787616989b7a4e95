#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace velmora {

// The top bar of a tab page. In the wide layout (Desk::wide when it is made)
// the title alone with a 16-pixel end gap; in the narrow one a back button
// while the page's navigator can go back, and TopActions at the end.
QWidget *tabBar(const QString &title, QWidget *subtitle = nullptr);

// The app bar's back button, hidden at first: a click pops the nearest
// navigator. The owner shows it while that navigator can go back.
QToolButton *newBackButton(QWidget *parent);

} // namespace velmora
