/*
 * Runs the app's tray icon, its menu, the window's close button and the start at sign-in, all
 * through the platform services handed in. The constructor only stores those services and
 * registers itself as the instance. init then works step by step: it reads the stored "tray"
 * switch, registers autostart with the hidden-start argument, takes over the close button, hooks
 * the window and tray listeners, shows the icon and sets the menu. A flag is set after each step
 * so the destructor undoes exactly what was done. Tray clicks and menu items reach _onEvent and
 * _onItem, which call open or quit, and onWindowClose either hides the window or quits.
 */
#include "ui/common/desk_tray.h"

#include "core/app_state.h"

#include <QDebug>
#include <QPointer>

namespace velmora {

using platform::Status;

namespace {

// Set in the constructor; cleared only by the object it still points at, so destroying an older
// tray never clears a newer one.
DeskTray *current = nullptr;

// Passed to autostart and looked for in init's arguments: a start at sign-in comes up hidden.
const QString kHidden = QStringLiteral("--hidden");
const QString kName = QStringLiteral("Velmora");

} // namespace

DeskTray::DeskTray(AppState &state, StillRunningNote note, const platform::PlatformServices &services,
                   const AppHost &host, QObject *parent)
    : QObject(parent)
    , _state(state)
    , _note(std::move(note))
    , _window(services.window)
    , _tray(services.tray)
    , _autostart(services.autostart)
    , _programPath(host.programPath)
    , _dataDir(host.dataDir)
{
    current = this;
}

DeskTray::~DeskTray()
{
    // Listeners go first so no callback reaches this object while it is torn down.
    if (_listening) {
        _window->setCloseListener({});
        _tray->setListener({}, {});
    }
    if (_closeTaken)
        _window->setPreventClose(false);
    if (_iconShown)
        _tray->remove();
    if (current == this)
        current = nullptr;
}

DeskTray *DeskTray::instance()
{
    return current;
}

QString DeskTray::iconFile() const
{
    return _dataDir + QStringLiteral("/app_assets/assets/images/tray_icon.ico");
}

QCoro::Task<> DeskTray::init(QStringList arguments)
{
    // The object may be destroyed during the co_await; `self` turns null then, and `this` must not
    // be touched.
    QPointer<DeskTray> self(this);

    // Each step needs the one before it; the first that fails ends the
    // sequence and what was done stays done.
    if (!_window || !_tray || !_autostart)
        co_return;
    _hidden = arguments.contains(kHidden);

    const bool kept = co_await _state.storage.readSwitch(QStringLiteral("tray"));
    if (!self)
        co_return;
    keep = kept;

    _autostart->setup(kName, _programPath, {kHidden});
    // An unreadable state (no value) stops init here, before the close button is taken.
    const std::optional<bool> on = _autostart->isEnabled();
    if (!on)
        co_return;
    startup = *on;

    // Prevented first, so the close button only raises the event that the listener below handles.
    _window->setPreventClose(true);
    _closeTaken = true;

    // The callbacks capture a raw `this`; the destructor clears them while `_listening` is set.
    _window->setCloseListener([this] { onWindowClose(); });
    _tray->setListener([this](platform::Tray::Event event) { _onEvent(event); },
                       [this](QString key) { _onItem(key); });
    _listening = true;

    const Status shown = _tray->show(iconFile(), kName);
    if (!shown.ok) {
        qDebug().noquote() << QStringLiteral("Tray: not shown (") + shown.error + QLatin1Char(')');
        // No icon means no way back from a hidden window, so a hidden start is shown now.
        _openWhenNoTray();
        co_return;
    }
    _iconShown = true;
    // If the menu fails, `_inTray` stays false, so closing the window quits instead of hiding.
    const Status menu = _menu();
    if (!menu.ok) {
        qDebug().noquote() << QStringLiteral("Tray: no menu (") + menu.error + QLatin1Char(')');
        _openWhenNoTray();
        co_return;
    }
    _inTray = true;

    // Connected only once the menu exists, so a language change rebuilds it.
    connect(&_state, &AppState::changed, this, &DeskTray::_stateChanged);
    ready = true;
}

Status DeskTray::_menu()
{
    // The middle item has an empty key and text, which _onItem ignores.
    std::vector<platform::TrayItem> items{
        {QStringLiteral("open"), _state.t(QStringLiteral("tray_open"))},
        {QString(), QString()},
        {QStringLiteral("quit"), _state.t(QStringLiteral("tray_quit"))},
    };
    const Status status = _tray->setMenu(items);
    // `_items` and `_menuLang` change only on success; after a failure the language still differs,
    // so the next state change tries again.
    if (status.ok) {
        _items = std::move(items);
        _menuLang = _state.api.lang;
    }
    return status;
}

void DeskTray::_stateChanged()
{
    // Only a change of language rebuilds the menu; its result is not checked here.
    if (_state.api.lang != _menuLang)
        _menu();
}

void DeskTray::_onEvent(platform::Tray::Event event)
{
    switch (event) {
    case platform::Tray::Event::LeftPress:
        open();
        break;
    case platform::Tray::Event::RightPress:
        _tray->popUpMenu();
        break;
    }
}

void DeskTray::_onItem(const QString &key)
{
    if (key.isEmpty())
        return;
    // Keys that are not in the menu that was last set are ignored.
    for (const platform::TrayItem &item : _items) {
        if (item.key != key)
            continue;
        if (key == QLatin1String("open"))
            open();
        else if (key == QLatin1String("quit"))
            quit();
        return;
    }
}

void DeskTray::open()
{
    if (!_window)
        return;
    // Only the first open after a hidden start maximises; later opens just show and focus.
    if (_hidden) {
        _hidden = false;
        _window->maximize();
    }
    _window->show();
    _window->focus();
}

void DeskTray::_openWhenNoTray()
{
    // A hidden start with no tray to come back from would leave the program
    // running where nobody can reach it.
    if (_hidden)
        open();
}

void DeskTray::quit()
{
    if (!_window)
        return;
    if (_tray)
        _tray->remove(); // the program ends either way
    // Flags are cleared so the destructor does not remove the icon or release the close button
    // again.
    _iconShown = false;
    _inTray = false;
    _window->setPreventClose(false);
    _closeTaken = false;
    _window->destroy();
}

void DeskTray::onWindowClose()
{
    // Without the icon and its menu a hidden window could never come back.
    if (!keep || !_inTray) {
        // With `keep` off or without a menu, hiding would strand the window, so closing quits.
        quit();
        return;
    }
    _window->hide();
    // The notice is shown at most once per run.
    if (_told)
        return;
    _told = true;
    if (_note)
        QCoro::connect(_note(_state.t(QStringLiteral("tray_still_title")), _state.t(QStringLiteral("tray_still_text"))),
                       this, [] {});
}

Status DeskTray::setStartup(bool on)
{
    if (!_autostart)
        return Status::failure(QStringLiteral("no start at sign-in here"));
    const Status written = on ? _autostart->enable() : _autostart->disable();
    if (!written.ok)
        return written;
    const std::optional<bool> now = _autostart->isEnabled();
    if (!now)
        return Status::failure(QStringLiteral("start at sign-in not read back"));
    // `startup` takes what the system reports, not `on`.
    startup = *now;
    return Status::success();
}

QCoro::Task<> DeskTray::setKeep(bool on)
{
    // `keep` changes at once, before the stored value is written.
    keep = on;
    const QString value = on ? QStringLiteral("1") : QStringLiteral("0");
    co_await _state.storage.write(QStringLiteral("tray"), value);
}

} // namespace velmora
