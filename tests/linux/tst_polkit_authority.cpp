// The lock against the real PolicyKit authority: polkitd on a private system
// bus of the test's own, asked for a process of an unprivileged user (the
// authority grants root everything without asking). Once with no
// authentication agent, and once with an agent of the test's own that
// answers as the authority's helper does after the member's password, since
// a password agent would need a user whose password the test knows.
// Needs root (to ask for another user's process and to answer as the
// helper), polkitd, dbus-daemon and the app's action (scripts/setup); skips
// where one is missing. polkitd leaves root for a user of its own, so the
// bus's socket lies in a folder of the run's own below the temporary folder
// (or /tmp), not below VELMORA_TEST_TMP: the clone may lie in a folder that
// no other user may enter.

#include "core/app_state.h"
#include "core/start_screens.h"
#include "core/translations.h"
#include "linux_test_support.h"
#include "platform/linux/polkit_auth.h"
#include "support/fakes.h"
#include "ui/common/services.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using velmora::AppState;
using velmora::platform::Verification;
using velmora::platform_linux::PolkitAuth;
using namespace velmora::test::linux_platform;

namespace {

constexpr quint32 kNobody = 65534;
const QString kAgentPath = QStringLiteral("/org/orvanest/velmora/TestAgent");

// A system bus that lets everyone own and call anything: the test's own.
const char *const kBusConfig =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>system</type>\n"
    "  <listen>unix:path=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow user=\"*\"/>\n"
    "    <allow own=\"*\"/>\n"
    "    <allow send_type=\"method_call\"/>\n"
    "    <allow send_type=\"signal\"/>\n"
    "    <allow send_requested_reply=\"true\" send_type=\"method_return\"/>\n"
    "    <allow send_requested_reply=\"true\" send_type=\"error\"/>\n"
    "    <allow receive_type=\"method_call\"/>\n"
    "    <allow receive_type=\"method_return\"/>\n"
    "    <allow receive_type=\"error\"/>\n"
    "    <allow receive_type=\"signal\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

QString polkitd()
{
    for (const char *path : {"/usr/lib/polkit-1/polkitd", "/usr/libexec/polkitd", "/usr/libexec/polkit-1/polkitd"})
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    return {};
}

// Whether a user other than the owner and outside the owner's group may pass
// through `path` and every folder above it.
bool othersMayEnter(const QString &path)
{
    for (QString folder = QDir(path).absolutePath();; folder = QFileInfo(folder).path()) {
        struct stat info {};
        if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
        if (QDir(folder).isRoot())
            return true;
    }
}

// Where the bus's folder may go: the temporary folder, and /tmp.
QStringList folderBases()
{
    QStringList bases{QDir::tempPath(), QStringLiteral("/tmp")};
    bases.removeDuplicates();
    return bases;
}

// A new folder, removed with the object, that polkitd's own user may enter:
// below the first base open to other users.
std::unique_ptr<QTemporaryDir> folderForOthers()
{
    for (const QString &base : folderBases()) {
        if (!othersMayEnter(base))
            continue;
        auto dir = std::make_unique<QTemporaryDir>(base + QStringLiteral("/velmora-polkit-XXXXXX"));
        if (dir->isValid()
            && QFile::setPermissions(dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ExeGroup | QFileDevice::ExeOther)
            && othersMayEnter(dir->path()))
            return dir;
    }
    return nullptr;
}

QDBusArgument subjectOf(const PolkitAuth::Process &process)
{
    QDBusArgument subject;
    subject.beginStructure();
    subject << QStringLiteral("unix-process")
            << QVariantMap{{QStringLiteral("pid"), QVariant::fromValue(process.pid)},
                           {QStringLiteral("start-time"), QVariant::fromValue(process.startTime)},
                           {QStringLiteral("uid"), QVariant::fromValue(process.uid)}};
    subject.endStructure();
    return subject;
}

QDBusMessage authorityCall(const char *method)
{
    return QDBusMessage::createMethodCall(QString::fromLatin1(PolkitAuth::kService), QString::fromLatin1(PolkitAuth::kPath),
                                          QString::fromLatin1(PolkitAuth::kInterface), QString::fromLatin1(method));
}

// An authentication agent: each request is answered as the authority's
// helper answers after a good password (`answers`), or dismissed.
class Agent : public QDBusVirtualObject {
public:
    explicit Agent(QDBusConnection bus) : _bus(std::move(bus)) {}
    bool answers = true;
    int asked = 0;

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        if (message.member() == QLatin1String("CancelAuthentication")) {
            connection.send(message.createReply());
            return true;
        }
        if (message.member() != QLatin1String("BeginAuthentication"))
            return false;
        ++asked;
        if (!answers) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.PolicyKit1.Error.Cancelled"),
                                                     QStringLiteral("Dismissed by the member")));
            return true;
        }
        const QString cookie = message.arguments().value(4).toString();
        QDBusArgument identity;
        identity.beginStructure();
        identity << QStringLiteral("unix-user") << QVariantMap{{QStringLiteral("uid"), QVariant::fromValue(kNobody)}};
        identity.endStructure();
        QDBusMessage response = authorityCall("AuthenticationAgentResponse2");
        response << quint32(0) << cookie << QVariant::fromValue(identity);
        // The request ends once the authority has taken the answer.
        auto *watcher = new QDBusPendingCallWatcher(_bus.asyncCall(response));
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [message, connection, watcher] {
            QDBusConnection(connection).send(message.createReply());
            watcher->deleteLater();
        });
        return true;
    }

private:
    QDBusConnection _bus;
};

} // namespace

Q_DECLARE_METATYPE(Verification)

class TestPolkitAuthority : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> _dir; // the bus's configuration and socket
    QProcess _busDaemon;
    QProcess _authority;
    QProcess _member; // the process the lock is asked for, as an unprivileged user
    QString _address;
    QDBusConnection _bus{QString()};
    QDBusConnection _agentBus{QString()};
    std::unique_ptr<Agent> _agent;
    PolkitAuth::Process _subject;

    PolkitAuth::Subject subject() const
    {
        return [process = _subject] { return std::optional(process); };
    }

    bool registerAgent(bool answers)
    {
        _agentBus = QDBusConnection::connectToBus(_address, QStringLiteral("velmora-agent"));
        _agent = std::make_unique<Agent>(_agentBus);
        _agent->answers = answers;
        if (!_agentBus.registerVirtualObject(kAgentPath, _agent.get()))
            return false;
        QDBusMessage call = authorityCall("RegisterAuthenticationAgent");
        call << QVariant::fromValue(subjectOf(_subject)) << QStringLiteral("en_US.UTF-8") << kAgentPath;
        const QDBusMessage reply = _agentBus.call(call, QDBus::Block, 20000);
        if (reply.type() != QDBusMessage::ReplyMessage)
            qWarning() << "agent not registered:" << reply.errorName() << reply.errorMessage();
        return reply.type() == QDBusMessage::ReplyMessage;
    }

    void unregisterAgent()
    {
        if (!_agent)
            return;
        QDBusMessage call = authorityCall("UnregisterAuthenticationAgent");
        call << QVariant::fromValue(subjectOf(_subject)) << kAgentPath;
        _agentBus.call(call, QDBus::Block, 20000);
        _agentBus.unregisterObject(kAgentPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("velmora-agent"));
        _agent.reset();
    }

private slots:
    void initTestCase()
    {
        if (getuid() != 0)
            QSKIP("Needs root: the authority answers for another user's process, and takes the helper's answer, only from root.");
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed (scripts/setup installs dbus).");
        const QString authority = polkitd();
        if (authority.isEmpty())
            QSKIP("polkitd is not installed (scripts/setup installs it).");
        if (!QFile::exists(QStringLiteral("/usr/share/polkit-1/actions/org.orvanest.velmora.policy")))
            QSKIP("The app's polkit action is not installed (scripts/setup installs it).");
        _dir = folderForOthers();
        if (!_dir)
            QSKIP(qPrintable(QStringLiteral("No folder for the private bus's socket that polkitd's own user may enter "
                                            "(closed to other users: %1).")
                                 .arg(folderBases().join(QStringLiteral(", ")))));

        QFile config(_dir->filePath(QStringLiteral("system.conf")));
        QVERIFY(config.open(QIODevice::WriteOnly));
        config.write(QString::fromLatin1(kBusConfig).arg(_dir->filePath(QStringLiteral("system_bus_socket"))).toUtf8());
        config.close();
        _busDaemon.start(daemon, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                                  QStringLiteral("--print-address=1")});
        QVERIFY(_busDaemon.waitForStarted(20000));
        while (!_busDaemon.canReadLine() && _busDaemon.waitForReadyRead(20000)) {
        }
        _address = QString::fromUtf8(_busDaemon.readLine()).trimmed();
        QVERIFY2(!_address.isEmpty(), "the private system bus gave no address");
        _bus = QDBusConnection::connectToBus(_address, QStringLiteral("velmora-system"));
        QVERIFY(_bus.isConnected());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), _address);
        _authority.setProcessEnvironment(environment);
        _authority.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Nothing of the clone's folder is handed on, not even as the working directory.
        _authority.setWorkingDirectory(QStringLiteral("/"));
        _authority.start(authority, {QStringLiteral("--no-debug")});
        QVERIFY(_authority.waitForStarted(20000));
        // Until it owns its name, or has ended (its own errors are in the log).
        QTRY_VERIFY_WITH_TIMEOUT(_authority.state() != QProcess::Running
                                     || _bus.interface()->isServiceRegistered(QString::fromLatin1(PolkitAuth::kService)).value(),
                                 30000);
        QVERIFY2(_authority.state() == QProcess::Running, "polkitd ended before it joined the private bus");

        _member.setChildProcessModifier([] {
            // In the child, before exec: an unprivileged user with no groups.
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                _exit(111);
        });
        _member.setWorkingDirectory(QStringLiteral("/"));
        _member.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(_member.waitForStarted(20000));
        QFile stat(QStringLiteral("/proc/%1/stat").arg(_member.processId()));
        QVERIFY(stat.open(QIODevice::ReadOnly));
        const std::optional<quint64> startTime = PolkitAuth::startTimeFromStat(stat.readAll());
        QVERIFY(startTime);
        _subject = {quint32(_member.processId()), *startTime, qint32(kNobody)};
    }

    void cleanup() { unregisterAgent(); }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("velmora-system"));
        for (QProcess *process : {&_member, &_authority, &_busDaemon}) {
            process->kill();
            process->waitForFinished(10000);
        }
    }

    // With no agent the authority hands the challenge back: the lock is
    // not one that can be opened here. With an agent it is asked.
    void verification_data()
    {
        QTest::addColumn<QString>("agent"); // "none", "answers", "dismisses"
        QTest::addColumn<Verification>("verification");
        QTest::newRow("no agent") << "none" << Verification::unavailable;
        QTest::newRow("the agent answers") << "answers" << Verification::verified;
        QTest::newRow("the agent's prompt is dismissed") << "dismisses" << Verification::refused;
    }
    void verification()
    {
        QFETCH(QString, agent);
        QFETCH(Verification, verification);
        if (agent != QLatin1String("none"))
            QVERIFY(registerAgent(agent == QLatin1String("answers")));
        PolkitAuth auth(_bus, 30s, 30s, subject());
        QCOMPARE(awaitWithin(auth.isSupported(), 40000), std::optional<std::optional<bool>>(true));
        QCOMPARE(awaitWithin(auth.authenticate(QStringLiteral("Fungua Velmora")), 40000),
                 std::optional<Verification>(verification));
        QCOMPARE(_agent ? _agent->asked : 0, agent == QLatin1String("none") ? 0 : 1);
    }

    // The lock screen over the real authority: with no agent it says why
    // and offers the sign-out; with one that answers it opens.
    void theLockScreen_data()
    {
        QTest::addColumn<bool>("agent");
        QTest::newRow("no agent") << false;
        QTest::newRow("an agent that answers") << true;
    }
    void theLockScreen()
    {
        QFETCH(bool, agent);
        if (agent)
            QVERIFY(registerAgent(true));
        velmora::test::FakePlatform platform;
        PolkitAuth auth(_bus, 30s, 30s, subject());
        platform.services.auth = &auth;
        velmora::setServices(&platform.services);
        {
            AppState state(platform.services, QUrl(QStringLiteral("http://127.0.0.1:1/")));
            state.api.lang = QStringLiteral("en");
            state.user = QJsonObject{{QStringLiteral("first_name"), QStringLiteral("Neema")}};
            state.lockEnabled = true;
            state.lockAvailable = true;
            state.locked = true;
            std::unique_ptr<QWidget> screen(velmora::newLocked(state));
            screen->resize(800, 600);
            screen->show();
            auto *why = screen->findChild<QLabel *>(QStringLiteral("lockWhy"));
            auto *signOut = screen->findChild<QPushButton *>(QStringLiteral("sign_out"));
            QVERIFY(why && signOut);
            if (agent) {
                QTRY_VERIFY_WITH_TIMEOUT(!state.locked, 40000);
                QVERIFY(!why->isVisible());
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(why->isVisible(), 40000);
                QCOMPARE(why->text(), velmora::tr("en", "lock_unavailable"));
                QVERIFY(signOut->isVisible());
                QVERIFY(state.locked);
                QVERIFY(!state.lockAvailable);
            }
        }
        velmora::setServices(nullptr);
    }
};

QTEST_MAIN(TestPolkitAuthority)
#include "tst_polkit_authority.moc"
