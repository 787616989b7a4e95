#include "shell/desk_sign_in_frame.h"

#include <QVBoxLayout>

namespace velmora {

DeskSignInFrame::DeskSignInFrame(QWidget *content, QWidget *parent) : QWidget(parent), _content(content)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (content) {
        layout->addWidget(content);
        content->show();
    }
}

QWidget *DeskSignInFrame::takeContent()
{
    QWidget *content = _content.data();
    _content = nullptr;
    if (content) {
        layout()->removeWidget(content);
        content->setParent(nullptr);
    }
    return content;
}

} // namespace velmora
