#include "local_service.h"
#include "sample_business.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using velmora::local::LocalService;

namespace {

constexpr const char *kFirstFrame = "Velmora: first frame";
constexpr int kStartMs = 60000; // the sanitizer build starts slowly

// One started copy of the program with its standard error collected.
struct Copy {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray errors;

    bool painted() const { return errors.contains(kFirstFrame); }
};

} // namespace

// The Velmora program as a user starts it: one copy per user, the app from
// data/ beside the program, a clean end.
class TestProgram : public QObject {
    Q_OBJECT

private:
    LocalService _service;
    std::unique_ptr<QTemporaryDir> _user;

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString root = _user->path();
        env.insert(QStringLiteral("HOME"), root + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
        env.insert(QStringLiteral("VELMORA_SITE_URL"), QString::fromStdString(_service.baseUrl()));
        env.insert(QStringLiteral("VELMORA_BENCH_FIRST_FRAME"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The session bus is the test's own (dbus-run-session).
        return env;
    }

    std::unique_ptr<Copy> start(const QString &program = QStringLiteral(VELMORA_PROGRAM),
                                const QStringList &arguments = {}, const QProcessEnvironment &extra = {})
    {
        auto copy = std::make_unique<Copy>();
        Copy *raw = copy.get();
        QProcessEnvironment env = environment();
        env.insert(extra);
        copy->process->setProcessEnvironment(env);
        // Started from somewhere else than the program's folder: data/ is
        // found beside the program, not in the working directory.
        copy->process->setWorkingDirectory(_user->path());
        connect(copy->process.get(), &QProcess::readyReadStandardError, this,
                [raw] { raw->errors += raw->process->readAllStandardError(); });
        copy->process->start(program, arguments);
        return copy;
    }

    static bool ended(Copy &copy, int ms = kStartMs)
    {
        if (!copy.process->waitForFinished(ms))
            return false;
        copy.errors += copy.process->readAllStandardError();
        return true;
    }

    // Ended by itself with 0 and no report of the sanitizers; what the copy
    // wrote goes to the log when not.
    static bool endedCleanly(Copy &copy)
    {
        const bool clean = ended(copy) && copy.process->exitStatus() == QProcess::NormalExit
                           && copy.process->exitCode() == 0 && !copy.errors.contains("Sanitizer");
        if (!clean)
            qWarning().noquote() << copy.errors;
        return clean;
    }

    QString channel() const
    {
        return _user->path() + QStringLiteral("/runtime/Orvanest.Velmora.SingleInstance.socket");
    }

private slots:
    void initTestCase()
    {
        _service.setFallback(velmora::local::sampleBusiness());
        QVERIFY(_service.start());
    }

    void init()
    {
        _user = std::make_unique<QTemporaryDir>();
        QVERIFY(_user->isValid());
        for (const char *folder : {"home", "runtime", "config", "data", "cache"})
            QVERIFY(QDir(_user->path()).mkdir(QString::fromLatin1(folder)));
        QFile::setPermissions(_user->path() + QStringLiteral("/runtime"),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void secondStartBringsTheFirstForwardAndQuitIsClean()
    {
        std::unique_ptr<Copy> first = start();
        QTRY_VERIFY_WITH_TIMEOUT(first->painted(), kStartMs);

        std::unique_ptr<Copy> second = start();
        QVERIFY(ended(*second));
        QCOMPARE(second->process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->process->exitCode(), 0);
        QVERIFY2(!second->painted(), second->errors.constData());

        // What the second copy asked, asked once more by hand: the running
        // copy shows its window.
        QLocalSocket socket;
        socket.connectToServer(channel());
        QVERIFY(socket.waitForConnected(5000));
        socket.write("activate\n");
        QTRY_VERIFY_WITH_TIMEOUT(socket.bytesAvailable() > 0 || socket.state() != QLocalSocket::ConnectedState, 5000);
        QCOMPARE(socket.readAll(), QByteArray("shown\n"));

        // Anything else on the channel is refused without an answer.
        QLocalSocket stranger;
        stranger.connectToServer(channel());
        QVERIFY(stranger.waitForConnected(5000));
        stranger.write("open file:///etc/passwd\n");
        QTRY_COMPARE_WITH_TIMEOUT(stranger.state(), QLocalSocket::UnconnectedState, 5000);
        QCOMPARE(stranger.readAll(), QByteArray());

        first->process->terminate();
        QVERIFY(endedCleanly(*first));
    }

    void aKilledCopyDoesNotBlockTheNext()
    {
        std::unique_ptr<Copy> first = start();
        QTRY_VERIFY_WITH_TIMEOUT(first->painted(), kStartMs);
        first->process->kill();
        QVERIFY(ended(*first));
        QVERIFY(QFile::exists(_user->path() + QStringLiteral("/runtime/Orvanest.Velmora.SingleInstance.lock")));

        std::unique_ptr<Copy> next = start();
        QTRY_VERIFY_WITH_TIMEOUT(next->painted(), kStartMs);
        QCOMPARE(next->process->state(), QProcess::Running);
        next->process->terminate();
        QVERIFY(endedCleanly(*next));
    }

    void hiddenStartShowsTheWindowOnlyWhenAsked()
    {
        // "--hidden" in the program's folder name does not count.
        const QString folder = _user->path() + QStringLiteral("/home/x --hidden y");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_PROGRAM), folder + QStringLiteral("/Velmora")));
        const QString data = QFileInfo(QStringLiteral(VELMORA_PROGRAM)).absolutePath() + QStringLiteral("/data");
        QVERIFY(QFile::link(data, folder + QStringLiteral("/data")));
        std::unique_ptr<Copy> shown = start(folder + QStringLiteral("/Velmora"));
        QTRY_VERIFY_WITH_TIMEOUT(shown->painted(), kStartMs);
        shown->process->terminate();
        QVERIFY(endedCleanly(*shown));

        // The argument keeps the window hidden until a second start asks.
        std::unique_ptr<Copy> hidden = start(QStringLiteral(VELMORA_PROGRAM), {QStringLiteral("--hidden")});
        QByteArray answer;
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                QLocalSocket socket;
                socket.connectToServer(channel());
                if (!socket.waitForConnected(1000))
                    return false;
                socket.write("activate\n");
                while (socket.waitForReadyRead(1000))
                    answer = socket.readAll();
                return answer == "shown\n";
            }(),
            kStartMs);
        QVERIFY(answer == "shown\n");
        QTRY_VERIFY_WITH_TIMEOUT(hidden->painted(), 10000);
        hidden->process->terminate();
        QVERIFY(endedCleanly(*hidden));
    }

    void secondStartPassesItsTokenOn_data()
    {
        QTest::addColumn<QString>("activation");
        QTest::addColumn<QString>("startupId");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("wayland") << QStringLiteral("kwin-31b7") << QString() << QByteArray("activate kwin-31b7\n");
        // The X11 startup id, when there is no activation token.
        QTest::newRow("x11") << QString() << QStringLiteral("host-9_TIME4411") << QByteArray("activate host-9_TIME4411\n");
        QTest::newRow("none") << QString() << QString() << QByteArray("activate\n");
    }

    void secondStartPassesItsTokenOn()
    {
        QFETCH(QString, activation);
        QFETCH(QString, startupId);
        QFETCH(QByteArray, line);
        // The test plays the running copy: it holds the lock and listens.
        QLockFile lock(_user->path() + QStringLiteral("/runtime/Orvanest.Velmora.SingleInstance.lock"));
        QVERIFY(lock.tryLock(0));
        QLocalServer server;
        QVERIFY(server.listen(channel()));

        QProcessEnvironment extra;
        extra.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), activation);
        extra.insert(QStringLiteral("DESKTOP_STARTUP_ID"), startupId);
        std::unique_ptr<Copy> second = start(QStringLiteral(VELMORA_PROGRAM), {}, extra);
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingConnections(), kStartMs);
        QLocalSocket *peer = server.nextPendingConnection();
        QByteArray received;
        QTRY_VERIFY_WITH_TIMEOUT((received += peer->readAll()).contains('\n'), 10000);
        QCOMPARE(received, line);
        peer->write("shown\n");
        peer->flush();
        QVERIFY(endedCleanly(*second));
        QVERIFY(!second->painted());
    }

    // The libraries of the back-ends that the first frame does not need load
    // with the platform module at their first use, not before main(); the
    // app module loads qpdf (and its TLS libraries) when it saves a PDF.
    // Asked of every library that the program and the module bring, not only
    // of those they name themselves: where the app is a shared library of its
    // own, the module names that one, and Qt Widgets comes with it.
    void theProgramLinksNoBackEndLibrary()
    {
        const QString data = QFileInfo(QStringLiteral(VELMORA_PROGRAM)).absolutePath() + QStringLiteral("/data/");
        QVERIFY(QFileInfo(data + QStringLiteral("platform.so")).isFile());
        const QStringList loadedFirst{QStringLiteral(VELMORA_PROGRAM), data + QStringLiteral("app.so")};
        for (const QString &file : loadedFirst) {
            QProcess ldd;
            ldd.start(QStringLiteral("ldd"), {file});
            if (!ldd.waitForFinished(30000) || ldd.exitStatus() != QProcess::NormalExit)
                QSKIP("ldd is needed to list the libraries the program loads");
            const QByteArray loaded = ldd.readAllStandardOutput();
            QVERIFY2(ldd.exitCode() == 0 && !loaded.contains("not found"), qPrintable(file + QLatin1Char('\n') + loaded));
            QVERIFY2(loaded.contains("libQt6Widgets"), qPrintable(file + QLatin1Char('\n') + loaded));
            for (const char *library : {"libQt6TextToSpeech", "libqt6keychain", "libQCoro6DBus", "libqpdf"})
                QVERIFY2(!loaded.contains(library), qPrintable(file + QLatin1Char(' ') + QLatin1String(library)));
        }
    }

    void withoutTheAppModuleItEndsWithOneLine()
    {
        // The program alone in a folder without data/.
        const QString lonely = _user->path() + QStringLiteral("/home/Velmora");
        QVERIFY(QFile::copy(QStringLiteral(VELMORA_PROGRAM), lonely));
        std::unique_ptr<Copy> copy = start(lonely);
        QVERIFY(ended(*copy));
        QCOMPARE(copy->process->exitCode(), 1);
        QVERIFY2(copy->errors.contains("Launcher: app not loaded"), copy->errors.constData());
        QVERIFY(!copy->painted());
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"
