#include "shell/desk_shell.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

DeskShell::DeskShell(QWidget *parent) : QWidget(parent)
{
    auto *title = new QLabel(QStringLiteral("Velmora"), this);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
}

} // namespace velmora
