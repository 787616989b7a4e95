// Opening links: a handler of the test's own (a small script) stands in for
// xdg-open where the test needs to see what it was given, and the real
// xdg-open runs where the question is what it reports without a browser.

#include "linux_test_support.h"
#include "platform/linux/desktop_url_opener.h"

#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace std::chrono_literals;
using velmora::platform_linux::DesktopUrlOpener;
using namespace velmora::test::linux_platform;

namespace {

// Sets an environment variable for the life of the object (unset: `value` absent).
class EnvironmentValue {
public:
    EnvironmentValue(const char *name, const std::optional<QByteArray> &value)
        : _name(name), _was(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt)
    {
        set(value);
    }
    ~EnvironmentValue() { set(_was); }
    EnvironmentValue(const EnvironmentValue &) = delete;
    EnvironmentValue &operator=(const EnvironmentValue &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(_name, *value);
        else
            qunsetenv(_name);
    }
    const char *_name;
    std::optional<QByteArray> _was;
};

// The desktop of a kiosk: none that xdg-open knows, so that it tries the
// browsers itself.
struct NoDesktop {
    EnvironmentValue current{"XDG_CURRENT_DESKTOP", std::nullopt};
    EnvironmentValue session{"DESKTOP_SESSION", std::nullopt};
    EnvironmentValue kde{"KDE_FULL_SESSION", std::nullopt};
    EnvironmentValue gnome{"GNOME_DESKTOP_SESSION_ID", std::nullopt};
};

bool writeScript(const QString &path, const QByteArray &body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    return file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

class TestDesktopServices : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> _dir;

    QString path(const char *name) const { return _dir->filePath(QString::fromLatin1(name)); }

private slots:
    void init()
    {
        _dir = std::make_unique<QTemporaryDir>(tempBase() + QStringLiteral("/urls-XXXXXX"));
        QVERIFY(_dir->isValid());
    }

    // The handler's exit status is the answer; the link reaches it as one
    // argument, exactly.
    void theHandlersExitStatusIsTheAnswer_data()
    {
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("opened");
        QTest::newRow("opened") << 0 << true;
        QTest::newRow("no method available") << 3 << false;
        QTest::newRow("the handler failed") << 4 << false;
    }
    void theHandlersExitStatusIsTheAnswer()
    {
        QFETCH(int, exitCode);
        QFETCH(bool, opened);
        QVERIFY(writeScript(path("handler"), "printf '%s|%s' \"$#\" \"$1\" > \"$0.seen\"\nexit " +
                                                 QByteArray::number(exitCode)));
        DesktopUrlOpener urls(path("handler"), 10min);
        const QString link = QStringLiteral("https://velmora.co.tz/help?lang=sw&x=%C3%B1;$(id)");
        QCOMPARE(awaitWithin(urls.openExternal(link), 20000), std::optional<bool>(opened));
        QFile seen(path("handler.seen"));
        QVERIFY(seen.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(seen.readAll()), QStringLiteral("1|") + link);
    }

    // A handler that keeps running (a browser started in the foreground)
    // counts as opened at the limit, and the UI thread turns meanwhile.
    void aHandlerStillRunningCountsAsOpened()
    {
        QVERIFY(writeScript(path("handler"), "exec sleep 60"));
        auto urls = std::make_unique<DesktopUrlOpener>(path("handler"), 300ms);
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&ticks] { ++ticks; });
        ticker.start(10);
        QCOMPARE(awaitWithin(urls->openExternal(QStringLiteral("https://velmora.co.tz/")), 20000),
                 std::optional<bool>(true));
        QVERIFY(ticks > 0);
        urls.reset(); // ends the handler it left running
    }

    // xdg-open as found on the PATH, with the opener's own limit: a failure
    // that takes seconds (several browsers tried in turn on a busy machine)
    // is still told as one, and a handler still running at the limit counts
    // as opened.
    void xdgOpenOnThePathWithTheOpenersLimit_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<bool>("opened");
        QTest::newRow("fails after 3 s") << QByteArray("sleep 3\nexit 3") << false;
        QTest::newRow("keeps running") << QByteArray("exec sleep 600") << true;
    }
    void xdgOpenOnThePathWithTheOpenersLimit()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, opened);
        QVERIFY(writeScript(path("xdg-open"), "touch \"$0.ran\"\n" + script));
        const EnvironmentValue onPath("PATH", _dir->path().toLocal8Bit() + ':' + qgetenv("PATH"));
        auto urls = std::make_unique<DesktopUrlOpener>();
        QElapsedTimer clock;
        clock.start();
        const QString link = QStringLiteral("https://velmora.co.tz/forgot-password?lang=sw");
        QCOMPARE(awaitWithin(urls->openExternal(link), 60000), std::optional<bool>(opened));
        QVERIFY(QFile::exists(path("xdg-open.ran")));
        if (!opened)
            QVERIFY(clock.elapsed() >= 3000);
        urls.reset(); // ends the handler it left running
    }

    void noXdgOpen_data()
    {
        QTest::addColumn<bool>("named");
        QTest::newRow("not on the PATH") << false;
        QTest::newRow("the program is not there") << true;
    }
    void noXdgOpen()
    {
        QFETCH(bool, named);
        const EnvironmentValue path("PATH", _dir->path().toLocal8Bit());
        DesktopUrlOpener urls(named ? _dir->filePath(QStringLiteral("xdg-open")) : QString());
        QCOMPARE(awaitWithin(urls.openExternal(QStringLiteral("https://velmora.co.tz/help")), 20000),
                 std::optional<bool>(false));
    }

    // The real xdg-open on a desktop it does not know, where no browser
    // opens the page: it says so, and so does the opener.
    void theRealXdgOpenWithoutABrowser_data()
    {
        QTest::addColumn<QString>("browser"); // BROWSER; empty: unset
        QTest::addColumn<bool>("opened");
        QTest::newRow("no browser installed") << "" << false;
        QTest::newRow("the only browser fails") << "false" << false;
        QTest::newRow("a browser that opens it") << "true" << true;
    }
    void theRealXdgOpenWithoutABrowser()
    {
        QFETCH(QString, browser);
        QFETCH(bool, opened);
        if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
            QSKIP("xdg-open is not installed (scripts/setup installs xdg-utils)");
        if (browser.isEmpty()) {
            // The browsers xdg-open tries by itself when BROWSER is not set.
            for (const char *name : {"x-www-browser", "www-browser", "firefox", "chromium", "google-chrome",
                                     "epiphany", "konqueror", "links2", "elinks", "links", "lynx", "w3m"})
                if (!QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty())
                    QSKIP(qPrintable(QStringLiteral("A browser is installed here: ") + QString::fromLatin1(name)));
        }
        const NoDesktop desktop;
        const EnvironmentValue variable("BROWSER", browser.isEmpty() ? std::nullopt
                                                                     : std::optional(browser.toLocal8Bit()));
        // Its own default handler list is empty in a new home.
        const EnvironmentValue home("HOME", _dir->path().toLocal8Bit());
        const EnvironmentValue config("XDG_CONFIG_HOME", std::nullopt);
        const EnvironmentValue data("XDG_DATA_HOME", std::nullopt);
        DesktopUrlOpener urls(QString(), 10min);
        QCOMPARE(awaitWithin(urls.openExternal(QStringLiteral("https://velmora.co.tz/help?lang=sw")), 30000),
                 std::optional<bool>(opened));
    }

    void notAUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::newRow("empty") << "";
        QTest::newRow("no scheme") << "velmora.co.tz/help";
        QTest::newRow("broken") << "https://[::1";
    }
    void notAUrl()
    {
        QFETCH(QString, url);
        QVERIFY(writeScript(path("handler"), "touch \"$0.seen\""));
        DesktopUrlOpener urls(path("handler"));
        QCOMPARE(awaitWithin(urls.openExternal(url)), std::optional<bool>(false));
        QVERIFY(!QFile::exists(path("handler.seen")));
    }

    void noInAppBrowser()
    {
        DesktopUrlOpener urls(path("handler"));
        // The app's helper opens it in the browser itself.
        QCOMPARE(awaitWithin(urls.openInApp(QStringLiteral("https://velmora.co.tz/terms"))), std::optional<bool>(false));
    }
};

QTEST_GUILESS_MAIN(TestDesktopServices)
#include "tst_desktop_services.moc"
