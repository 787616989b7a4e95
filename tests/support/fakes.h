/*
 * Declares test doubles for the platform interfaces, plus a FakePlatform that owns one of each
 * alongside the Journal they share. Every fake keeps a reference to that Journal. FakePlatform
 * declares the journal before the fakes, so it is built first and destroyed last. Public fields
 * work two ways: a test sets them before a call to steer the answer, such as failure flags, picked
 * paths or availability, and reads them afterwards to see what the code asked for. Callbacks that
 * the code under test registers are kept privately, and helper methods such as press, choose,
 * click, change and pressClose fire them in place of a user.
 */
#pragma once

// One fake per platform interface. Every fake writes what it was asked to do
// into one shared, ordered journal ("tray.remove", "window.destroy", ...), so
// that an order across facilities is a single comparison. Each fake can be
// told to fail, and the asynchronous ones to hold their answer back until
// released.

#include "platform/platform.h"

#include <QMap>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Only a forward declaration here, which is why FakeWindow's destructor is declared out of line
// where QWidget is complete.
class QWidget;

namespace velmora::test {

// Entries are plain strings kept in call order, and the list is public so a test can compare the
// whole sequence at once.
class Journal {
public:
    void add(const QString &entry) { entries << entry; }
    // Entries that start with `prefix`, in order.
    QStringList with(const QString &prefix) const;
    // Lets a test drop the entries made during setup, so the comparison covers only the steps
    // under test.
    void clear() { entries.clear(); }
    QStringList entries;
};

// Holds asynchronous answers back until released.
class Gate : public QObject {
    Q_OBJECT
public:
    // A test sets this before the awaited call. Only release() clears it.
    bool holding = false;
    void release()
    {
        // Cleared before the signal is emitted, so anything woken by released() already sees
        // holding as false.
        holding = false;
        emit released();
    }
    QCoro::Task<> pass();
signals:
    void released();
};

class FakeWindow : public platform::WindowControl {
public:
    explicit FakeWindow(Journal &journal);
    // Defined out of line because std::unique_ptr<QWidget> needs the complete QWidget type to
    // delete it.
    ~FakeWindow() override;
    QWidget *host() override;
    void setPreventClose(bool prevent) override;
    // Only one close listener is kept. Setting another replaces the first.
    void setCloseListener(std::function<void()> onClose) override { _onClose = std::move(onClose); }
    void setActivityListener(std::function<void(bool)> onChange) override { _onActivity = std::move(onChange); }
    void show() override;
    void hide() override;
    void maximize() override;
    void focus(const QString &activationToken) override;
    // Reports the field below, which starts true, so the window counts as shown until hide() or a
    // test changes it.
    bool isVisible() const override { return visible; }
    void destroy() override;

    // What the user does.
    void pressClose();
    void reportActivity(bool resumed);

    // These flags hold the last state the code asked for and start as a freshly shown, unmaximized
    // window.
    bool preventClose = false;
    bool visible = true;
    bool maximized = false;
    bool destroyed = false;
    QString activationToken; // of the last focus()

private:
    Journal &_journal;
    // The widget returned by host() is owned here, so it is freed together with the fake.
    std::unique_ptr<QWidget> _host;
    std::function<void()> _onClose;
    std::function<void(bool)> _onActivity;
};

class FakeTray : public platform::Tray {
public:
    explicit FakeTray(Journal &journal) : _journal(journal) {}
    void setListener(std::function<void(Event)> onEvent, std::function<void(QString)> onItem) override;
    platform::Status show(const QString &iconPath, const QString &tooltip) override;
    platform::Status setMenu(const std::vector<platform::TrayItem> &items) override;
    void popUpMenu() override;
    platform::Status remove() override;

    // Does nothing while no listener has been set, so a test may press before the code has
    // registered one.
    void press(Event event) { if (_onEvent) _onEvent(event); }
    void choose(const QString &key) { if (_onItem) _onItem(key); }

    // Failure switches that a test sets before the call it wants to fail. All start false.
    bool failShow = false;
    bool failRemove = false;
    bool shown = false;
    // Hold the arguments of the last show() and setMenu() so a test can check what the code asked
    // for.
    QString iconPath;
    QString tooltip;
    std::vector<platform::TrayItem> menu;
    int menuBuilds = 0;

private:
    Journal &_journal;
    std::function<void(Event)> _onEvent;
    std::function<void(QString)> _onItem;
};

class FakeStore : public platform::SecureStore {
public:
    explicit FakeStore(Journal &journal) : _journal(journal) {}
    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<platform::Status> write(QString key, QString value) override;
    QCoro::Task<platform::Status> remove(QString key) override;

    // Stands in for the stored secrets. A test may seed it before a read or inspect it after a
    // write.
    QMap<QString, QString> values;
    bool fail = false; // every operation fails
    Gate gate;

private:
    Journal &_journal;
};

class FakeSpeech : public platform::Speech {
public:
    explicit FakeSpeech(Journal &journal) : _journal(journal) {}
    QCoro::Task<std::optional<bool>> isLanguageAvailable(QString language) override;
    platform::Status setLanguage(const QString &language) override;
    platform::Status setRate(double rate) override;
    platform::Status setVolume(double volume) override;
    QCoro::Task<platform::Status> speak(QString text) override;
    void stop() override;

    // Steering fields come first, and what the code asked for is recorded below them.
    QStringList languages;      // available ones
    QStringList failingQueries; // languages whose query fails
    bool failSpeak = false;
    bool neverFinish = false; // speak() never completes until finishAll()
    QStringList spoken;
    QString language;
    double rate = -1;
    double volume = -1;
    Gate gate;
    // Releases the same gate that any held answer of this fake waits on.
    void finishAll() { gate.release(); }

private:
    Journal &_journal;
};

class FakeAuth : public platform::LocalAuth {
public:
    explicit FakeAuth(Journal &journal) : _journal(journal) {}
    QCoro::Task<std::optional<bool>> isSupported() override;
    QCoro::Task<platform::Verification> authenticate(QString reason) override;

    // Being optional, this can also model a support query that yields no answer when set to
    // std::nullopt.
    std::optional<bool> supported = true;
    bool accept = true;     // false: refused
    bool available = true;  // false: nothing here can ask, whatever `accept` says
    QStringList reasons;
    Gate gate;

private:
    Journal &_journal;
};

class FakeUrls : public platform::UrlOpener {
public:
    explicit FakeUrls(Journal &journal) : _journal(journal) {}
    QCoro::Task<bool> openExternal(QString url) override;
    QCoro::Task<bool> openInApp(QString url) override;

    bool inAppWorks = false;
    bool externalWorks = true; // false: the system reports it opened nothing
    QStringList opened; // "external <url>" / "inapp <url>"
    Gate gate;          // holds the external answer

private:
    Journal &_journal;
};

class FakeFiles : public platform::FileDialogs {
public:
    explicit FakeFiles(Journal &journal) : _journal(journal) {}
    QCoro::Task<std::optional<QString>> saveAs(QString title, QString suggestedName, QString extension) override;
    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) override;
    QCoro::Task<QStringList> openPictures(QString title, int most) override;

    std::optional<QString> answer; // the path the user picks; absent = cancel
    QStringList pictures;          // the pictures the user picks; empty = cancel
    // Hold the arguments of the most recent dialog call. A test sets answer and pictures
    // beforehand to play the user's choice.
    QString lastTitle, lastName, lastExtension;
    int lastMost = 0;
    Gate gate;

private:
    Journal &_journal;
};

class FakeNotifications : public platform::Notifications {
public:
    explicit FakeNotifications(Journal &journal) : _journal(journal) {}
    QCoro::Task<platform::Status> init(std::function<void(std::optional<QString>)> onClick) override;
    QCoro::Task<platform::Status> show(platform::DesktopNotification note) override;
    QCoro::Task<platform::Status> removeAll() override;

    // Sends the payload to the callback handed to init(). Before init() has stored one, it does
    // nothing.
    void click(std::optional<QString> payload) { if (_onClick) _onClick(std::move(payload)); }

    bool failShow = false;
    bool failInit = false;
    // A test can read this counter to see how often the code asked to initialise.
    int inits = 0;
    std::vector<platform::DesktopNotification> shown;
    Gate gate;

private:
    Journal &_journal;
    std::function<void(std::optional<QString>)> _onClick;
};

class FakeWakeLock : public platform::WakeLock {
public:
    explicit FakeWakeLock(Journal &journal) : _journal(journal) {}
    platform::Status enable() override;
    platform::Status disable() override;
    // Both start false: the lock is off, and enable() and disable() are not made to fail.
    bool on = false;
    bool fail = false;

private:
    Journal &_journal;
};

class FakeAutostart : public platform::Autostart {
public:
    explicit FakeAutostart(Journal &journal) : _journal(journal) {}
    void setup(const QString &name, const QString &program, const QStringList &arguments) override;
    std::optional<bool> isEnabled() override;
    platform::Status enable() override;
    platform::Status disable() override;

    QString name, program;
    QStringList arguments;
    // Start as not enabled, with writes succeeding and the read-back honest.
    bool on = false;
    bool failWrite = false;
    bool reportsOff = false; // the read-back says off whatever was written

private:
    Journal &_journal;
};

class FakeAppearance : public platform::Appearance {
public:
    explicit FakeAppearance(Journal &journal) : _journal(journal) {}
    std::optional<bool> prefersDark() override { return dark; }
    void setListener(std::function<void()> onChange) override { _onChange = std::move(onChange); }
    // Sets the stored value before calling the listener, so a listener that calls prefersDark()
    // sees the new value.
    void change(std::optional<bool> value)
    {
        dark = value;
        if (_onChange)
            _onChange();
    }
    // Empty by default, so prefersDark() answers std::nullopt until a test sets or changes it.
    std::optional<bool> dark;

private:
    Journal &_journal;
    std::function<void()> _onChange;
};

// Journals each request: "haptics.selection", "haptics.heavy", "haptics.vibrate".
class FakeHaptics : public platform::Haptics {
public:
    explicit FakeHaptics(Journal &journal) : _journal(journal) {}
    void selectionClick() override;
    void heavyImpact() override;
    void vibrate() override;

private:
    Journal &_journal;
};

// All fakes over one journal, and the services struct that points at them.
struct FakePlatform {
    FakePlatform();
    // Declared first so it exists before any fake that takes a reference to it, and it outlives
    // them all.
    Journal journal;
    FakeWindow window{journal};
    FakeTray tray{journal};
    FakeStore store{journal};
    FakeSpeech speech{journal};
    FakeAuth auth{journal};
    FakeUrls urls{journal};
    FakeFiles files{journal};
    FakeNotifications notifications{journal};
    FakeWakeLock wakeLock{journal};
    FakeAutostart autostart{journal};
    FakeAppearance appearance{journal};
    FakeHaptics haptics{journal};
    // Declared after every fake, so it is constructed once they all exist.
    platform::PlatformServices services;
};

} // namespace velmora::test
