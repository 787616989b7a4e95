#include "launcher.h"
#include "single_instance.h"
#include "threads_left.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

#ifdef Q_OS_WIN
#include "launcher_config.h"
#include "platform/windows/command_line.h"
#include "platform/windows/single_instance_mutex.h"
#include "platform/windows/debug_console.h"
#include "platform/windows/process_setup.h"
#include "platform/windows/toast_activator.h"
#endif

int main(int argc, char **argv)
{
#ifdef Q_OS_WIN
    // One copy at a time comes first: a second copy does nothing else before
    // it asks the running one to come forward, or passes on the click that
    // Windows started it for.
    if (!velmora::windows::EnsureSingleInstance()) {
        QCoreApplication handover(argc, argv);
        const velmora::launcher::SingleInstance running;
        const std::optional<velmora::windows::ClassId> activator =
            velmora::windows::ParseClassId(velmora::launcher::kToastActivatorId);
        if (activator && velmora::windows::StartedForToast(velmora::windows::CommandLineArgumentsUtf8())) {
            // Windows started this copy for a click and reports it here: the
            // click goes to the running copy, whose window does not come
            // forward for it.
            if (const auto launch = velmora::windows::AwaitToastActivation(*activator, 10000))
                running.passClick(QString::fromStdWString(*launch));
            return 0;
        }
        running.askRunningCopy();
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
        {
            velmora::launcher::Launcher launcher(arguments, startupToken);
            code = launcher.run();
        }
        // Everything of the app is written and closed by now. A thread still
        // inside a call that did not return would run on while the
        // application and the libraries' globals are destroyed under it, and
        // write into freed memory: the process ends here instead.
        if (velmora::launcher::threadLeftRunning()) {
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(code);
        }
    }

#ifdef Q_OS_WIN
    if (com)
        velmora::windows::UninitializeProcess();
#endif
    return code;
}
