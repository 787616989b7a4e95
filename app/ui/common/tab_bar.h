#pragma once

#include <QString>

class QWidget;

namespace velmora {

// The top bar of a tab page. In the wide layout (Desk::wide when it is made)
// the title alone with a 16-pixel end gap; in the narrow one a back button
// while the page's navigator can go back, and TopActions at the end.
QWidget *tabBar(const QString &title, QWidget *subtitle = nullptr);

} // namespace velmora
