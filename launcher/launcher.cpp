#include "launcher.h"

#include "app_module.h"
#include "first_frame.h"
#include "first_frame_probe.h"
#include "launcher_services.h"
#include "main_window.h"
#include "single_instance.h"
#include "termination_signal.h"

#include "core/app_entry.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QTimer>

#ifdef Q_OS_WIN
#include "launcher_config.h"
#include "platform/windows/process_setup.h"
#include "platform/windows/toast_activator.h"
#include "platform/windows/toast_registration.h"
#endif

namespace velmora::launcher {

QStringList argumentsFrom(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromUtf8(argv[i]);
    return arguments;
}

bool startsHidden(const QStringList &arguments)
{
    for (const QString &argument : arguments) {
        if (argument.contains(QLatin1String("--hidden")))
            return true;
    }
    return false;
}

Launcher::Launcher(QStringList arguments, QString startupToken)
    : _arguments(std::move(arguments)), _startupToken(std::move(startupToken)), _hidden(startsHidden(_arguments))
{
}

Launcher::~Launcher()
{
    release();
}

int Launcher::run()
{
    _instance = std::make_unique<SingleInstance>();
    if (!_instance->claim()) {
        // Whatever the running copy answers (or if it does not), this copy's
        // work is done.
        _instance->askRunningCopy(_startupToken);
        return 0;
    }
    _instance->setClicked([this](const QString &launch) { return clicked(launch); });
#ifdef Q_OS_WIN
    takeToastClicks();
#endif

    const QString dataDir = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data"));

    _window = new MainWindow;
    // The window goes when the app destroys it (quitting from the tray) or
    // when a close is not refused; the program ends with it.
    QObject::connect(_window.data(), &QObject::destroyed, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });

    _services = std::make_unique<LauncherServices>(_window, dataDir);

    // What the first frame does not draw comes after it: the channel for
    // later copies, the window's icon, and what the platform services start
    // by themselves.
    const QString icon = QDir(dataDir).filePath(QStringLiteral("app_assets/assets/images/tray_icon.ico"));
    const FirstFrameWatch afterFirstFrame(_window, [this, icon] {
        _instance->listen();
        if (_window)
            _window->useIcon(icon);
        if (_services)
            _services->firstFrameShown();
    });
    std::unique_ptr<FirstFrameProbe> probe;
    if (FirstFrameProbe::wanted())
        probe = std::make_unique<FirstFrameProbe>(_window);
    const TerminationSignal termination;

    AppModule module;
    QString why;
    const QString modulePath = QDir(dataDir).filePath(AppModule::fileName());
    if (!module.load(modulePath, &why)) {
        qWarning().noquote() << "Launcher: app not loaded (" + why + ")";
        release();
        return 1;
    }

    AppHost host;
    host.programPath = QCoreApplication::applicationFilePath();
    host.dataDir = dataDir;
    host.firstLayoutDone = &Launcher::firstLayoutDone;
    host.context = this;
    _instance->setComeForward([this](const QString &token) { return comeForward(token); });

    if (!module.start(host, _services->services(), _arguments)) {
        qWarning().noquote() << "Launcher: app not started (" + modulePath + ")";
        module.shutdown();
        release();
        return 1;
    }

    const int code = QApplication::exec();

    module.shutdown();
    release();
    return code;
}

void Launcher::release()
{
    if (_instance) {
        _instance->setComeForward({});
        _instance->setClicked({});
    }
    _services.reset();
    // Services that end complete what was still asked of them, and those
    // answers resume their waiters from the event loop, which has stopped:
    // run them now, while the app's code is still loaded, so that no
    // coroutine is left waiting (and its frame held) until the process ends.
    QCoreApplication::sendPostedEvents();
    if (_window) {
        QObject::disconnect(_window.data(), &QObject::destroyed, QCoreApplication::instance(), nullptr);
        delete _window.data();
    }
}

void Launcher::firstLayoutDone(void *context)
{
    static_cast<Launcher *>(context)->layoutDone();
}

void Launcher::layoutDone()
{
    if (_layoutDone)
        return;
    _layoutDone = true;
    // A window that stays hidden has no first frame to wait for; one that is
    // shown but never painted (never exposed) is heard a second later.
    if (_hidden || !_window) {
        _instance->listen();
        return;
    }
    QTimer::singleShot(1000, _window.data(), [this] { _instance->listen(); });
    // From the event loop: the app may report from inside its own layout work.
    QMetaObject::invokeMethod(
        _window.data(), [window = _window] {
            if (window)
                window->showMaximized();
        },
        Qt::QueuedConnection);
}

bool Launcher::comeForward(const QString &token)
{
    // Before the app's first layout there is nothing to show yet.
    if (!_layoutDone || !_window || !_services)
        return false;
    platform::WindowControl *window = _services->services().window;
    // Hidden in the tray: shown again in its own size and state; the token
    // lets a desktop that refuses focus stealing give it the focus.
    window->show();
    window->focus(token);
    return true;
}

bool Launcher::clicked(const QString &launch)
{
    // Clicks wait in the notifications until the app has set its callback.
    return _services && _services->notificationClicked(launch);
}

#ifdef Q_OS_WIN
namespace {

QString hresult(long value)
{
    return QStringLiteral("0x%1").arg(static_cast<quint32>(value), 8, 16, QLatin1Char('0'));
}

} // namespace

void Launcher::takeToastClicks()
{
    const std::optional<windows::ClassId> classId = windows::ParseClassId(kToastActivatorId);
    if (!classId)
        return; // the build accepts only a class id
    _clickContext = std::make_unique<QObject>();
    QObject *context = _clickContext.get();
    _activator = std::make_unique<windows::ToastActivator>(*classId, [this, context](const std::wstring &arguments) {
        // Only handed over: the activator's lock keeps the context alive
        // until this returns.
        const QString launch = QString::fromStdWString(arguments);
        QMetaObject::invokeMethod(context, [this, launch] { clicked(launch); }, Qt::QueuedConnection);
    });
    const long registered = _activator->Register();
    if (registered < 0)
        qWarning().noquote() << "Launcher: notification clicks not registered (" + hresult(registered) + ")";

    const std::wstring program = QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdWString();
    if (!windows::RegisterToastServer(*classId, windows::ToastServerCommand(program)))
        qWarning().noquote() << "Launcher: clicks after the program's end not registered";
    const windows::ShortcutValues shortcut{program, windows::kAppUserModelId, classId};
    const long written = windows::EnsureStartMenuShortcut(L"Velmora", shortcut);
    if (written < 0)
        qWarning().noquote() << "Launcher: Start-menu shortcut not written (" + hresult(written) + ")";
}
#endif

} // namespace velmora::launcher
