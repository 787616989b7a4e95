// KeychainStore against a real gnome-keyring that the test starts on the
// suite's private session bus, with a throw-away home, so that no keyring of
// the user is ever touched.

#include "linux_test_support.h"
#include "platform/linux/keychain_store.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace velmora;
using velmora::platform_linux::KeychainStore;
using namespace velmora::test::linux_platform;

namespace {
// Well-known bus name of the Secret Service. The test requires it to be unowned before it starts
// the daemon, then waits for the daemon to take it.
const QString kSecrets = QStringLiteral("org.freedesktop.secrets");
}

// All slots share one daemon, started in initTestCase, so the keyring keeps what earlier slots
// wrote. Each slot therefore uses key names of its own (lang, theme, token, name, push, k0 to k4
// and so on), and none depends on another's leftovers.
class TestKeychainStore : public QObject {
    Q_OBJECT

private:
    // Throw-away home for the daemon: its HOME, XDG data and config paths and its runtime
    // directory all lie inside it. QTemporaryDir removes it when the test object is destroyed.
    std::unique_ptr<QTemporaryDir> _home;
    // The daemon runs as a child for the whole test case; cleanupTestCase stops it.
    QProcess _keyring;
    KeychainStore _store;

    // awaitWithin gives an empty optional when the call does not complete in time. That case
    // becomes a failed status with no value, so a hung read fails the QVERIFY2 on status with a
    // readable message instead of dereferencing nothing.
    platform::SecureStore::ReadResult read(const QString &key)
    {
        const auto result = awaitWithin(_store.read(key));
        if (!result)
            return {platform::Status::failure(QStringLiteral("read did not complete")), std::nullopt};
        return *result;
    }
    // Same pattern as read: value_or passes through the status of a completed call and makes a
    // hang into a failure.
    platform::Status write(const QString &key, const QString &value)
    {
        return awaitWithin(_store.write(key, value))
            .value_or(platform::Status::failure(QStringLiteral("write did not complete")));
    }
    platform::Status remove(const QString &key)
    {
        return awaitWithin(_store.remove(key))
            .value_or(platform::Status::failure(QStringLiteral("remove did not complete")));
    }

private slots:
    void initTestCase()
    {
        // The daemon and the store need a bus to meet on; outside dbus-run-session there is none.
        if (!hasSessionBus())
            QSKIP("No session bus: run the suite inside dbus-run-session (scripts/test does).");
        // Refusing to run when the name is owned is what keeps the store from ever writing into a
        // keyring the test did not create.
        if (nameIsOwned(kSecrets))
            QSKIP("A Secret Service already runs on this bus; this test only runs against a keyring it starts "
                  "itself (inside dbus-run-session), never against the user's.");
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon"));
        QVERIFY2(!daemon.isEmpty(), "gnome-keyring-daemon is missing (scripts/setup installs gnome-keyring)");

        _home = std::make_unique<QTemporaryDir>(tempBase() + QStringLiteral("/keyring-XXXXXX"));
        QVERIFY(_home->isValid());
        const QString runtime = _home->filePath(QStringLiteral("runtime"));
        // The XDG base directory rules require XDG_RUNTIME_DIR to be owned by the user with mode
        // 0700. That is why the permissions are set to owner read, write and execute only.
        QVERIFY(QDir().mkpath(runtime));
        QVERIFY(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

        // Starting from the full system environment keeps the session bus address of
        // dbus-run-session, so the daemon joins the same private bus. HOME and the XDG paths are
        // then pointed into the throw-away home.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), _home->path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), _home->filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), _home->filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // With no display variables the daemon has no graphical session to show a prompt on.
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        _keyring.setProcessEnvironment(env);
        _keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // --foreground keeps the daemon as this QProcess rather than a detached copy, so terminate
        // and kill in cleanupTestCase reach it. --components=secrets starts only the Secret
        // Service part.
        _keyring.start(daemon, {QStringLiteral("--foreground"), QStringLiteral("--unlock"),
                                QStringLiteral("--components=secrets")});
        QVERIFY2(_keyring.waitForStarted(10000), qPrintable(_keyring.errorString()));
        // --unlock reads the password of the login keyring from standard
        // input: an empty one, which creates and unlocks that keyring.
        _keyring.write("\n");
        // Closing standard input marks the end of the password; the line above supplied the empty
        // one.
        _keyring.closeWriteChannel();
        // The wait also ends if the daemon exits, so a crashing daemon is reported at once by the
        // next line instead of after 15 s.
        QTRY_VERIFY_WITH_TIMEOUT(nameIsOwned(kSecrets) || _keyring.state() == QProcess::NotRunning, 15000);
        QVERIFY2(nameIsOwned(kSecrets), "gnome-keyring-daemon did not take org.freedesktop.secrets");
    }

    // Ask the daemon to stop, and kill it if it has not ended within 5 s.
    void cleanupTestCase()
    {
        if (_keyring.state() != QProcess::NotRunning) {
            _keyring.terminate();
            if (!_keyring.waitForFinished(5000)) {
                _keyring.kill();
                _keyring.waitForFinished(5000);
            }
        }
    }

    void roundTrip()
    {
        const platform::Status written = write(QStringLiteral("lang"), QStringLiteral("en"));
        QVERIFY2(written.ok, qPrintable(written.error));
        const auto result = read(QStringLiteral("lang"));
        QVERIFY2(result.status.ok, qPrintable(result.status.error));
        QCOMPARE(result.value, std::optional<QString>(QStringLiteral("en")));
    }

    void overwrite()
    {
        QVERIFY(write(QStringLiteral("theme"), QStringLiteral("dark")).ok);
        QVERIFY(write(QStringLiteral("theme"), QStringLiteral("light")).ok);
        QCOMPARE(read(QStringLiteral("theme")).value, std::optional<QString>(QStringLiteral("light")));
    }

    // An unknown key is a successful read with an empty value, not an error.
    void absentKeyIsOkWithoutValue()
    {
        const auto result = read(QStringLiteral("never-written"));
        QVERIFY2(result.status.ok, qPrintable(result.status.error));
        QVERIFY(!result.value.has_value());
    }

    void deleteThenAbsent()
    {
        QVERIFY(write(QStringLiteral("token"), QStringLiteral("a1b2c3")).ok);
        QCOMPARE(read(QStringLiteral("token")).value, std::optional<QString>(QStringLiteral("a1b2c3")));
        // Removal is checked on a key known to exist, then read back to confirm it is gone.
        const platform::Status removed = remove(QStringLiteral("token"));
        QVERIFY2(removed.ok, qPrintable(removed.error));
        const auto result = read(QStringLiteral("token"));
        QVERIFY2(result.status.ok, qPrintable(result.status.error));
        QVERIFY(!result.value.has_value());
        // Removing what is not there leaves the store as asked.
        QVERIFY(remove(QStringLiteral("token")).ok);
    }

    // The first value mixes non-ASCII text, an emoji outside the BMP, quotes, a backslash and a
    // percent sign, so it must survive any encoding or escaping. The empty string must come back
    // as a present value, distinct from an absent key: has_value is true and the value compares
    // equal to QString().
    void nonAsciiAndEmptyValues()
    {
        const QString value = QStringLiteral("Duka la Asha – ñ ü 東京 🚀 \"quoted\" \\ 100%");
        QVERIFY(write(QStringLiteral("name"), value).ok);
        QCOMPARE(read(QStringLiteral("name")).value, std::optional<QString>(value));
        QVERIFY(write(QStringLiteral("empty"), QString()).ok);
        const auto empty = read(QStringLiteral("empty"));
        QVERIFY(empty.status.ok);
        QVERIFY(empty.value.has_value());
        QCOMPARE(*empty.value, QString());
    }

    void keysAreSeparate()
    {
        QVERIFY(write(QStringLiteral("push"), QStringLiteral("0")).ok);
        QVERIFY(write(QStringLiteral("voice"), QStringLiteral("1")).ok);
        QCOMPARE(read(QStringLiteral("push")).value, std::optional<QString>(QStringLiteral("0")));
        QCOMPARE(read(QStringLiteral("voice")).value, std::optional<QString>(QStringLiteral("1")));
    }

    // All five writes are started before any is awaited, so they are in flight together against
    // the store. Each one is then waited on, and every key is read back with its own value.
    void overlappingCallsAllComplete()
    {
        std::vector<Running<platform::Status>> writes;
        for (int i = 0; i < 5; ++i)
            writes.emplace_back(_store.write(QStringLiteral("k%1").arg(i), QStringLiteral("v%1").arg(i)));
        for (const auto &w : writes) {
            QVERIFY(w.wait());
            QVERIFY(w.value().ok);
        }
        for (int i = 0; i < 5; ++i)
            QCOMPARE(read(QStringLiteral("k%1").arg(i)).value, std::optional<QString>(QStringLiteral("v%1").arg(i)));
    }
};

// Runs the slots under a QCoreApplication, whose event loop the awaited asynchronous calls need.
QTEST_GUILESS_MAIN(TestKeychainStore)
#include "tst_keychain_store.moc"
