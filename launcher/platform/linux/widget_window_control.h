#pragma once

#include "platform/platform.h"

#include <QObject>
#include <QPointer>

#include <QWidget>

namespace velmora::platform_linux {

// Window control over the launcher's main window (a QMainWindow or a plain
// QWidget), which the launcher makes and hands over.
// - host(): the central widget of a QMainWindow (made, without a layout, when
//   there is none), else the window itself.
// - While close is prevented, the window's close button (any close that does
//   not come from destroy()) is refused and the close listener runs from the
//   event loop just after.
// - Activity: paused when the window is minimised or hidden, resumed when it
//   is shown and not minimised; only changes are reported, from the event
//   loop just after the event.
// - maximize() on a hidden window only sets the maximised state, so that the
//   next show() shows it maximised.
// - focus(token) on Wayland hands the token to Qt's activation request (Qt
//   reads XDG_ACTIVATION_TOKEN there), and takes it out of the environment
//   again so that no program started later inherits it. On X11 the token is
//   a startup id: it goes on the window and the window manager is asked to
//   activate the window with the id's time (activateWithStartupId).
// - destroy() rejects the window's open dialogs (so that their awaiting tasks
//   end), closes the window for real and deletes it later. The launcher holds
//   the window in a QPointer, not as its sole owner, and ends the program on
//   the window's destroyed signal. (Qt's quit on the last closed window is no
//   guide while the window is hidden in the tray; the launcher turns it off.)
class WidgetWindowControl final : public QObject, public platform::WindowControl {
    Q_OBJECT

public:
    explicit WidgetWindowControl(QWidget *window);
    ~WidgetWindowControl() override;

    QWidget *host() override;
    void setPreventClose(bool prevent) override;
    void setCloseListener(std::function<void()> onClose) override;
    void setActivityListener(std::function<void(bool resumed)> onChange) override;
    void show() override;
    void hide() override;
    void maximize() override;
    void focus(const QString &activationToken) override;
    bool isVisible() const override;
    void destroy() override;

    QWidget *window() const { return _window; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void report(bool resumed);
    bool isMinimized() const;

    QPointer<QWidget> _window;
    bool _preventClose = false;
    bool _destroying = false;
    bool _resumed = false;
    std::function<void()> _onClose;
    std::function<void(bool)> _onActivity;
};

} // namespace velmora::platform_linux
