// SystemTray. On the offscreen platform (the suite's default) there is no
// tray: the menu, the events and the failure without a tray are tested.
// Registered a second time as "linux-system_tray-xcb" under Xvfb with a
// StatusNotifierWatcher that the test registers on the session bus: there
// the icon really appears as a StatusNotifierItem, and the host's Activate and
// ContextMenu calls reach the listener as LeftPress and RightPress.

#include "linux_test_support.h"
#include "platform/linux/system_tray.h"

#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMutex>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QTest>
#include <qcoro/qcorodbus.h>

using namespace velmora;
using velmora::platform_linux::SystemTray;
using namespace velmora::test::linux_platform;
using Event = platform::Tray::Event;

namespace {

// The desktop's side of the StatusNotifierItem protocol (what KDE's panel or
// GNOME's AppIndicator extension provide). It runs in a thread of its own:
// Qt asks the watcher with blocking calls from the UI thread.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // Each as "service" or "owner/path", as the item registered itself.
    QStringList items() const
    {
        QMutexLocker lock(&_mutex);
        return _registered;
    }
    void clear()
    {
        QMutexLocker lock(&_mutex);
        _registered.clear();
    }

public slots:
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message)
    {
        QMutexLocker lock(&_mutex);
        _registered.append(service.startsWith(QLatin1Char('/')) ? message.service() + service : service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex _mutex;
    QStringList _registered;
};

struct Heard {
    std::vector<Event> events;
    QStringList items;
};

QString writeIcon(const QTemporaryDir &dir)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(0x1A, 0x7A, 0xB5));
    const QString path = dir.filePath(QStringLiteral("tray_icon.ico"));
    return image.save(path, "ICO") ? path : QString();
}

} // namespace

class TestSystemTray : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir{tempBase() + QStringLiteral("/tray-XXXXXX")};
    QString _icon;
    QDBusConnection _hostBus{QString()};
    QThread _hostThread;
    std::unique_ptr<FakeWatcher> _watcher;

    static void listen(SystemTray &tray, Heard &heard)
    {
        tray.setListener([&heard](Event event) { heard.events.push_back(event); },
                         [&heard](QString key) { heard.items.append(key); });
    }

    static std::vector<platform::TrayItem> menuItems(const QString &open, const QString &quit)
    {
        return {{QStringLiteral("open"), open}, {QString(), QString()}, {QStringLiteral("quit"), quit}};
    }

    static bool isXcb() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

private slots:
    void initTestCase()
    {
        QVERIFY(_dir.isValid());
        _icon = writeIcon(_dir);
        QVERIFY2(!_icon.isEmpty(), "Qt cannot write .ico here, so it cannot read the tray icon either");

        // Qt looks for a StatusNotifierItem host once per process, when the
        // first tray icon is made: the host must be there before that.
        if (isXcb() && hasSessionBus() && !nameIsOwned(QStringLiteral("org.kde.StatusNotifierWatcher"))) {
            _hostBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-tray-host"));
            _watcher = std::make_unique<FakeWatcher>();
            QVERIFY(_hostBus.registerObject(QStringLiteral("/StatusNotifierWatcher"), _watcher.get(),
                                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                                QDBusConnection::ExportAllProperties));
            // Registered first: QtDBus gives the object a helper child, which moves along.
            _watcher->moveToThread(&_hostThread);
            _hostThread.start();
            QVERIFY(_hostBus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher")));
        }
    }

    void cleanupTestCase()
    {
        if (_watcher) {
            _hostBus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
            _hostBus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-tray-host"));
            // Deleted in its own thread, as the thread ends.
            QObject::connect(&_hostThread, &QThread::finished, _watcher.release(), &QObject::deleteLater);
            _hostThread.quit();
            _hostThread.wait();
        }
    }

    void menuOfKeyedItems()
    {
        SystemTray tray;
        Heard heard;
        listen(tray, heard);
        QVERIFY(tray.setMenu(menuItems(QStringLiteral("Fungua Velmora"), QStringLiteral("Funga Velmora kabisa"))).ok);
        const QList<QAction *> actions = tray.menu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Fungua Velmora"));
        QVERIFY(actions.at(1)->isSeparator());
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Funga Velmora kabisa"));

        actions.at(2)->trigger();
        QVERIFY(heard.items.isEmpty()); // from the event loop, not inside the menu's signal
        QTRY_COMPARE(heard.items, QStringList{QStringLiteral("quit")});
        actions.at(0)->trigger();
        QTRY_COMPARE(heard.items, (QStringList{QStringLiteral("quit"), QStringLiteral("open")}));
    }

    void menuRebuiltInAnotherLanguage()
    {
        SystemTray tray;
        Heard heard;
        listen(tray, heard);
        QVERIFY(tray.setMenu(menuItems(QStringLiteral("Fungua Velmora"), QStringLiteral("Funga Velmora kabisa"))).ok);
        // The listener of an item rebuilds the menu (a change of language).
        tray.setListener({}, [&tray, &heard](QString key) {
            heard.items.append(key);
            tray.setMenu(menuItems(QStringLiteral("Open Velmora"), QStringLiteral("Quit Velmora")));
        });
        tray.menu()->actions().at(0)->trigger();
        QTRY_COMPARE(heard.items.size(), 1);
        const QList<QAction *> actions = tray.menu()->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Open Velmora"));
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Quit Velmora"));
    }

    void clicksBecomeEvents()
    {
        SystemTray tray;
        Heard heard;
        listen(tray, heard);
        QVERIFY(tray.setMenu(menuItems(QStringLiteral("Open"), QStringLiteral("Quit"))).ok);
        emit tray.icon()->activated(QSystemTrayIcon::Trigger);
        emit tray.icon()->activated(QSystemTrayIcon::Context);
        emit tray.icon()->activated(QSystemTrayIcon::MiddleClick);
        QTRY_COMPARE(heard.events, (std::vector<Event>{Event::LeftPress, Event::RightPress}));
        QTest::qWait(50);
        QCOMPARE(heard.events.size(), size_t(2));
    }

    void theMenuIsTheIconsOwn()
    {
        SystemTray tray;
        Heard heard;
        listen(tray, heard);
        QCOMPARE(tray.icon()->contextMenu(), tray.menu());
        QVERIFY(tray.setMenu(menuItems(QStringLiteral("Fungua Velmora"), QStringLiteral("Funga Velmora kabisa"))).ok);
        QVERIFY(tray.setMenu(menuItems(QStringLiteral("Open Velmora"), QStringLiteral("Quit Velmora"))).ok);
        // Rebuilt in place: the desktop keeps the same menu, in the new language.
        QMenu *menu = tray.icon()->contextMenu();
        QCOMPARE(menu, tray.menu());
        const QList<QAction *> actions = menu->actions();
        QCOMPARE(actions.size(), 3);
        QCOMPARE(actions.at(0)->text(), QStringLiteral("Open Velmora"));
        QCOMPARE(actions.at(2)->text(), QStringLiteral("Quit Velmora"));
        actions.at(2)->trigger();
        QTRY_COMPARE(heard.items, QStringList{QStringLiteral("quit")});
    }

    void aMenuOpenAlreadyIsNotOpenedAgain()
    {
        SystemTray tray;
        QVERIFY(tray.setMenu(menuItems(QStringLiteral("Open"), QStringLiteral("Quit"))).ok);
        // The icon opened it itself for the click, somewhere else than the pointer.
        tray.menu()->popup(QPoint(5, 5));
        QTRY_VERIFY(tray.menu()->isVisible());
        const QPoint where = tray.menu()->pos();
        tray.popUpMenu();
        QTest::qWait(20);
        QVERIFY(tray.menu()->isVisible());
        QCOMPARE(tray.menu()->pos(), where);
    }

    void popUpAndRemove()
    {
        SystemTray tray;
        tray.popUpMenu(); // no menu yet: nothing
        QVERIFY(!tray.menu()->isVisible());
        QVERIFY(tray.setMenu(menuItems(QStringLiteral("Open"), QStringLiteral("Quit"))).ok);
        tray.popUpMenu();
        QTRY_VERIFY(tray.menu()->isVisible());
        QVERIFY(tray.remove().ok);
        QVERIFY(!tray.menu()->isVisible());
        QVERIFY(!tray.icon()->isVisible());
    }

    void unreadableIcon()
    {
        SystemTray tray;
        const auto shown = tray.show(_dir.filePath(QStringLiteral("missing.ico")), QStringLiteral("Velmora"));
        QVERIFY(!shown.ok);
        QVERIFY(shown.error.contains(QStringLiteral("missing.ico")));
        QVERIFY(!tray.icon()->isVisible());
    }

    void noTrayFails()
    {
        if (QSystemTrayIcon::isSystemTrayAvailable())
            QSKIP("This desktop has a tray.");
        SystemTray tray;
        const auto shown = tray.show(_icon, QStringLiteral("Velmora"));
        QVERIFY(!shown.ok);
        QCOMPARE(shown.error, QStringLiteral("the desktop has no system tray"));
        QVERIFY(!tray.icon()->isVisible());
    }

    void statusNotifierItem()
    {
        if (!_watcher)
            QSKIP("Runs as linux-system_tray-xcb: under Xvfb, inside dbus-run-session, with a tray host "
                  "that the test registers itself.");
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
        FakeWatcher &watcher = *_watcher;
        watcher.clear();

        SystemTray tray;
        Heard heard;
        listen(tray, heard);
        QVERIFY(tray.setMenu(menuItems(QStringLiteral("Open"), QStringLiteral("Quit"))).ok);
        const auto shown = tray.show(_icon, QStringLiteral("Velmora"));
        QVERIFY2(shown.ok, qPrintable(shown.error));
        QTRY_COMPARE(watcher.items().size(), 1);

        // The item as the host sees it: its owner and path.
        QString service = watcher.items().at(0);
        QString path = QStringLiteral("/StatusNotifierItem");
        if (const qsizetype slash = service.indexOf(QLatin1Char('/')); slash > 0) {
            path = service.mid(slash);
            service = service.left(slash);
        }
        const auto property = [&](const QString &name) {
            QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                              QStringLiteral("Get"));
            get << QStringLiteral("org.kde.StatusNotifierItem") << name;
            return awaitWithin(QCoro::Task<QDBusMessage>([](QDBusConnection bus, QDBusMessage m) -> QCoro::Task<QDBusMessage> {
                       co_return co_await bus.asyncCall(m, 5000);
                   }(_hostBus, get)))
                .value_or(QDBusMessage())
                .arguments()
                .value(0)
                .value<QDBusVariant>()
                .variant();
        };
        // Not a menu-only item: the host sends clicks instead of opening a menu.
        QCOMPARE(property(QStringLiteral("ItemIsMenu")).toBool(), false);
        // The icon's own menu, which the host opens where the desktop puts menus.
        const QString menuPath = property(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        QVERIFY2(!menuPath.isEmpty() && menuPath != QLatin1String("/NO_DBUSMENU"), qPrintable(menuPath));

        const auto click = [&](const QString &method) {
            QDBusMessage call =
                QDBusMessage::createMethodCall(service, path, QStringLiteral("org.kde.StatusNotifierItem"), method);
            call << 10 << 10;
            _hostBus.asyncCall(call, 5000);
        };
        click(QStringLiteral("Activate"));
        QTRY_COMPARE(heard.events, std::vector<Event>{Event::LeftPress});
        click(QStringLiteral("ContextMenu"));
        QTRY_COMPARE(heard.events, (std::vector<Event>{Event::LeftPress, Event::RightPress}));
        // The app answers RightPress with popUpMenu().
        tray.popUpMenu();
        QTRY_VERIFY(tray.menu()->isVisible());
        QVERIFY(tray.remove().ok);
        QVERIFY(!tray.icon()->isVisible());
    }
};

QTEST_MAIN(TestSystemTray)
#include "tst_system_tray.moc"
