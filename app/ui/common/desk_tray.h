#pragma once

#include "core/app_entry.h"
#include "platform/platform.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

namespace velmora {

class AppState;

// The app's icon in the system tray with its small menu, the window's close
// button (hide in the tray, or quit, as the member chose) and the start at
// sign-in. One per app run, made in the app's start; the settings screen
// reads its flags and calls its setters through instance().
class DeskTray : public QObject {
    Q_OBJECT

public:
    // Shows the notice that the app still runs in the tray, given its title and text.
    using StillRunningNote = std::function<QCoro::Task<>(QString title, QString text)>;

    // `note` may be empty (no still-running notice then).
    DeskTray(AppState &state, StillRunningNote note, const platform::PlatformServices &services, const AppHost &host,
             QObject *parent = nullptr);
    ~DeskTray() override;

    // The tray that lives now (made in the app's start, gone after its shutdown).
    static DeskTray *instance();

    // Closing the window keeps the app in the tray (the "tray" setting).
    bool keep = true;
    // The start at sign-in is on, as last read back from the system.
    bool startup = false;
    // init ran to its end; the settings screen shows the tray switches only then.
    bool ready = false;

    // Takes over the window's close button, shows the icon and its menu.
    // Any failing step ends it quietly, leaving `ready` false.
    QCoro::Task<> init(QStringList arguments);

    // Brings the window up (maximised the first time after a hidden start).
    void open();
    // Removes the icon, lets the window close and destroys it: the program ends.
    void quit();
    // What the window's close button does once init has taken it over.
    void onWindowClose();
    // Turns the start at sign-in on or off, then reads back whether it is on.
    // A failure is returned and leaves `startup` as it was.
    platform::Status setStartup(bool on);
    // Sets `keep` and stores the "tray" setting.
    QCoro::Task<> setKeep(bool on);

    // The icon file shown in the tray.
    QString iconFile() const;

private:
    platform::Status _menu();
    void _openWhenNoTray();
    void _onEvent(platform::Tray::Event event);
    void _onItem(const QString &key);
    void _stateChanged();

    AppState &_state;
    StillRunningNote _note;
    platform::WindowControl *_window;
    platform::Tray *_tray;
    platform::Autostart *_autostart;
    QString _programPath;
    QString _dataDir;

    bool _hidden = false;
    bool _told = false;
    QString _menuLang;
    std::vector<platform::TrayItem> _items;

    bool _closeTaken = false; // the close button only raises the close event
    bool _listening = false;  // the window's and the tray's listeners point here
    bool _iconShown = false;  // the icon is in the tray
    bool _inTray = false;     // ... with its menu: the window can come back from there
};

} // namespace velmora
