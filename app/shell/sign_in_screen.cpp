#include "shell/sign_in_screen.h"

#include "ui/common/ui_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

SignInScreen::SignInScreen(QWidget *parent) : QWidget(parent)
{
    auto *title = new QLabel(uiText(QStringLiteral("sign_in")), this);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
}

} // namespace velmora
