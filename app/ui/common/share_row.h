#pragma once

#include <QString>

#include <functional>

class QHBoxLayout;
class QWidget;

namespace velmora {

// The row under a page's link: a filled "share_link" button with a share
// icon taking the width, then a square tonal copy button (tooltip "copy");
// named "share_link" and "copy_link". Their widgets are children of `parent`.
QHBoxLayout *shareLinkRow(QWidget *parent, std::function<void()> onShare, std::function<void()> onCopy);

// Puts `text` on the clipboard and toasts "copied".
void copyText(QWidget *context, const QString &text);

} // namespace velmora
