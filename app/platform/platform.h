#pragma once

// The operating-system facilities the app uses, one small interface each.
// The launcher implements them and hands them over in PlatformServices.
// Rules: plain abstract classes (no QObject), no C++ exception crosses them,
// everything is called and completes on the UI thread, and an operation that
// can fail says so in its result.

#include "platform/haptics.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <utility>
#include <optional>
#include <vector>

class QWidget;

namespace velmora::platform {

// What an operation that can fail reports.
struct Status {
    bool ok = true;
    QString error; // why not, for the log; empty when ok
    static Status success() { return {}; }
    static Status failure(QString why) { return {false, std::move(why)}; }
};

// The one main window that the launcher made.
class WindowControl {
public:
    virtual ~WindowControl() = default;
    // The widget the app puts its root view into.
    virtual QWidget *host() = 0;
    // While prevented, the close button only raises the close event.
    virtual void setPreventClose(bool prevent) = 0;
    virtual void setCloseListener(std::function<void()> onClose) = 0;
    // Paused: minimised or hidden; resumed: shown again.
    virtual void setActivityListener(std::function<void(bool resumed)> onChange) = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void maximize() = 0;
    // Raises the window and asks for the focus; `activationToken` is the
    // desktop's token of the start that asked for it, when there is one.
    virtual void focus(const QString &activationToken = {}) = 0;
    virtual bool isVisible() const = 0;
    // Destroys the window; the program then ends.
    virtual void destroy() = 0;
};

struct TrayItem {
    QString key;   // empty for a separator
    QString label;
};

class Tray {
public:
    virtual ~Tray() = default;
    enum class Event { LeftPress, RightPress };
    virtual void setListener(std::function<void(Event)> onEvent, std::function<void(QString key)> onItem) = 0;
    // Shows the icon with its tooltip; fails when the desktop has no tray.
    virtual Status show(const QString &iconPath, const QString &tooltip) = 0;
    virtual Status setMenu(const std::vector<TrayItem> &items) = 0;
    virtual void popUpMenu() = 0;
    virtual Status remove() = 0;
};

// The encrypted per-user settings store.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    struct ReadResult {
        Status status;
        std::optional<QString> value; // absent key: ok with no value
    };
    virtual QCoro::Task<ReadResult> read(QString key) = 0;
    virtual QCoro::Task<Status> write(QString key, QString value) = 0;
    virtual QCoro::Task<Status> remove(QString key) = 0;
};

class Speech {
public:
    virtual ~Speech() = default;
    virtual QCoro::Task<std::optional<bool>> isLanguageAvailable(QString language) = 0;
    virtual Status setLanguage(const QString &language) = 0;
    // Rate on the app's scale: 0.5 is normal speed, 0 slowest, 1 fastest.
    virtual Status setRate(double rate) = 0;
    // 0 to 1.
    virtual Status setVolume(double volume) = 0;
    // Completes when the text has been spoken, or with the failure.
    virtual QCoro::Task<Status> speak(QString text) = 0;
    // Stops the text being spoken now, if any: its speak() completes with a
    // failure. Texts waiting behind it go on.
    virtual void stop() = 0;
};

// How one local verification ended.
enum class Verification {
    verified,    // the member showed it is them
    refused,     // cancelled, dismissed or not recognised: asking again may work
    unavailable, // nothing here can ask (no agent, no method set up, no authority)
};

class LocalAuth {
public:
    virtual ~LocalAuth() = default;
    // Whether verification can be offered here; absent when the question
    // itself failed.
    virtual QCoro::Task<std::optional<bool>> isSupported() = 0;
    virtual QCoro::Task<Verification> authenticate(QString reason) = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // Opens the link with the system's handler (browser, dialler, mailer).
    virtual QCoro::Task<bool> openExternal(QString url) = 0;
    // Opens the page inside the app; false when that cannot be done here.
    virtual QCoro::Task<bool> openInApp(QString url) = 0;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    // The chosen path, absent when cancelled. With an extension ("pdf") the
    // dialog filters on it and adds it to a name typed without it, so that its
    // overwrite question covers the final name.
    virtual QCoro::Task<std::optional<QString>> saveAs(QString title, QString suggestedName, QString extension) = 0;
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) = 0;
    // Pictures from the gallery, as chosen: on a desktop the open dialog
    // filtered to pictures, for one file or, with `most` above 1, several
    // (the first `most` of them). Empty when cancelled.
    virtual QCoro::Task<QStringList> openPictures(QString title, int most) = 0;
};

struct DesktopNotification {
    int id = 0;
    QString title;
    QString text;
    std::optional<QString> payload;
};

class Notifications {
public:
    virtual ~Notifications() = default;
    // Called once; a click on one of the app's notifications hands its payload over.
    virtual QCoro::Task<Status> init(std::function<void(std::optional<QString> payload)> onClick) = 0;
    virtual QCoro::Task<Status> show(DesktopNotification note) = 0;
    virtual QCoro::Task<Status> removeAll() = 0;
};

class WakeLock {
public:
    virtual ~WakeLock() = default;
    virtual Status enable() = 0;
    virtual Status disable() = 0;
};

// Start at sign-in.
class Autostart {
public:
    virtual ~Autostart() = default;
    // Describes the entry: its name and the program with its arguments.
    virtual void setup(const QString &name, const QString &program, const QStringList &arguments) = 0;
    virtual std::optional<bool> isEnabled() = 0; // absent when it cannot be read
    virtual Status enable() = 0;
    virtual Status disable() = 0;
};

class Appearance {
public:
    virtual ~Appearance() = default;
    // The system's light or dark preference; absent when unknown.
    virtual std::optional<bool> prefersDark() = 0;
    virtual void setListener(std::function<void()> onChange) = 0;
};

// Everything the launcher hands the app at start. Pointers stay valid until
// the app's shutdown has returned.
struct PlatformServices {
    WindowControl *window = nullptr;
    Tray *tray = nullptr;
    SecureStore *store = nullptr;
    Speech *speech = nullptr;
    LocalAuth *auth = nullptr;
    UrlOpener *urls = nullptr;
    FileDialogs *files = nullptr;
    Notifications *notifications = nullptr;
    WakeLock *wakeLock = nullptr;
    Autostart *autostart = nullptr;
    Appearance *appearance = nullptr;
    Haptics *haptics = nullptr;
};

} // namespace velmora::platform
