// TtsSpeech through its engine seam: the rate mapping, the choice of locale
// and the queue, with a scripted engine, which needs no speech service or
// audio. The rows named real... run against speech-dispatcher itself when
// VELMORA_TEST_REAL_SPEECH=1 (scripts/test sets it): on a service of the
// test's own (its own runtime folder and socket, never the session's), which
// speaks into libao's null device and which the rows stop, end, start and
// fake in every way the app must live through.

#include "linux_test_support.h"
#include "platform/linux/speechd_engine.h"
#include "platform/linux/ssip_connection.h"
#include "platform/linux/tts_speech.h"
#include "threads_left.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QMutex>
#include <QSemaphore>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <thread>

#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace velmora;
using velmora::platform_linux::SpeechdEngine;
using velmora::platform_linux::SpeechEngine;
using velmora::platform_linux::TtsSpeech;
using namespace velmora::test::linux_platform;
using namespace std::chrono_literals;

namespace {

// What the scripted engines do and what they were told. The engines run on
// the facility's thread while the test reads and drives them from its own,
// so everything goes through one lock.
struct EngineData {
    bool usable = true;
    SpeechEngine::State state = SpeechEngine::State::Ready;
    QString error;
    QList<QLocale> locales{QLocale(QStringLiteral("sw_TZ")), QLocale(QStringLiteral("en_US")),
                           QLocale(QStringLiteral("en_GB"))};
    QStringList said;  // handed over to the engine
    QStringList heard; // read out by the service once it answered again
    std::map<int, QStringList> held; // by engine: handed over, not yet read out or cancelled
    QSet<int> cut;                   // engines whose connection was closed
    QSet<int> lost;                  // engines whose service ended: they take no text
    QSet<int> refusing;              // engines whose service refuses the next text (and is lost)
    // Held closed, the engines' voice list does not come (a list of every
    // voice that takes long); the lister hands over this many entries.
    std::shared_ptr<QSemaphore> listGate;
    int listedVoices = 0;
    bool noList = false; // the engine offers no list: its take answers
    std::optional<double> rate, volume;
    std::optional<QLocale> locale;
    bool refuseLocale = false;
    bool errorInsideSay = false;
    bool mayAnswerSoon = false; // with usable false: the service is there but does not answer
    QSet<int> stuckInSay; // engines (1 the first made) whose say() never returns until let go
    QSet<int> slowToMake; // engines whose making (a connect that starts the service) waits until let go
    int made = 0;
    int destroyed = 0;
    int stops = 0;
};

class EngineScript {
public:
    static constexpr int maxEngines = 4;

    EngineData get() const
    {
        QMutexLocker locked(&_lock);
        return _data;
    }
    QStringList said() const { return get().said; }
    template <typename Edit>
    void edit(Edit edit)
    {
        QMutexLocker locked(&_lock);
        edit(_data);
    }

    // Moves the engine to a state and tells the queue, as QTextToSpeech does;
    // Ready after speaking means the text was read to its end.
    void go(SpeechEngine::State next)
    {
        QMutexLocker locked(&_lock);
        if (next == SpeechEngine::State::Ready)
            _data.held.clear();
        _data.state = next;
        if (_listener)
            _listener(next);
    }
    void listen(int engine, std::function<void(SpeechEngine::State)> listener)
    {
        QMutexLocker locked(&_lock);
        if (listener || engine == _listening) {
            _listener = std::move(listener);
            _listening = engine;
        }
    }

    // The service answers again and reads out what it still holds.
    void serviceBack()
    {
        QMutexLocker locked(&_lock);
        for (auto &[engine, texts] : _data.held)
            _data.heard += std::exchange(texts, {});
    }

    // Lets the stuck say() of an engine, or its slow making, return.
    void letGo(int engine) { _gates.at(static_cast<std::size_t>(engine)).release(); }
    void waitAtGate(int engine) { _gates.at(static_cast<std::size_t>(engine)).acquire(); }

private:
    mutable QMutex _lock;
    EngineData _data;
    std::function<void(SpeechEngine::State)> _listener;
    int _listening = 0;
    std::array<QSemaphore, maxEngines + 1> _gates;
};

class ScriptedEngine final : public SpeechEngine {
public:
    explicit ScriptedEngine(EngineScript &script) : _s(script)
    {
        bool slow = false;
        _s.edit([this, &slow](EngineData &d) {
            _number = ++d.made;
            slow = d.slowToMake.contains(_number);
        });
        Q_ASSERT(_number <= EngineScript::maxEngines);
        if (slow)
            _s.waitAtGate(_number);
    }
    ~ScriptedEngine() override
    {
        _s.listen(_number, {});
        _s.edit([](EngineData &d) { ++d.destroyed; });
    }
    bool isUsable() const override { return _s.get().usable; }
    bool lost() const override { return _s.get().lost.contains(_number); }
    bool mayAnswerSoon() const override { return _s.get().mayAnswerSoon; }
    State state() const override { return _s.get().state; }
    QString errorString() const override { return _s.get().error; }
    std::function<QList<QLocale>()> localeLister() const override
    {
        // Runs on a thread of its own, maybe past the case: it keeps copies.
        const EngineData d = _s.get();
        if (d.noList)
            return {};
        return [locales = d.locales, gate = d.listGate] {
            if (!gate)
                return locales;
            gate->acquire();
            gate->release();
            QList<QLocale> voices; // one per voice, as a long list comes
            for (int i = 0; i < 13363; ++i)
                voices.append(locales.at(i % locales.size()));
            return voices;
        };
    }
    bool setLanguage(const QString &language) override
    {
        bool taken = false;
        _s.edit([&](EngineData &d) {
            const std::optional<QLocale> locale = TtsSpeech::pickLocale(d.locales, language, true);
            taken = locale && !d.refuseLocale;
            if (taken)
                d.locale = *locale;
        });
        return taken;
    }
    void cutOff() override
    {
        _s.edit([this](EngineData &d) {
            d.cut.insert(_number);
            d.held.erase(_number);
        });
    }
    void setRate(double rate) override
    {
        _s.edit([rate](EngineData &d) { d.rate = rate; });
    }
    void setVolume(double volume) override
    {
        _s.edit([volume](EngineData &d) { d.volume = volume; });
    }
    void say(const QString &text) override
    {
        bool refuse = false;
        bool stuck = false;
        // The service keeps what it was handed, unless the connection was
        // closed before it took the text.
        const auto keep = [this, &text](EngineData &d) {
            if (!d.cut.contains(_number))
                d.held[_number].append(text);
        };
        _s.edit([&](EngineData &d) {
            d.said.append(text);
            if (d.refusing.contains(_number) || d.lost.contains(_number)) {
                d.lost.insert(_number);
                d.error = QStringLiteral("did not take the text");
                refuse = true;
            } else {
                refuse = d.errorInsideSay;
                if (refuse)
                    d.error = QStringLiteral("refused at once");
                stuck = d.stuckInSay.contains(_number);
            }
            // A hand-over that returns is kept in the same step as it is told:
            // a test that sees the text handed over finds it held.
            if (!stuck)
                keep(d);
        });
        if (stuck) {
            _s.waitAtGate(_number);
            _s.edit(keep);
        }
        if (refuse)
            _s.go(State::Error);
    }
    void setStateListener(std::function<void(State)> onState) override { _s.listen(_number, std::move(onState)); }
    void stop() override
    {
        _s.edit([this](EngineData &d) {
            ++d.stops;
            d.held.erase(_number);
        });
        _s.go(State::Ready);
    }

private:
    EngineScript &_s;
    int _number = 0;
};

// A speech-dispatcher of the test's own, started by the first connection as
// a member's is: its runtime folder (socket, process id), its settings
// (espeak-ng, sound through libao) and a home whose libao plays into its
// null device, so that every text is spoken to its end without a sound card.
// The folder is kept for the rest of the run; the service is ended by
// endAll(), at the latest when the test ends.
class OwnSpeechService {
public:
    bool start()
    {
        static QTemporaryDir home(tempBase() + QStringLiteral("/speech-XXXXXX"));
        if (!home.isValid())
            return false;
        _home = home.path();
        _run = home.filePath(QStringLiteral("run"));
        const QString config = home.filePath(QStringLiteral("config/speech-dispatcher"));
        if (!QDir().mkpath(_run) || !QDir().mkpath(config))
            return false;
        (void)QFile::setPermissions(_run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto write = [](const QString &path, const QByteArray &text) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
        };
        if (!write(home.filePath(QStringLiteral(".libao")), "default_driver=null\n")
            || !write(config + QStringLiteral("/speechd.conf"),
                      "AudioOutputMethod \"libao\"\n"
                      "AddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                      "DefaultModule espeak-ng\n"))
            return false;
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_RUNTIME_DIR", _run.toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toUtf8());
        qunsetenv("SPEECHD_ADDRESS"); // never the session's service
        return true;
    }
    QString home() const { return _home; }
    // Held (locked) by a service, or by a start of it, while that process lives.
    QString pidFile() const { return _run + QStringLiteral("/speech-dispatcher/pid/speech-dispatcher.pid"); }
    bool pidFileHeld() const
    {
        QFile file(pidFile());
        if (!file.open(QIODevice::ReadOnly))
            return false;
        struct flock lock{};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        return ::fcntl(file.handle(), F_GETLK, &lock) == 0 && lock.l_type != F_UNLCK;
    }
    QString socketPath() const { return _run + QStringLiteral("/speech-dispatcher/speechd.sock"); }
    // The process id of the service on this folder's socket; 0 while none
    // runs, or while one is still making itself a daemon (two processes).
    // Found by its command line: the file it writes its id to may name the
    // process that made the daemon, for a while.
    int pid() const
    {
        const QList<int> running = pids();
        return running.size() == 1 ? running.first() : 0;
    }
    QList<int> pids() const
    {
        const QByteArray wanted = QByteArray("--socket-path") + '\0' + QFile::encodeName(socketPath()) + '\0';
        QList<int> found;
        for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            bool number = false;
            const int pid = entry.toInt(&number);
            if (!number)
                continue;
            QFile command(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (command.open(QIODevice::ReadOnly) && command.readAll().contains(wanted) && !ended(pid))
                found.append(pid);
        }
        return found;
    }
    // Ended: gone, or a zombie nobody has reaped yet.
    static bool ended(int pid)
    {
        const QByteArray state = stateOf(pid);
        return state.isEmpty() || state == "Z";
    }
    static bool stopped(int pid) { return stateOf(pid) == "T"; }
    // Ends the running service (a stopped one too) and waits for its end,
    // without turning the event loop.
    bool end(int signal = SIGTERM)
    {
        const QDeadlineTimer deadline(10000);
        for (QList<int> running = pids(); !running.isEmpty(); running = pids()) {
            if (deadline.hasExpired()) {
                for (const int pid : running)
                    ::kill(pid, SIGKILL);
                ::poll(nullptr, 0, 100);
                return pids().isEmpty();
            }
            for (const int pid : running) {
                ::kill(pid, signal);
                ::kill(pid, SIGCONT);
            }
            ::poll(nullptr, 0, 10);
        }
        return true;
    }
    // Whatever service of this folder still runs, and a fake socket, go.
    void endAll()
    {
        end();
        QFile::remove(socketPath());
    }
    // Starts the service as the client does; `wait`: until it answers.
    void launch(bool wait)
    {
        const QStringList arguments{QStringLiteral("--spawn"), QStringLiteral("--communication-method"),
                                    QStringLiteral("unix_socket"), QStringLiteral("--socket-path"), socketPath()};
        QProcess process;
        process.setProgram(QStringLiteral("speech-dispatcher"));
        process.setArguments(arguments);
        process.setStandardOutputFile(QProcess::nullDevice());
        process.setStandardErrorFile(QProcess::nullDevice());
        if (!wait) {
            process.startDetached();
            return;
        }
        process.start();
        process.waitForFinished(10000);
    }

private:
    // The one letter of /proc/PID/stat's state; empty when it is gone.
    static QByteArray stateOf(int pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return QByteArray();
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close < 0 ? QByteArray() : line.mid(close + 2, 1);
    }

    QString _home;
    QString _run;
};

// While it lives, the program the client starts as speech-dispatcher is a
// stand-in that first does `before` (stops itself, or sleeps), then runs the
// service itself with the same process id, arguments and socket.
class SlowStarts {
public:
    SlowStarts(const QString &home, const QByteArray &before) : _path(qgetenv("PATH"))
    {
        const QString real = QStandardPaths::findExecutable(QStringLiteral("speech-dispatcher"));
        const QString folder = home + QStringLiteral("/starts");
        QFile program(folder + QStringLiteral("/speech-dispatcher"));
        _ready = !real.isEmpty() && QDir().mkpath(folder) && program.open(QIODevice::WriteOnly)
                 && program.write("#!/bin/sh\n" + before + "\nexec '" + QFile::encodeName(real) + "' \"$@\"\n") > 0
                 && program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        program.close();
        qputenv("PATH", QFile::encodeName(folder) + ':' + _path);
    }
    ~SlowStarts() { qputenv("PATH", _path); }
    SlowStarts(const SlowStarts &) = delete;
    SlowStarts &operator=(const SlowStarts &) = delete;
    bool ready() const { return _ready; }

private:
    QByteArray _path;
    bool _ready = false;
};

// A socket at the service's place that takes connections and never says a
// word (the kernel takes them; nobody reads).
class MuteSocket {
public:
    explicit MuteSocket(const QString &path) : _path(QFile::encodeName(path))
    {
        QFile::remove(path);
        _socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, _path.constData(), size_t(_path.size()));
        _listening = _socket >= 0 && ::bind(_socket, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0
                     && ::listen(_socket, 16) == 0;
    }
    ~MuteSocket()
    {
        if (_socket >= 0)
            ::close(_socket);
        ::unlink(_path.constData());
    }
    bool listening() const { return _listening; }

private:
    QByteArray _path;
    int _socket = -1;
    bool _listening = false;
};

// The real engine, watched: the test sees when a connect or a hand-over is
// under way, to end the service right then.
struct EngineWatch {
    std::atomic<int> connecting{0};
    std::atomic<int> made{0}; // connects that ended, with or without a connection
    std::atomic<int> saying{0};
};

class WatchedEngine final : public SpeechEngine {
public:
    explicit WatchedEngine(EngineWatch &watch) : _watch(watch), _engine(connect(watch)) { ++_watch.made; }

    bool isUsable() const override { return _engine->isUsable(); }
    bool lost() const override { return _engine->lost(); }
    bool mayAnswerSoon() const override { return _engine->mayAnswerSoon(); }
    State state() const override { return _engine->state(); }
    QString errorString() const override { return _engine->errorString(); }
    std::function<QList<QLocale>()> localeLister() const override { return _engine->localeLister(); }
    bool setLanguage(const QString &language) override { return _engine->setLanguage(language); }
    void setRate(double rate) override { _engine->setRate(rate); }
    void setVolume(double volume) override { _engine->setVolume(volume); }
    void say(const QString &text) override
    {
        ++_watch.saying;
        _engine->say(text);
    }
    void stop() override { _engine->stop(); }
    void setStateListener(std::function<void(State)> onState) override { _engine->setStateListener(std::move(onState)); }
    void cutOff() override { _engine->cutOff(); }

private:
    static std::unique_ptr<SpeechdEngine> connect(EngineWatch &watch)
    {
        ++watch.connecting;
        return std::make_unique<SpeechdEngine>();
    }
    EngineWatch &_watch;
    std::unique_ptr<SpeechdEngine> _engine;
};

// What speech-dispatcher does to the app in a real row.
enum class Service { Stopped, EndedWhileWaiting, EndedDuringConnect, EndingAtConnect, StartedDuringConnect,
                     Restarted, Mute, StoppedAtStart, KilledAtStart, SlowToStart, OthersStartStopped };

TtsSpeech::EngineFactory factoryFor(EngineScript &script)
{
    return [&script] { return std::make_unique<ScriptedEngine>(script); };
}

// Speaks a text to its end, the engine playing along; the settings reach the
// engine with a text.
bool speakThrough(TtsSpeech &speech, EngineScript &script, const QString &text = QStringLiteral("Velmora."))
{
    const qsizetype before = script.said().size();
    Running<platform::Status> spoken(speech.speak(text));
    const QDeadlineTimer deadline(5000);
    while (script.said().size() == before && !spoken.isDone() && !deadline.hasExpired())
        QTest::qWait(5);
    if (spoken.isDone())
        return spoken.value().ok;
    script.go(SpeechEngine::State::Speaking);
    script.go(SpeechEngine::State::Ready);
    return spoken.wait(5000) && spoken.value().ok;
}

} // namespace

// Ticks on the test's thread and keeps the longest time between two ticks:
// a thread that blocks shows as a long gap.
class Heartbeat {
public:
    Heartbeat()
    {
        _timer.setInterval(20);
        QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] {
            _longest = std::max(_longest, _sinceLast.restart());
        });
        _sinceLast.start();
        _timer.start();
    }
    qint64 longestGap() const { return std::max(_longest, _sinceLast.elapsed()); }
    // From now on: what the test itself did on its thread before is not counted.
    void restart()
    {
        _longest = 0;
        _sinceLast.restart();
    }

private:
    QTimer _timer;
    QElapsedTimer _sinceLast;
    qint64 _longest = 0;
};

#define REAL_SPEECH_ONLY()                                                                                   \
    if (qEnvironmentVariable("VELMORA_TEST_REAL_SPEECH") != QLatin1String("1"))                                  \
    QSKIP("Set VELMORA_TEST_REAL_SPEECH=1 to run against a speech-dispatcher of the test's own.")

class TestTtsSpeech : public QObject {
    Q_OBJECT

private slots:
    void rateMapping_data()
    {
        QTest::addColumn<double>("app");
        QTest::addColumn<double>("qt");
        QTest::newRow("slowest") << 0.0 << -1.0;
        QTest::newRow("the app's announcements") << 0.45 << -0.1;
        QTest::newRow("normal") << 0.5 << 0.0;
        QTest::newRow("a bit fast") << 0.75 << 0.5;
        QTest::newRow("fastest") << 1.0 << 1.0;
        QTest::newRow("above the scale") << 1.7 << 1.0;
        QTest::newRow("below the scale") << -0.3 << -1.0;
    }
    void rateMapping()
    {
        QFETCH(double, app);
        QFETCH(double, qt);
        QVERIFY(std::abs(TtsSpeech::qtRate(app) - qt) < 1e-9);

        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        QVERIFY(speech.setRate(app).ok);
        QVERIFY(speakThrough(speech, script));
        const std::optional<double> rate = script.get().rate;
        QVERIFY(rate);
        QVERIFY(std::abs(*rate - qt) < 1e-9);
    }

    void rateAndVolumeRejectNonNumbers()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        QVERIFY(!speech.setRate(std::nan("")).ok);
        QVERIFY(!speech.setVolume(std::nan("")).ok);
        QVERIFY(speakThrough(speech, script));
        QVERIFY(!script.get().rate && !script.get().volume);
    }

    void volume_data()
    {
        QTest::addColumn<double>("given");
        QTest::addColumn<double>("engine");
        QTest::newRow("full") << 1.0 << 1.0;
        QTest::newRow("half") << 0.5 << 0.5;
        QTest::newRow("silent") << 0.0 << 0.0;
        QTest::newRow("too loud") << 1.5 << 1.0;
    }
    void volume()
    {
        QFETCH(double, given);
        QFETCH(double, engine);
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        QVERIFY(speech.setVolume(given).ok);
        QVERIFY(speakThrough(speech, script));
        QCOMPARE(script.get().volume, std::optional<double>(engine));
    }

    void languageAvailable_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("available");
        QTest::newRow("sw-TZ") << "sw-TZ" << true;
        QTest::newRow("Qt's form sw_TZ") << "sw_TZ" << true;
        QTest::newRow("sw-KE is another territory") << "sw-KE" << false;
        QTest::newRow("bare sw matches any Swahili") << "sw" << true;
        QTest::newRow("en-US") << "en-US" << true;
        QTest::newRow("case does not matter") << "EN-gb" << true;
        QTest::newRow("en-AU") << "en-AU" << false;
        QTest::newRow("French") << "fr" << false;
        QTest::newRow("empty") << "" << false;
    }
    void languageAvailable()
    {
        QFETCH(QString, language);
        QFETCH(bool, available);
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        speech.setListLimit(60s); // answered from the list
        QCOMPARE(awaitWithin(speech.isLanguageAvailable(language)), std::optional<std::optional<bool>>(available));
    }

    void questionFailsWithoutEngine()
    {
        EngineScript script;
        script.edit([](EngineData &d) {
            d.usable = false;
            d.error = QStringLiteral("no speech service");
        });
        TtsSpeech speech(factoryFor(script));
        const auto answer = awaitWithin(speech.isLanguageAvailable(QStringLiteral("sw-TZ")));
        QVERIFY(answer);
        QVERIFY(!answer->has_value()); // the question itself failed
        // The settings are kept for an engine that can take them; the text
        // says what is wrong.
        QVERIFY(speech.setLanguage(QStringLiteral("en-US")).ok);
        QVERIFY(speech.setRate(0.45).ok);
        QVERIFY(speech.setVolume(1).ok);
        const auto spoken = awaitWithin(speech.speak(QStringLiteral("Velmora.")));
        QVERIFY(spoken);
        QCOMPARE(spoken->error, QStringLiteral("no speech service"));
        QVERIFY(script.said().isEmpty());
    }

    // An engine without a speech module is not made again for every text:
    // texts and questions fail at once with its reason until the wait has
    // passed; then a fresh engine finds a module installed meanwhile. The
    // wait doubles while no engine can speak.
    void unusableEngineIsMadeAgainAfterAWait()
    {
        using std::chrono::milliseconds;
        const QString noModule = QStringLiteral("Found no modules in speech-dispatcher.");
        EngineScript script;
        script.edit([&noModule](EngineData &d) {
            d.usable = false;
            d.error = noModule;
        });
        TtsSpeech speech(factoryFor(script));
        speech.setRetryWaits(milliseconds(1500), milliseconds(3000));
        QVERIFY(speech.setLanguage(QStringLiteral("sw-TZ")).ok);
        QVERIFY(speech.setRate(0.45).ok);
        QElapsedTimer sinceTry;
        auto spoken = awaitWithin(speech.speak(QStringLiteral("Velmora.")));
        sinceTry.start();
        QVERIFY(spoken);
        QCOMPARE(spoken->error, noModule);
        QCOMPARE(script.get().made, 1);

        // Within the first wait.
        spoken = awaitWithin(speech.speak(QStringLiteral("Tena.")));
        QVERIFY(spoken);
        QCOMPARE(spoken->error, noModule);
        QCOMPARE(awaitWithin(speech.isLanguageAvailable(QStringLiteral("sw-TZ"))),
                 std::optional<std::optional<bool>>(std::optional<bool>()));
        QCOMPARE(script.get().made, 1);

        // After it a fresh engine, which cannot speak either: the wait doubles.
        QTest::qWait(int(1600 - sinceTry.elapsed()));
        spoken = awaitWithin(speech.speak(QStringLiteral("Velmora.")));
        sinceTry.restart();
        QVERIFY(spoken);
        QCOMPARE(spoken->error, noModule);
        QCOMPARE(script.get().made, 2);
        QTest::qWait(1600);
        spoken = awaitWithin(speech.speak(QStringLiteral("Tena.")));
        QVERIFY(spoken);
        QCOMPARE(spoken->error, noModule);
        QCOMPARE(script.get().made, 2);

        // A module installed meanwhile speaks at the first text after the wait.
        script.edit([](EngineData &d) { d.usable = true; });
        QTest::qWait(int(3100 - sinceTry.elapsed()));
        QVERIFY(speakThrough(speech, script));
        const EngineData after = script.get();
        QCOMPARE(after.made, 3);
        QCOMPARE(after.said, QStringList{QStringLiteral("Velmora.")});
        // The fresh engine was given the settings too.
        QCOMPARE(after.locale->name(), QStringLiteral("sw_TZ"));
        QVERIFY(after.rate);
    }

    // A service that is there but does not answer (stopped, hung) fails the
    // text and the question, and the next tries a fresh engine at once, not
    // after the wait of an engine that cannot speak at all: the voice is back
    // with the first text after the service answers again.
    void aServiceNotAnsweringIsTriedAgainAtOnce()
    {
        const QString silent = QStringLiteral("speech-dispatcher does not answer");
        EngineScript script;
        script.edit([&silent](EngineData &d) {
            d.usable = false;
            d.mayAnswerSoon = true;
            d.error = silent;
        });
        TtsSpeech speech(factoryFor(script));
        speech.setRetryWaits(std::chrono::minutes(10), std::chrono::minutes(10));
        const auto spoken = awaitWithin(speech.speak(QStringLiteral("Velmora.")));
        QVERIFY(spoken);
        QCOMPARE(spoken->error, silent);
        QCOMPARE(awaitWithin(speech.isLanguageAvailable(QStringLiteral("sw-TZ"))),
                 std::optional<std::optional<bool>>(std::optional<bool>()));
        QCOMPARE(script.get().made, 2);

        script.edit([](EngineData &d) {
            d.usable = true;
            d.mayAnswerSoon = false;
        });
        QVERIFY(speakThrough(speech, script, QStringLiteral("Tena.")));
        QCOMPARE(script.get().made, 3);
    }

    // A text given up on (it did not start in time) while the engine still
    // held it: what the engine tells of it later settles nothing of the next
    // text, and it is not handed once more to a fresh engine.
    void aTextGivenUpOnSettlesNotTheNext_data()
    {
        QTest::addColumn<bool>("serviceEnded");
        QTest::newRow("the engine failed it") << false;
        QTest::newRow("its service ended meanwhile") << true;
    }
    void aTextGivenUpOnSettlesNotTheNext()
    {
        QFETCH(bool, serviceEnded);
        EngineScript script;
        script.edit([](EngineData &d) {
            d.stuckInSay = {1};
            d.errorInsideSay = true;
        });
        TtsSpeech speech(factoryFor(script));
        speech.setTimeLimits(200ms, 5000ms);
        Running<platform::Status> first(speech.speak(QStringLiteral("one")));
        QVERIFY(first.wait(5000));
        QCOMPARE(first.value().error, QStringLiteral("the speech engine did not start speaking"));
        Running<platform::Status> second(speech.speak(QStringLiteral("two")));
        // Once let go, the engine tells an error of "one" (and is lost when
        // its service ended meanwhile).
        script.edit([serviceEnded](EngineData &d) {
            d.stuckInSay.clear();
            d.errorInsideSay = false;
            if (serviceEnded)
                d.lost.insert(1);
        });
        script.letGo(1);
        QTRY_COMPARE(script.said(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(script.get().made, serviceEnded ? 2 : 1);
        // A question goes through the engine's thread after the error of
        // "one": once it is answered, that error has been told here too.
        QVERIFY(awaitWithin(speech.isLanguageAvailable(QStringLiteral("sw-TZ"))));
        QVERIFY(!second.isDone());
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(second.wait(5000));
        QVERIFY2(second.value().ok, qPrintable(second.value().error));
    }

    void setLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("locale"); // empty: the text fails
        QTest::newRow("sw-TZ") << "sw-TZ" << "sw_TZ";
        QTest::newRow("en-GB") << "en-GB" << "en_GB";
        // No voice of that territory: another English one speaks.
        QTest::newRow("en-AU") << "en-AU" << "en_US";
        QTest::newRow("no French voice") << "fr-FR" << "";
    }
    void setLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, locale);
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        QVERIFY(speech.setLanguage(language).ok);
        if (locale.isEmpty()) {
            const auto spoken = awaitWithin(speech.speak(QStringLiteral("Velmora.")));
            QVERIFY(spoken && !spoken->ok);
            QVERIFY(spoken->error.contains(language));
            QVERIFY(script.said().isEmpty());
            return;
        }
        QVERIFY(speakThrough(speech, script));
        QCOMPARE(script.get().locale->name(), locale);
    }

    void languageRefusedOrMissing()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        QVERIFY(!speech.setLanguage(QString()).ok);
        script.edit([](EngineData &d) { d.refuseLocale = true; });
        QVERIFY(speech.setLanguage(QStringLiteral("sw")).ok);
        const auto spoken = awaitWithin(speech.speak(QStringLiteral("Velmora.")));
        QVERIFY(spoken);
        QCOMPARE(spoken->error, QStringLiteral("no voice for sw"));
        QVERIFY(script.said().isEmpty());
    }

    void engineMadeOnFirstUse()
    {
        EngineScript script;
        {
            TtsSpeech speech(factoryFor(script));
            QVERIFY(speech.setVolume(1).ok);
            QVERIFY(speech.setRate(0.45).ok);
            QCOMPARE(script.get().made, 0);
            QVERIFY(speakThrough(speech, script));
            QVERIFY(speakThrough(speech, script));
            QCOMPARE(script.get().made, 1);
        }
        QCOMPARE(script.get().made, 1);
        QCOMPARE(script.get().destroyed, 1);
    }

    void speaksOneAfterAnother()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        Running<platform::Status> first(speech.speak(QStringLiteral("Velmora. Umepokea shilingi elfu moja.")));
        Running<platform::Status> second(speech.speak(QStringLiteral("Velmora. Payment received: 2000 shillings.")));
        QTRY_COMPARE(script.said(), QStringList{QStringLiteral("Velmora. Umepokea shilingi elfu moja.")});
        QTest::qWait(20);
        // The second waits: say() would cut the first off.
        QCOMPARE(script.said().size(), 1);
        QVERIFY(!first.isDone());

        script.go(SpeechEngine::State::Speaking);
        QTest::qWait(20);
        QVERIFY(!first.isDone());
        script.go(SpeechEngine::State::Ready);
        QVERIFY(first.wait(2000));
        QVERIFY(first.value().ok);
        QVERIFY(!second.isDone());
        QTRY_COMPARE(script.said().size(), 2);
        QCOMPARE(script.said().at(1), QStringLiteral("Velmora. Payment received: 2000 shillings."));

        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(second.wait(2000));
        QVERIFY(second.value().ok);
    }

    // Stopping ends the text being read with a failure, and the next one goes on.
    void stopEndsTheTextInProgress()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        speech.stop(); // nothing spoken yet: nothing to stop
        Running<platform::Status> first(speech.speak(QStringLiteral("Velmora. Umepokea shilingi elfu moja.")));
        Running<platform::Status> second(speech.speak(QStringLiteral("Velmora. Payment received: 2000 shillings.")));
        QTRY_COMPARE(script.said().size(), 1);
        QCOMPARE(script.get().stops, 0);
        script.go(SpeechEngine::State::Speaking);
        speech.stop();
        QVERIFY(first.wait(2000));
        QVERIFY(!first.value().ok);
        QTRY_COMPARE(script.get().stops, 1);
        QTRY_COMPARE(script.said().size(), 2);
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(second.wait(2000));
        QVERIFY(second.value().ok);
    }

    void readyBeforeSpeakingIsNotTheEnd()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        Running<platform::Status> said(speech.speak(QStringLiteral("Velmora.")));
        QTRY_COMPARE(script.said().size(), 1);
        // An engine that reports Ready again before it starts (it cancelled
        // something else) has not spoken this text yet.
        script.go(SpeechEngine::State::Ready);
        QTest::qWait(50);
        QVERIFY(!said.isDone());
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Paused);
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(said.wait(2000));
        QVERIFY(said.value().ok);
    }

    void errorFailsThatTextAndTheQueueGoesOn()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        Running<platform::Status> first(speech.speak(QStringLiteral("one")));
        Running<platform::Status> second(speech.speak(QStringLiteral("two")));
        QTRY_COMPARE(script.said().size(), 1);
        script.go(SpeechEngine::State::Speaking);
        script.edit([](EngineData &d) { d.error = QStringLiteral("Opening sound device failed"); });
        script.go(SpeechEngine::State::Error);
        QVERIFY(first.wait(2000));
        QVERIFY(!first.value().ok);
        QCOMPARE(first.value().error, QStringLiteral("Opening sound device failed"));
        QTRY_COMPARE(script.said(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(second.wait(2000));
        QVERIFY(second.value().ok);
    }

    void errorInsideSay()
    {
        EngineScript script;
        script.edit([](EngineData &d) { d.errorInsideSay = true; });
        TtsSpeech speech(factoryFor(script));
        const auto spoken = awaitWithin(speech.speak(QStringLiteral("one")), 2000);
        QVERIFY(spoken);
        QCOMPARE(spoken->error, QStringLiteral("refused at once"));
    }

    // A service that ended (found out before the next text, or only when it
    // refuses that text) is connected again at once: a fresh engine, given
    // the settings, speaks the text, and the next one stays with it.
    void aLostServiceIsConnectedAgain_data()
    {
        QTest::addColumn<bool>("noticed");
        QTest::newRow("ended between two texts") << true;
        QTest::newRow("refuses the next text") << false;
    }
    void aLostServiceIsConnectedAgain()
    {
        QFETCH(bool, noticed);
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        QVERIFY(speech.setLanguage(QStringLiteral("sw-TZ")).ok);
        QVERIFY(speakThrough(speech, script, QStringLiteral("one")));
        script.edit([noticed](EngineData &d) {
            (noticed ? d.lost : d.refusing).insert(1);
            d.locale.reset();
        });
        Running<platform::Status> second(speech.speak(QStringLiteral("two")));
        const QStringList handed = noticed ? QStringList{"one", "two"} : QStringList{"one", "two", "two"};
        QTRY_COMPARE(script.said(), handed);
        QCOMPARE(script.get().made, 2);
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(second.wait(5000));
        QVERIFY2(second.value().ok, qPrintable(second.value().error));
        QCOMPARE(script.get().locale->name(), QStringLiteral("sw_TZ"));
        QTRY_COMPARE(script.get().destroyed, 1);

        QVERIFY(speakThrough(speech, script, QStringLiteral("three")));
        QCOMPARE(script.get().made, 2);
    }

    void engineThatNeverStartsOrEnds()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        speech.setTimeLimits(100ms, 200ms);
        // Never starts.
        Running<platform::Status> silent(speech.speak(QStringLiteral("one")));
        Running<platform::Status> endless(speech.speak(QStringLiteral("two")));
        QVERIFY(silent.wait(2000));
        QVERIFY(!silent.value().ok);
        // Starts and never ends: what speech-dispatcher does without a sound device.
        QTRY_COMPARE(script.said().size(), 2);
        script.go(SpeechEngine::State::Speaking);
        QVERIFY(endless.wait(2000));
        QVERIFY(!endless.value().ok);
        // A later text is spoken normally, by the same engine: it answered.
        // It has all the time a busy machine needs to start and to end.
        speech.setTimeLimits(30s, 30s);
        script.go(SpeechEngine::State::Ready);
        Running<platform::Status> later(speech.speak(QStringLiteral("three")));
        QTRY_COMPARE(script.said().size(), 3);
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(later.wait(2000));
        QVERIFY(later.value().ok);
        QCOMPARE(script.get().made, 1);
    }

    // An engine whose say() never returns (speech-dispatcher that cannot reach
    // a sound device): the app's thread keeps turning, the text fails within
    // the limit, the next one is spoken by a fresh engine, and destruction
    // does not wait for the stuck one.
    void engineStuckInsideSay()
    {
        EngineScript script;
        script.edit([](EngineData &d) { d.stuckInSay = {1}; });
        auto speech = std::make_unique<TtsSpeech>(factoryFor(script));
        speech->setEngineLimits(300ms, 5000ms);
        const Heartbeat heartbeat;
        QElapsedTimer clock;
        clock.start();
        Running<platform::Status> first(speech->speak(QStringLiteral("one")));
        QVERIFY(first.wait(5000));
        QCOMPARE(first.value().error, QStringLiteral("the speech engine does not answer"));
        QVERIFY2(clock.elapsed() < 2000, qPrintable(QString::number(clock.elapsed())));

        QVERIFY(speakThrough(*speech, script, QStringLiteral("two")));
        QCOMPARE(script.said(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
        QCOMPARE(script.get().made, 2);
        // A thread held by the engine would stop the ticks for good; a loaded
        // machine may delay one now and then, so the bound is loose.
        QVERIFY2(heartbeat.longestGap() < 1500, qPrintable(QString::number(heartbeat.longestGap())));

        // The fresh engine is waited for (it ends at once), the stuck one not at all.
        clock.restart();
        speech.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(script.get().destroyed, 1);

        // Once let go, the stuck engine ends on its own thread.
        script.letGo(1);
        QTRY_COMPARE(script.get().destroyed, 2);
        QTest::qWait(50); // its thread object is deleted from the event loop
    }

    // A speech thread still inside the engine when the speech is destroyed
    // (given up on before, or stuck at the end) is noted on the application,
    // so that the program ends without destroying what that thread still
    // runs; one that ended is not.
    void aThreadLeftRunningIsNoted_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::addColumn<bool>("givenUp");
        QTest::newRow("ended") << false << false;
        QTest::newRow("stuck at the end") << true << false;
        QTest::newRow("given up on before") << true << true;
    }
    void aThreadLeftRunningIsNoted()
    {
        QFETCH(bool, stuck);
        QFETCH(bool, givenUp);
        QCoreApplication::instance()->setProperty(velmora::launcher::kThreadLeftRunning, QVariant());
        EngineScript script;
        if (stuck)
            script.edit([](EngineData &d) { d.stuckInSay = {1}; });
        auto speech = std::make_unique<TtsSpeech>(factoryFor(script));
        speech->setEngineLimits(givenUp ? 300ms : 5000ms, 300ms);
        Running<platform::Status> first(speech->speak(QStringLiteral("one")));
        QTRY_COMPARE(script.said(), QStringList{QStringLiteral("one")});
        if (givenUp) {
            QVERIFY(first.wait(5000));
            QVERIFY(!first.value().ok);
        } else if (!stuck) {
            script.go(SpeechEngine::State::Speaking);
            script.go(SpeechEngine::State::Ready);
            QVERIFY(first.wait(2000));
        }
        speech.reset();
        QCOMPARE(velmora::launcher::threadLeftRunning(), stuck);

        if (stuck) {
            script.letGo(1);
            QTRY_COMPARE(script.get().destroyed, 1);
            QTest::qWait(50); // its thread object is deleted from the event loop
        }
        QCoreApplication::instance()->setProperty(velmora::launcher::kThreadLeftRunning, QVariant());
    }

    // A voice list that takes long (espeak-ng's variants make some 13,000
    // voices) holds neither a question nor a text: while it has not come, a
    // question is answered by the engine's take of the language, and the
    // engine is not given up on; once the list is in, it answers.
    void slowVoiceListHoldsNothing()
    {
        EngineScript script;
        const auto gate = std::make_shared<QSemaphore>();
        script.edit([&gate](EngineData &d) { d.listGate = gate; });
        TtsSpeech speech(factoryFor(script));
        // An engine thread held by the list would be given up on within this.
        speech.setEngineLimits(2000ms, 1000ms);
        const auto unknownYet = std::optional<std::optional<bool>>(true); // the engine takes sw-KE as Swahili
        QCOMPARE(awaitWithin(speech.isLanguageAvailable(QStringLiteral("sw-KE"))), unknownYet);
        QVERIFY(speech.setLanguage(QStringLiteral("sw-TZ")).ok);
        QVERIFY(speakThrough(speech, script, QStringLiteral("Velmora. Umepokea shilingi elfu moja.")));
        QCOMPARE(script.get().locale->name(), QStringLiteral("sw_TZ"));
        QCOMPARE(script.get().made, 1);

        gate->release();
        // The list has no voice of that territory.
        QTRY_COMPARE(awaitWithin(speech.isLanguageAvailable(QStringLiteral("sw-KE"))),
                     std::optional<std::optional<bool>>(false));
        QCOMPARE(awaitWithin(speech.isLanguageAvailable(QStringLiteral("sw-TZ"))),
                 std::optional<std::optional<bool>>(true));
        QCOMPARE(script.get().made, 1);
    }

    // An engine whose voice list would hold its speech service (espeak-ng's
    // 13,000 voices hold speech-dispatcher for a second or more) offers none:
    // a question, even one allowed to wait for the list, is answered at once
    // by the engine's take, and the first text goes with that language.
    void engineWithoutAListAnswersByItsTake()
    {
        EngineScript script;
        script.edit([](EngineData &d) { d.noList = true; });
        TtsSpeech speech(factoryFor(script));
        speech.setListLimit(60s);
        // The take: another territory of a language will do, a language without a voice not.
        QCOMPARE(awaitWithin(speech.isLanguageAvailable(QStringLiteral("sw-KE"))),
                 std::optional<std::optional<bool>>(true));
        QCOMPARE(awaitWithin(speech.isLanguageAvailable(QStringLiteral("fr"))),
                 std::optional<std::optional<bool>>(false));
        QVERIFY(speech.setLanguage(QStringLiteral("sw-TZ")).ok);
        QVERIFY(speakThrough(speech, script, QStringLiteral("Velmora. Umepokea shilingi elfu moja.")));
        QCOMPARE(script.get().locale->name(), QStringLiteral("sw_TZ"));
        QCOMPARE(script.get().made, 1);
    }

    // Once a text is given up on, none of it is read out when the service
    // answers again: the text is cancelled in the engine, the connection of
    // an engine stuck inside a call is closed before a fresh one speaks, and
    // an engine made only after the give-up (its connect waited for the
    // service's start) is not handed the text at all.
    void nothingIsSpokenAfterTheGiveUp_data()
    {
        QTest::addColumn<bool>("handOverStuck"); // the service does not answer the hand-over
        QTest::addColumn<bool>("starts");        // it starts reading and never ends
        QTest::addColumn<bool>("madeSlowly");    // the engine is made after the text was given up on
        QTest::newRow("hand-over not answered") << true << false << false;
        QTest::newRow("never starts") << false << false << false;
        QTest::newRow("never ends") << false << true << false;
        QTest::newRow("engine made after the give-up") << false << false << true;
    }
    void nothingIsSpokenAfterTheGiveUp()
    {
        QFETCH(bool, handOverStuck);
        QFETCH(bool, starts);
        QFETCH(bool, madeSlowly);
        EngineScript script;
        if (handOverStuck)
            script.edit([](EngineData &d) { d.stuckInSay = {1}; });
        if (madeSlowly)
            script.edit([](EngineData &d) { d.slowToMake = {1}; });
        TtsSpeech speech(factoryFor(script));
        // A hand-over counts as stuck before the text counts as not started;
        // an engine being made is slow, not stuck.
        speech.setEngineLimits(madeSlowly ? 10000ms : 300ms, 1000ms);
        speech.setTimeLimits(800ms, 200ms);
        Running<platform::Status> first(speech.speak(QStringLiteral("one")));
        if (starts) {
            QTRY_COMPARE(script.said().size(), 1);
            script.go(SpeechEngine::State::Speaking);
        }
        QVERIFY(first.wait(5000));
        QVERIFY(!first.value().ok);

        Running<platform::Status> second(speech.speak(QStringLiteral("two")));
        if (madeSlowly)
            script.letGo(1);
        const QStringList handedOver = madeSlowly ? QStringList{QStringLiteral("two")}
                                                  : QStringList{QStringLiteral("one"), QStringLiteral("two")};
        QTRY_COMPARE_WITH_TIMEOUT(script.said(), handedOver, 20000);
        if (handOverStuck) {
            script.letGo(1); // the stuck hand-over returns on its own thread, which then ends
            QTRY_COMPARE(script.get().destroyed, 1);
        }
        script.serviceBack();
        QCOMPARE(script.get().heard, QStringList{QStringLiteral("two")});
        script.go(SpeechEngine::State::Speaking);
        script.go(SpeechEngine::State::Ready);
        QVERIFY(second.wait(2000));
        QVERIFY(second.value().ok);
    }

    // At most one stuck engine is kept abandoned: while it has not come back,
    // a second stuck one is not replaced and texts fail at once, without
    // another engine; once the first returns, the second is given up on too.
    void onlyOneAbandonedEngineAtATime()
    {
        EngineScript script;
        script.edit([](EngineData &d) { d.stuckInSay = {1, 2}; });
        TtsSpeech speech(factoryFor(script));
        speech.setEngineLimits(1000ms, 5000ms);
        for (const QString &text : {QStringLiteral("one"), QStringLiteral("two")}) {
            const auto spoken = awaitWithin(speech.speak(text), 5000);
            QVERIFY(spoken);
            QCOMPARE(spoken->error, QStringLiteral("the speech engine does not answer"));
        }
        QElapsedTimer clock;
        clock.start();
        const auto third = awaitWithin(speech.speak(QStringLiteral("three")), 5000);
        QVERIFY(third && !third->ok);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed()))); // well before the limit
        const auto question = awaitWithin(speech.isLanguageAvailable(QStringLiteral("sw")), 5000);
        QVERIFY(question && !question->has_value());
        QCOMPARE(script.get().made, 2);
        QCOMPARE(script.said(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));

        script.letGo(1);
        QTRY_COMPARE(script.get().destroyed, 1);
        // The facility hears of that end from its thread a moment later;
        // until then a text still fails at once, without an engine.
        QTRY_VERIFY(speakThrough(speech, script, QStringLiteral("four")));
        QCOMPARE(script.get().made, 3);
        script.letGo(2);
        QTRY_COMPARE(script.get().destroyed, 2);
        QTest::qWait(50);
    }

    // Destroyed while its engine is inside say(): destruction waits no longer
    // than the quit limit, and the thread ends when the call returns.
    void destructionWaitsBrieflyForAStuckEngine()
    {
        EngineScript script;
        script.edit([](EngineData &d) { d.stuckInSay = {1}; });
        auto speech = std::make_unique<TtsSpeech>(factoryFor(script));
        speech->setEngineLimits(10s, 200ms);
        Running<platform::Status> spoken(speech->speak(QStringLiteral("one")));
        QTRY_COMPARE(script.said().size(), 1);
        QElapsedTimer clock;
        clock.start();
        speech.reset();
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(spoken.wait(2000));
        QVERIFY(!spoken.value().ok);
        script.letGo(1);
        QTRY_COMPARE(script.get().destroyed, 1);
        QTest::qWait(50);
    }

    void emptyTextIsSpokenAtOnce()
    {
        EngineScript script;
        TtsSpeech speech(factoryFor(script));
        const auto spoken = awaitWithin(speech.speak(QStringLiteral("   ")), 2000);
        QVERIFY(spoken && spoken->ok);
        QVERIFY(script.said().isEmpty());
        QCOMPARE(script.get().made, 0);
    }

    void destructionCompletesPendingTasks()
    {
        EngineScript script;
        auto speech = std::make_unique<TtsSpeech>(factoryFor(script));
        Running<platform::Status> current(speech->speak(QStringLiteral("one")));
        Running<platform::Status> queued(speech->speak(QStringLiteral("two")));
        QTRY_COMPARE(script.said().size(), 1);
        script.go(SpeechEngine::State::Speaking);
        speech.reset();
        QVERIFY(current.wait(2000));
        QVERIFY(queued.wait(2000));
        QVERIFY(!current.value().ok);
        QVERIFY(!queued.value().ok);
        QCOMPARE(script.said(), QStringList{QStringLiteral("one")});
        QCOMPARE(script.get().destroyed, 1);
        script.go(SpeechEngine::State::Ready); // nobody listens any more
    }

    void voiceListLanguages_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QStringList>("languages");
        QTest::newRow("variants, once each") << QByteArray("249-Swahili\tsw\tnone\r\n249-Swahili+Adam\tsw\tAdam\r\n"
                                                           "249-English (America)\ten-us\tnone\r\n249 OK VOICE LIST SENT\r\n")
                                             << QStringList{QStringLiteral("sw_TZ"), QStringLiteral("en_US")};
        QTest::newRow("no language, or none Qt knows")
            << QByteArray("249-Odd\t\tnone\r\n249-Klingon\tzz-qq\tnone\r\n249 OK VOICE LIST SENT\r\n") << QStringList{};
        QTest::newRow("an error") << QByteArray("300 ERR NO MODULE\r\n") << QStringList{};
    }
    void voiceListLanguages()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QStringList, languages);
        QStringList names;
        for (const QLocale &locale : SpeechdEngine::languagesOf(reply))
            names.append(locale.name());
        QCOMPARE(names, languages);
    }

    // News that comes in one piece with a reply (a text's start with the
    // answer to the text) is told with that reply: the socket is empty by
    // then, and nothing reads it again until the service says more.
    void newsThatComesWithAReplyIsToldAtOnce()
    {
        using velmora::platform_linux::SsipConnection;
        QTemporaryDir dir(tempBase() + QStringLiteral("/ssip-XXXXXX"));
        QVERIFY(dir.isValid());
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("speechd.sock")));
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + path);
        const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        QVERIFY(::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0);
        QVERIFY(::listen(listener, 4) == 0);
        // The service: answers the client's name, then a command with its
        // reply and a text's start in one write, then waits for the end.
        std::thread service([listener] {
            const int client = ::accept(listener, nullptr, nullptr);
            if (client < 0)
                return;
            const auto answer = [client](const char *reply) {
                char c = 0;
                while (::recv(client, &c, 1, 0) == 1 && c != '\n') {
                }
                (void)::send(client, reply, std::strlen(reply), MSG_NOSIGNAL);
            };
            answer("208 OK CLIENT NAME SET\r\n");
            answer("201 OK LANGUAGE SET\r\n701-5\r\n701-1\r\n701 BEGIN\r\n");
            char rest[64];
            while (::recv(client, rest, sizeof(rest), 0) > 0) {
            }
            ::close(client);
        });
        std::unique_ptr<SsipConnection> connection;
        const auto ends = qScopeGuard([&] {
            connection.reset();
            ::shutdown(listener, SHUT_RDWR); // an accept still waiting returns
            service.join();
            ::close(listener);
            qunsetenv("SPEECHD_ADDRESS");
        });
        SsipConnection::Failure why = SsipConnection::Failure::None;
        QString error;
        connection = SsipConnection::open("test", false, 3000ms, &why, &error);
        QVERIFY2(connection, qPrintable(error));
        QList<SsipConnection::News> told;
        connection->setNewsListener([&told](const SsipConnection::News &news) { told.append(news); });
        QVERIFY(connection->command("SET SELF LANGUAGE sw-tz", 3000ms).ok());
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().code, 701);
        QCOMPARE(told.first().message, 5);
    }

    // speech-dispatcher ended by its process id between two payments: the
    // second text starts it again, as the first did, and is spoken.
    void realServiceEndedBetweenTwoTexts()
    {
        REAL_SPEECH_ONLY();
        OwnSpeechService service;
        QVERIFY(service.start());
        const auto ends = qScopeGuard([&service] { service.endAll(); });
        int before = 0;
        int after = 0;
        {
            TtsSpeech speech;
            QVERIFY(speech.setLanguage(QStringLiteral("sw-TZ")).ok);
            const auto first = awaitWithin(speech.speak(QStringLiteral("Velmora. Umepokea shilingi elfu moja.")), 30000);
            QVERIFY(first);
            QVERIFY2(first->ok, qPrintable(first->error));
            QTRY_VERIFY_WITH_TIMEOUT((before = service.pid()) > 0, 10000);
            QCOMPARE(::kill(before, SIGTERM), 0);
            QTRY_VERIFY_WITH_TIMEOUT(OwnSpeechService::ended(before), 10000);

            const auto second = awaitWithin(speech.speak(QStringLiteral("Velmora. Umepokea shilingi elfu mbili.")), 30000);
            QVERIFY(second);
            QVERIFY2(second->ok, qPrintable(second->error));
            QTRY_VERIFY_WITH_TIMEOUT((after = service.pid()) > 0, 10000);
        }
        QVERIFY(after > 0 && after != before);
    }

    void realServiceMisbehaves_data()
    {
        QTest::addColumn<int>("service");
        QTest::newRow("stopped while a text waits") << int(Service::Stopped);
        QTest::newRow("ended while a text waits") << int(Service::EndedWhileWaiting);
        QTest::newRow("ended during a connect") << int(Service::EndedDuringConnect);
        QTest::newRow("still ending at a connect") << int(Service::EndingAtConnect);
        QTest::newRow("started during a connect") << int(Service::StartedDuringConnect);
        QTest::newRow("restarted by someone else") << int(Service::Restarted);
        QTest::newRow("a socket that takes the connection and says nothing") << int(Service::Mute);
        QTest::newRow("stopped at its start, continued once the connect gave up") << int(Service::StoppedAtStart);
        QTest::newRow("killed during its start") << int(Service::KilledAtStart);
        QTest::newRow("slower to start than a connect may take") << int(Service::SlowToStart);
        QTest::newRow("another program's start stopped for a while") << int(Service::OthersStartStopped);
    }
    // Whatever speech-dispatcher does, the app goes on: the text that meets
    // it is spoken or fails in time, the test's thread (the app's UI) never
    // waits for it, and the next text is spoken once the service is back.
    void realServiceMisbehaves()
    {
        REAL_SPEECH_ONLY();
        QFETCH(int, service);
        OwnSpeechService own;
        QVERIFY(own.start());
        const auto ends = qScopeGuard([&own] { own.endAll(); });
        EngineWatch watch;
        std::unique_ptr<TtsSpeech> speech;
        const auto fresh = [&speech, &watch] {
            speech = std::make_unique<TtsSpeech>([&watch] { return std::make_unique<WatchedEngine>(watch); });
            speech->setTimeLimits(5000ms, 30000ms);
            (void)speech->setLanguage(QStringLiteral("sw-TZ"));
        };
        const auto say = [&speech](const char *amount) {
            return speech->speak(QStringLiteral("Velmora. Umepokea shilingi elfu %1.").arg(QLatin1String(amount)));
        };
        fresh();
        int before = 0;
        if (Service(service) != Service::StartedDuringConnect) {
            const auto first = awaitWithin(say("moja"), 30000);
            QVERIFY(first);
            QVERIFY2(first->ok, qPrintable(first->error));
            QTRY_VERIFY_WITH_TIMEOUT((before = own.pid()) > 0, 10000);
        }
        // Restarted once the test's own waits on its thread (for a service
        // to end, or to be started by someone else) are over.
        Heartbeat heartbeat;
        std::optional<platform::Status> met; // of the text that met the service's misdeed
        std::optional<SlowStarts> slowStarts;
        switch (Service(service)) {
        case Service::Stopped: {
            QCOMPARE(::kill(before, SIGSTOP), 0);
            met = awaitWithin(say("mbili"), 30000);
            QVERIFY(met);
            QVERIFY(!met->ok);
            QCOMPARE(::kill(before, SIGCONT), 0);
            break;
        }
        case Service::EndedWhileWaiting: {
            QCOMPARE(::kill(before, SIGSTOP), 0);
            Running<platform::Status> waiting(say("mbili"));
            QTRY_VERIFY_WITH_TIMEOUT(watch.saying.load() >= 2, 10000);
            QCOMPARE(::kill(before, SIGKILL), 0);
            QVERIFY(waiting.wait(30000));
            met = waiting.value();
            break;
        }
        case Service::EndedDuringConnect: {
            QCOMPARE(::kill(before, SIGSTOP), 0);
            fresh();
            Running<platform::Status> waiting(say("mbili"));
            QTRY_VERIFY_WITH_TIMEOUT(watch.connecting.load() >= 2, 10000);
            QCOMPARE(::kill(before, SIGKILL), 0);
            QVERIFY(waiting.wait(30000));
            met = waiting.value();
            break;
        }
        case Service::EndingAtConnect: {
            fresh();
            QCOMPARE(::kill(before, SIGTERM), 0);
            met = awaitWithin(say("mbili"), 30000);
            QVERIFY(met);
            // A service still ending can take the next connection and close
            // it too (for seconds on a busy machine): the voice comes back
            // once it has gone.
            QTRY_VERIFY_WITH_TIMEOUT(!own.pids().contains(before), 20000);
            break;
        }
        case Service::StartedDuringConnect: {
            own.launch(false);
            met = awaitWithin(say("mbili"), 30000);
            QVERIFY(met);
            // Whichever start won, the service came up and took the text.
            QVERIFY2(met->ok, qPrintable(met->error));
            break;
        }
        case Service::Restarted: {
            QVERIFY(own.end());
            own.launch(true);
            heartbeat.restart();
            int again = 0;
            QTRY_VERIFY_WITH_TIMEOUT((again = own.pid()) > 0 && again != before, 10000);
            met = awaitWithin(say("mbili"), 30000);
            QVERIFY(met);
            QVERIFY2(met->ok, qPrintable(met->error));
            QCOMPARE(own.pid(), again); // spoken by the service someone else started
            break;
        }
        case Service::Mute: {
            QVERIFY(own.end());
            heartbeat.restart();
            const MuteSocket mute(own.socketPath());
            QVERIFY(mute.listening());
            met = awaitWithin(say("mbili"), 30000);
            QVERIFY(met);
            QVERIFY(!met->ok);
            break;
        }
        case Service::StoppedAtStart:
        case Service::KilledAtStart: {
            // Ended while idle; the start made for the next text stops at once.
            QVERIFY(own.end());
            heartbeat.restart();
            slowStarts.emplace(own.home(), "kill -STOP $$");
            QVERIFY(slowStarts->ready());
            Running<platform::Status> waiting(say("mbili"));
            int starting = 0;
            QTRY_VERIFY_WITH_TIMEOUT((starting = own.pid()) > 0 && OwnSpeechService::stopped(starting), 10000);
            if (Service(service) == Service::KilledAtStart)
                QCOMPARE(::kill(starting, SIGKILL), 0);
            QVERIFY(waiting.wait(30000));
            met = waiting.value();
            QVERIFY(!met->ok);
            // The connect is over (the text may have been given up on before).
            QTRY_VERIFY_WITH_TIMEOUT(watch.made.load() >= 2, 30000);
            (void)::kill(starting, SIGCONT);
            slowStarts.reset(); // the next start is the service's own
            break;
        }
        case Service::SlowToStart: {
            // Every start takes longer than a connect may wait (the next text
            // too): the one that outlived the first connect comes up for the
            // next. The app's own start limit, past the connect's.
            QVERIFY(own.end());
            heartbeat.restart();
            speech->setTimeLimits(15000ms, 30000ms);
            slowStarts.emplace(own.home(), "sleep " + QByteArray::number(SpeechdEngine::kConnectLimit.count() / 1000 + 1));
            QVERIFY(slowStarts->ready());
            met = awaitWithin(say("mbili"), 30000);
            QVERIFY(met);
            QCOMPARE(met->error, QStringLiteral("speech-dispatcher did not start in time"));
            break;
        }
        case Service::OthersStartStopped: {
            // Another program's start holds the pid file, so ours leaves at
            // once, and it stands stopped until after the connect gave up.
            QVERIFY(own.end());
            QFile::remove(own.pidFile());
            own.launch(false);
            int other = 0;
            const QDeadlineTimer held(10000);
            while (!((other = own.pid()) > 0 && own.pidFileHeld()) && !held.hasExpired())
                ::poll(nullptr, 0, 2);
            QVERIFY(other > 0);
            QCOMPARE(::kill(other, SIGSTOP), 0);
            heartbeat.restart();
            met = awaitWithin(say("mbili"), 30000);
            QVERIFY(met);
            QVERIFY(!met->ok);
            QTRY_VERIFY_WITH_TIMEOUT(watch.made.load() >= 2, 30000);
            QCOMPARE(::kill(other, SIGCONT), 0);
            break;
        }
        }
        // A thread held by the service would stop the ticks for seconds (the
        // engine waits up to 3 s for a reply); a loaded machine may delay one
        // now and then, so the bound is loose.
        QVERIFY2(heartbeat.longestGap() < 2500, qPrintable(QString::number(heartbeat.longestGap())));
        const auto next = awaitWithin(say("tatu"), 30000);
        QVERIFY(next);
        QVERIFY2(next->ok, qPrintable(QStringLiteral("%1 (the text before: %2)")
                                          .arg(next->error, met && met->ok ? QStringLiteral("spoken") : met ? met->error : QString())));
        speech.reset();
    }

    // A write to a service that has ended fails quietly, also on a thread
    // that does not hold SIGPIPE back (this one).
    void realWriteToAnEndedService()
    {
        REAL_SPEECH_ONLY();
        OwnSpeechService own;
        QVERIFY(own.start());
        const auto ends = qScopeGuard([&own] { own.endAll(); });
        sigset_t held;
        QCOMPARE(pthread_sigmask(SIG_SETMASK, nullptr, &held), 0);
        QVERIFY(!sigismember(&held, SIGPIPE));
        SpeechdEngine engine; // its news is read from the event loop, which does not turn until the end
        QVERIFY2(engine.isUsable(), qPrintable(engine.errorString()));
        QVERIFY(own.end(SIGKILL));
        engine.say(QStringLiteral("Velmora."));
        QVERIFY(engine.lost());
        QCOMPARE(engine.state(), SpeechEngine::State::Error);
    }

    void realEngineLocales()
    {
        REAL_SPEECH_ONLY();
        OwnSpeechService service;
        QVERIFY(service.start());
        const auto ends = qScopeGuard([&service] { service.endAll(); });
        QList<QLocale> locales;
        {
            SpeechdEngine engine;
            QVERIFY2(engine.isUsable(), qPrintable(engine.errorString()));
            // espeak-ng is the module here: its list, which would hold the
            // service, is never read for a question.
            QVERIFY(!engine.localeLister());
            QVERIFY(engine.setLanguage(QStringLiteral("sw-TZ")));
            locales = SpeechdEngine::voiceLanguages();
        }
        QVERIFY(!locales.isEmpty());
        // espeak-ng has a Swahili voice; the app asks for sw-TZ first.
        QVERIFY(TtsSpeech::pickLocale(locales, QStringLiteral("sw-TZ"), false));
        QVERIFY(TtsSpeech::pickLocale(locales, QStringLiteral("en-US"), true));

        // The same engine, made and asked on the facility's own thread.
        TtsSpeech speech;
        QCOMPARE(awaitWithin(speech.isLanguageAvailable(QStringLiteral("sw"))),
                 std::optional<std::optional<bool>>(true));
    }
};

QTEST_GUILESS_MAIN(TestTtsSpeech)
#include "tst_tts_speech.moc"
