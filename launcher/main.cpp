#include "launcher.h"
#include "single_instance.h"

#include <QApplication>

#ifdef Q_OS_WIN
#include "platform/windows/command_line.h"
#include "platform/windows/single_instance_mutex.h"
#include "platform/windows/debug_console.h"
#include "platform/windows/process_setup.h"
#endif

int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    // One copy at a time comes first: a second copy does nothing else before
    // it asks the running one to come forward.
    if (!velmora::windows::EnsureSingleInstance()) {
        QCoreApplication handover(argc, argv);
        velmora::launcher::SingleInstance().askRunningCopy();
        return 0;
    }
    velmora::windows::AttachConsoleForDebugOutput();
    const bool com = velmora::windows::InitializeProcess();
    QStringList arguments;
    for (const std::string &argument : velmora::windows::CommandLineArgumentsUtf8())
        arguments << QString::fromUtf8(argument.data(), static_cast<qsizetype>(argument.size()));
#else
    // Taken before QApplication removes the options it knows from argv.
    const QStringList arguments = velmora::launcher::argumentsFrom(argc, argv);
#endif

    // Before QApplication too, which takes the X11 startup id away.
    const QString startupToken = velmora::launcher::SingleInstance::startupToken();

    int code = 0;
    {
        QApplication application(argc, argv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        // The window hides in the tray and dialogs come and go: the program
        // ends when its main window goes, not with the last visible one.
        QApplication::setQuitOnLastWindowClosed(false);
        velmora::launcher::Launcher launcher(arguments, startupToken);
        code = launcher.run();
    }

#ifdef Q_OS_WIN
    if (com)
        velmora::windows::UninitializeProcess();
#endif
    return code;
}
