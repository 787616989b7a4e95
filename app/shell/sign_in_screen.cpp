#include "shell/sign_in_screen.h"

#include "ui/common/bind_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

SignInScreen::SignInScreen(QWidget *parent) : QWidget(parent)
{
    auto *title = new QLabel(this);
    title->setTextFormat(Qt::PlainText);
    bindText(title, QStringLiteral("sign_in"));
    title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
}

} // namespace velmora
