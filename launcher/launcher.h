#pragma once

#include <QPointer>
#include <QStringList>

#include <memory>

#ifdef Q_OS_WIN
namespace velmora::windows {
class ToastActivator;
}
#endif

namespace velmora::launcher {

class LauncherServices;
class MainWindow;
class SingleInstance;

// The arguments of main() without the program path, from UTF-8.
QStringList argumentsFrom(int argc, char **argv);

// Whether the window stays hidden after the app's first layout: the text
// "--hidden" occurs anywhere in the arguments, also inside a longer one
// (the app itself reacts only to the exact argument). The program's own
// path is not looked at.
bool startsHidden(const QStringList &arguments);

// The program, once the QApplication exists: one copy at a time, the main
// window, the platform services and the app from "data" beside the program
// (never from the working directory), then the event loop.
class Launcher {
public:
    // `startupToken` is the desktop's token this process was started with
    // (SingleInstance::startupToken(), read before the QApplication).
    explicit Launcher(QStringList arguments, QString startupToken = {});
    ~Launcher();
    Launcher(const Launcher &) = delete;
    Launcher &operator=(const Launcher &) = delete;

    // 0 after a normal end (quit, the window destroyed, SIGTERM) or after
    // handing over to a running copy; 1, with one line in the log, when the
    // app cannot be loaded or started.
    int run();

private:
    static void firstLayoutDone(void *context);
    void layoutDone();
    bool comeForward(const QString &token);
    // A click on one of the app's notifications, with the toast's launch
    // arguments; true when the notifications took it.
    bool clicked(const QString &launch);
#ifdef Q_OS_WIN
    // The toast activator: registered for this process, its local server
    // entry and the Start-menu shortcut, so that clicks reach the app also
    // after a toast's pop-up has gone or the program has ended.
    void takeToastClicks();
#endif
    // The app has shut down (or never started): services, then the window.
    void release();

    QStringList _arguments;
    QString _startupToken;
    bool _hidden = false;
    bool _layoutDone = false;
    std::unique_ptr<SingleInstance> _instance;
    QPointer<MainWindow> _window;
    std::unique_ptr<LauncherServices> _services;
#ifdef Q_OS_WIN
    // Clicks come on the thread that COM calls on and are passed on from the
    // event loop through this object; the activator, declared after it, goes
    // first, so no click is handed over once the context is gone.
    std::unique_ptr<QObject> _clickContext;
    std::unique_ptr<windows::ToastActivator> _activator;
#endif
};

} // namespace velmora::launcher
