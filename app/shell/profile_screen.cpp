#include "shell/profile_screen.h"

#include "ui/common/ui_text.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

ProfileScreen::ProfileScreen(QWidget *parent) : QWidget(parent)
{
    auto *title = new QLabel(uiText(QStringLiteral("profile")), this);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
}

} // namespace velmora
