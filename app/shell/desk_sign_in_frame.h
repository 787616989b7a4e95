#pragma once

#include <QPointer>
#include <QWidget>

namespace velmora {

// The window-filling frame around what the app shows while it has started
// and nobody is signed in. For now it shows its content over the whole frame.
class DeskSignInFrame : public QWidget {
    Q_OBJECT

public:
    // The frame owns `content` until takeContent().
    explicit DeskSignInFrame(QWidget *content, QWidget *parent = nullptr);

    QWidget *content() const { return _content.data(); }
    // Hands the content back, no longer a child of the frame.
    QWidget *takeContent();

private:
    QPointer<QWidget> _content;
};

} // namespace velmora
