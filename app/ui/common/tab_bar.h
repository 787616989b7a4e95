#pragma once

#include <QString>

class QToolButton;
class QWidget;

namespace velmora {

// The top bar of a tab page, titled with the text of `titleKey` (again after
// each language change); with an empty key the screen composes the title and
// sets it on the bar's "appBarTitle" label itself. In the wide layout (Desk::wide when it is made) the
// title alone with a 16-pixel end gap; in the narrow one a back button while
// the page's navigator can go back, and TopActions at the end.
QWidget *tabBar(const QString &titleKey, QWidget *subtitle = nullptr);

// Gives `bar` the look and height of an app bar (tab bars and page bars).
void setUpAppBar(QWidget *bar);

// The app bar's back button: shown while the page holding it is not its
// navigator's first (followed on each show of `parent` and each change of
// the stack); a click pops that navigator.
QToolButton *newBackButton(QWidget *parent);

} // namespace velmora
