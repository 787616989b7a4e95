/*
 * Test fakes for the platform services: each fake sets plain public fields, records its calls as
 * text lines in a Journal so a test can check their order, and lets flags such as fail, failShow
 * or failWrite pick the failure path. Many asynchronous calls wait on a Gate, so a test can hold
 * an operation mid-flight and release it later. FakePlatform points each entry of its services
 * table at its own member fake, so code under test sees only the interfaces.
 */
#include "support/fakes.h"

#include <QWidget>
#include <qcoro/qcorosignal.h>

namespace velmora::test {

using platform::Status;

// Keeps the matching entries in their original order. For example, entries "store.read a",
// "tray.show" and "store.read b" with prefix "store.read" give the first and third.
QStringList Journal::with(const QString &prefix) const
{
    QStringList out;
    for (const QString &entry : entries)
        if (entry.startsWith(prefix))
            out << entry;
    return out;
}

// Suspends while holding is true and checks it again after each released signal, so the signal
// alone does not let a caller through. If holding is already false, it completes without waiting.
QCoro::Task<> Gate::pass()
{
    while (holding)
        co_await qCoro(this, &Gate::released);
}

FakeWindow::FakeWindow(Journal &journal) : _journal(journal) {}
FakeWindow::~FakeWindow() = default;

// Creates the widget on first use and keeps ownership in _host, so each call returns the same
// pointer until the fake is destroyed.
QWidget *FakeWindow::host()
{
    if (!_host)
        _host = std::make_unique<QWidget>();
    return _host.get();
}

void FakeWindow::setPreventClose(bool prevent)
{
    preventClose = prevent;
    _journal.add(QStringLiteral("window.preventClose %1").arg(prevent ? 1 : 0));
}

void FakeWindow::show()
{
    visible = true;
    _journal.add(QStringLiteral("window.show"));
}

void FakeWindow::hide()
{
    visible = false;
    _journal.add(QStringLiteral("window.hide"));
}

void FakeWindow::maximize()
{
    maximized = true;
    _journal.add(QStringLiteral("window.maximize"));
}

void FakeWindow::focus(const QString &token)
{
    activationToken = token;
    _journal.add(QStringLiteral("window.focus"));
}

void FakeWindow::destroy()
{
    destroyed = true;
    visible = false;
    _journal.add(QStringLiteral("window.destroy"));
}

// Logs the press before acting. With preventClose set, the close callback runs and the window
// survives. Otherwise destroy() runs, which adds "window.destroy" right after
// "window.closePressed".
void FakeWindow::pressClose()
{
    _journal.add(QStringLiteral("window.closePressed"));
    if (preventClose) {
        if (_onClose)
            _onClose();
    } else {
        destroy();
    }
}

// Only forwards to the activity callback; nothing is journaled, and nothing happens if no callback
// is set.
void FakeWindow::reportActivity(bool resumed)
{
    if (_onActivity)
        _onActivity(resumed);
}

void FakeTray::setListener(std::function<void(Event)> onEvent, std::function<void(QString)> onItem)
{
    _onEvent = std::move(onEvent);
    _onItem = std::move(onItem);
}

// The call is journaled before the failure check, so a test sees the attempt even when failShow
// makes it fail and leaves shown unchanged.
Status FakeTray::show(const QString &icon, const QString &tip)
{
    _journal.add(QStringLiteral("tray.show"));
    if (failShow)
        return Status::failure(QStringLiteral("no tray"));
    shown = true;
    iconPath = icon;
    tooltip = tip;
    return Status::success();
}

Status FakeTray::setMenu(const std::vector<platform::TrayItem> &items)
{
    _journal.add(QStringLiteral("tray.menu"));
    menu = items;
    // Counts every menu build, so a test can assert how often the menu was rebuilt.
    ++menuBuilds;
    return Status::success();
}

void FakeTray::popUpMenu()
{
    _journal.add(QStringLiteral("tray.popUp"));
}

Status FakeTray::remove()
{
    _journal.add(QStringLiteral("tray.remove"));
    if (failRemove)
        return Status::failure(QStringLiteral("tray gone"));
    shown = false;
    return Status::success();
}

// The gate is passed before fail is checked, so a held read reports the failure only after
// release. A missing key is a success with no value, which keeps "absent" apart from "store
// locked".
QCoro::Task<platform::SecureStore::ReadResult> FakeStore::read(QString key)
{
    _journal.add(QStringLiteral("store.read ") + key);
    co_await gate.pass();
    if (fail)
        co_return ReadResult{Status::failure(QStringLiteral("store locked")), std::nullopt};
    if (!values.contains(key))
        co_return ReadResult{Status::success(), std::nullopt};
    co_return ReadResult{Status::success(), values.value(key)};
}

QCoro::Task<Status> FakeStore::write(QString key, QString value)
{
    _journal.add(QStringLiteral("store.write ") + key);
    co_await gate.pass();
    if (fail)
        co_return Status::failure(QStringLiteral("store locked"));
    values.insert(key, value);
    co_return Status::success();
}

QCoro::Task<Status> FakeStore::remove(QString key)
{
    _journal.add(QStringLiteral("store.remove ") + key);
    co_await gate.pass();
    if (fail)
        co_return Status::failure(QStringLiteral("store locked"));
    values.remove(key);
    co_return Status::success();
}

QCoro::Task<std::optional<bool>> FakeSpeech::isLanguageAvailable(QString lang)
{
    _journal.add(QStringLiteral("speech.available ") + lang);
    if (failingQueries.contains(lang))
        co_return std::nullopt;
    co_return languages.contains(lang);
}

Status FakeSpeech::setLanguage(const QString &lang)
{
    _journal.add(QStringLiteral("speech.language ") + lang);
    language = lang;
    return Status::success();
}

// Unlike the other calls, the rate and volume setters add nothing to the journal.
Status FakeSpeech::setRate(double value)
{
    rate = value;
    return Status::success();
}

Status FakeSpeech::setVolume(double value)
{
    volume = value;
    return Status::success();
}

// The text is recorded before any waiting. With neverFinish, the gate is forced into holding, so
// the returned task stays pending until a test clears holding and emits released.
QCoro::Task<Status> FakeSpeech::speak(QString text)
{
    _journal.add(QStringLiteral("speech.speak ") + text);
    spoken << text;
    if (neverFinish) {
        gate.holding = true;
        co_await gate.pass();
    }
    if (failSpeak)
        co_return Status::failure(QStringLiteral("engine down"));
    co_return Status::success();
}

void FakeSpeech::stop()
{
    _journal.add(QStringLiteral("speech.stop"));
}

QCoro::Task<std::optional<bool>> FakeAuth::isSupported()
{
    _journal.add(QStringLiteral("auth.supported"));
    co_return supported;
}

// The reason is recorded before the gate. After release, available is checked before accept, so an
// unavailable fake never reports verified or refused.
QCoro::Task<platform::Verification> FakeAuth::authenticate(QString reason)
{
    _journal.add(QStringLiteral("auth.authenticate"));
    reasons << reason;
    co_await gate.pass();
    if (!available)
        co_return platform::Verification::unavailable;
    co_return accept ? platform::Verification::verified : platform::Verification::refused;
}

QCoro::Task<bool> FakeUrls::openExternal(QString url)
{
    _journal.add(QStringLiteral("urls.external ") + url);
    co_await gate.pass();
    if (!externalWorks)
        co_return false;
    opened << QStringLiteral("external ") + url;
    co_return true;
}

// Unlike openExternal, this call does not wait on the gate and completes at once.
QCoro::Task<bool> FakeUrls::openInApp(QString url)
{
    _journal.add(QStringLiteral("urls.inapp ") + url);
    if (!inAppWorks)
        co_return false;
    opened << QStringLiteral("inapp ") + url;
    co_return true;
}

QCoro::Task<std::optional<QString>> FakeFiles::saveAs(QString title, QString name, QString extension)
{
    _journal.add(QStringLiteral("files.saveAs ") + name);
    lastTitle = title;
    lastName = name;
    lastExtension = extension;
    co_await gate.pass();
    co_return answer;
}

QCoro::Task<std::optional<QString>> FakeFiles::openFile(QString title, QStringList)
{
    _journal.add(QStringLiteral("files.open"));
    lastTitle = title;
    co_await gate.pass();
    co_return answer;
}

// The limit is stored and written into the journal line, so a test can check the cap the caller
// asked for.
QCoro::Task<QStringList> FakeFiles::openPictures(QString title, int most)
{
    _journal.add(QStringLiteral("files.pictures %1").arg(most));
    lastTitle = title;
    lastMost = most;
    co_await gate.pass();
    co_return pictures;
}

// inits counts every attempt, including failed ones. On failure the click callback is not stored,
// so an older callback, if any, stays.
QCoro::Task<Status> FakeNotifications::init(std::function<void(std::optional<QString>)> onClick)
{
    _journal.add(QStringLiteral("notes.init"));
    ++inits;
    if (failInit)
        co_return Status::failure(QStringLiteral("no notification service"));
    _onClick = std::move(onClick);
    co_return Status::success();
}

QCoro::Task<Status> FakeNotifications::show(platform::DesktopNotification note)
{
    // The id and title go into the journal before the gate, while the note is kept in shown only
    // after a successful release.
    _journal.add(QStringLiteral("notes.show %1 %2").arg(note.id).arg(note.title));
    co_await gate.pass();
    if (failShow)
        co_return Status::failure(QStringLiteral("cannot show"));
    shown.push_back(note);
    co_return Status::success();
}

QCoro::Task<Status> FakeNotifications::removeAll()
{
    _journal.add(QStringLiteral("notes.removeAll"));
    co_return Status::success();
}

Status FakeWakeLock::enable()
{
    _journal.add(QStringLiteral("wakelock.on"));
    if (fail)
        return Status::failure(QStringLiteral("denied"));
    on = true;
    return Status::success();
}

Status FakeWakeLock::disable()
{
    _journal.add(QStringLiteral("wakelock.off"));
    on = false;
    return Status::success();
}

void FakeAutostart::setup(const QString &n, const QString &p, const QStringList &a)
{
    _journal.add(QStringLiteral("autostart.setup"));
    name = n;
    program = p;
    arguments = a;
}

// reportsOff forces false whatever on holds. This fake always returns a value and never an empty
// optional.
std::optional<bool> FakeAutostart::isEnabled()
{
    _journal.add(QStringLiteral("autostart.read"));
    return reportsOff ? false : on;
}

Status FakeAutostart::enable()
{
    _journal.add(QStringLiteral("autostart.enable"));
    if (failWrite)
        return Status::failure(QStringLiteral("denied"));
    on = true;
    return Status::success();
}

Status FakeAutostart::disable()
{
    _journal.add(QStringLiteral("autostart.disable"));
    if (failWrite)
        return Status::failure(QStringLiteral("denied"));
    on = false;
    return Status::success();
}

void FakeHaptics::selectionClick()
{
    _journal.add(QStringLiteral("haptics.selection"));
}

void FakeHaptics::heavyImpact()
{
    _journal.add(QStringLiteral("haptics.heavy"));
}

void FakeHaptics::vibrate()
{
    _journal.add(QStringLiteral("haptics.vibrate"));
}

FakePlatform::FakePlatform()
{
    services.window = &window;
    services.tray = &tray;
    services.store = &store;
    services.speech = &speech;
    services.auth = &auth;
    services.urls = &urls;
    services.files = &files;
    services.notifications = &notifications;
    services.wakeLock = &wakeLock;
    services.autostart = &autostart;
    services.appearance = &appearance;
    services.haptics = &haptics;
}

} // namespace velmora::test
