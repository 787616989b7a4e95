/*
 * Wraps one top-level QWidget through an event filter installed on it: commands act on the widget
 * directly, while its Close, Show, Hide and WindowStateChange events are watched to refuse closes
 * and to track activity. The window sits in a QPointer, so each method checks it and does nothing
 * once the widget is gone. Listeners run only from queued calls on this object, after the
 * triggering event, and are dropped if this object is deleted first.
 */
#include "platform/linux/widget_window_control.h"

#ifndef Q_OS_WIN
#include "platform/linux/x11_activation.h"
#endif

#include <QCloseEvent>
#include <QDialog>
#include <QGuiApplication>
#include <QMainWindow>
#include <QWidget>

namespace velmora::platform_linux {

WidgetWindowControl::WidgetWindowControl(QWidget *window) : _window(window)
{
    if (!_window)
        return;
    // Starts from the window's current state so that only a later change is reported.
    _resumed = _window->isVisible() && !isMinimized();
    _window->installEventFilter(this);
}

WidgetWindowControl::~WidgetWindowControl()
{
    if (_window)
        _window->removeEventFilter(this);
}

bool WidgetWindowControl::isMinimized() const
{
    return _window && (_window->windowState() & Qt::WindowMinimized);
}

QWidget *WidgetWindowControl::host()
{
    if (!_window)
        return nullptr;
    auto *main = qobject_cast<QMainWindow *>(_window.data());
    if (!main)
        return _window;
    // Made with the main window as parent, which owns and deletes it.
    if (!main->centralWidget())
        main->setCentralWidget(new QWidget(main));
    return main->centralWidget();
}

void WidgetWindowControl::setPreventClose(bool prevent)
{
    _preventClose = prevent;
}

void WidgetWindowControl::setCloseListener(std::function<void()> onClose)
{
    _onClose = std::move(onClose);
}

void WidgetWindowControl::setActivityListener(std::function<void(bool resumed)> onChange)
{
    _onActivity = std::move(onChange);
}

void WidgetWindowControl::show()
{
    if (!_window)
        return;
    // Clears only the minimised bit, so a window minimised while maximised comes back maximised.
    if (isMinimized())
        _window->setWindowState(_window->windowState() & ~Qt::WindowMinimized);
    _window->show();
}

void WidgetWindowControl::hide()
{
    if (_window)
        _window->hide();
}

void WidgetWindowControl::maximize()
{
    if (!_window)
        return;
    if (_window->isVisible())
        _window->showMaximized();
    else
        _window->setWindowState((_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

void WidgetWindowControl::focus(const QString &activationToken)
{
    if (!_window)
        return;
    // Only Wayland platform names (wayland, wayland-egl, ...) take the token through the
    // environment.
    const bool handed = !activationToken.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    if (handed)
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    _window->raise();
#ifndef Q_OS_WIN
    // On X11 the token is a startup id: the window manager is asked with its time.
    if (!activationToken.isEmpty() && QGuiApplication::platformName() == QLatin1String("xcb"))
        activateWithStartupId(_window, activationToken);
#endif
    _window->activateWindow();
    // Qt drops it only when the compositor has the activation protocol.
    if (handed)
        qunsetenv("XDG_ACTIVATION_TOKEN");
}

bool WidgetWindowControl::isVisible() const
{
    return _window && _window->isVisible();
}

void WidgetWindowControl::destroy()
{
    if (!_window || _destroying)
        return;
    _destroying = true;
    // An open dialog over the window would be deleted with it before its
    // answer; refused now, the task that waits for it ends.
    const QList<QDialog *> dialogs = _window->findChildren<QDialog *>();
    for (QDialog *dialog : dialogs) {
        if (dialog->isVisible())
            dialog->reject();
    }
    _window->close();
    // close() can delete the window itself (for example with WA_DeleteOnClose), which nulls the
    // QPointer.
    if (_window)
        _window->deleteLater();
}

bool WidgetWindowControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != _window)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Close:
        // A close during destroy() passes through; any other is swallowed by returning true.
        if (_preventClose && !_destroying) {
            event->ignore();
            QMetaObject::invokeMethod(
                this,
                [this] {
                    // A copy, so the listener may replace itself while it runs.
                    if (const auto onClose = _onClose)
                        onClose();
                },
                Qt::QueuedConnection);
            return true;
        }
        break;
    case QEvent::Hide:
        report(false);
        break;
    case QEvent::Show:
        // The window is visible by now; only a minimised one stays paused.
        report(!isMinimized());
        break;
    case QEvent::WindowStateChange:
        report(_window->isVisible() && !isMinimized());
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WidgetWindowControl::report(bool resumed)
{
    // Repeated states post nothing, such as a Show followed by a state change that leaves the
    // window resumed.
    if (resumed == _resumed)
        return;
    // Stored before posting, so the next event compares with the newest state even if earlier
    // posts have not run yet.
    _resumed = resumed;
    // From the event loop: the listener may rebuild the app's views, which is
    // no work for the middle of the window's own show or hide.
    QMetaObject::invokeMethod(
        this,
        [this, resumed] {
            if (const auto onActivity = _onActivity)
                onActivity(resumed);
        },
        Qt::QueuedConnection);
}

} // namespace velmora::platform_linux
