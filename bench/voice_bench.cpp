// The voice benchmark: the time from the first announcement's "speak" (its
// language question, the language and the text) to the engine's start, with
// the installed speech-dispatcher and its voices, through the app's speech
// facility (TtsSpeech), against QTextToSpeech's own speech-dispatcher engine
// made and told the same (README.md here). Runs are interleaved; the facility
// is made fresh for each run, as at the app's start. Then the same from a
// cold start: speech-dispatcher is ended before each run, and the facility is
// made ready as the app does at its start (or not, as before), the paid
// answer coming right away or a few seconds later. The benchmark runs its
// own speech-dispatcher, in a runtime folder of its own.

#include "platform/linux/speechd_engine.h"
#include "platform/linux/tts_speech.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextToSpeech>
#include <qcoro/qcorotask.h>

#include <csignal>
#include <sys/types.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace velmora::platform_linux;

namespace {

const QString sentence = QStringLiteral("Velmora. Umepokea shilingi elfu ishirini na tano kutoka kwa Asha Juma.");

using Clock = std::chrono::steady_clock;

// The speech-dispatcher engine, noting when it first reports speaking.
class TimedEngine final : public SpeechEngine {
public:
    explicit TimedEngine(std::shared_ptr<std::atomic<Clock::rep>> started) : _started(std::move(started)) {}
    bool isUsable() const override { return _engine.isUsable(); }
    State state() const override { return _engine.state(); }
    QString errorString() const override { return _engine.errorString(); }
    std::function<QList<QLocale>()> localeLister() const override { return _engine.localeLister(); }
    bool setLanguage(const QString &language) override { return _engine.setLanguage(language); }
    void setRate(double rate) override { _engine.setRate(rate); }
    void setVolume(double volume) override { _engine.setVolume(volume); }
    void say(const QString &text) override { _engine.say(text); }
    void stop() override { _engine.stop(); }
    void cutOff() override { _engine.cutOff(); }
    void setStateListener(std::function<void(State)> onState) override
    {
        if (!onState) {
            _engine.setStateListener({});
            return;
        }
        _engine.setStateListener([started = _started, onState](State state) {
            if (state == State::Speaking) {
                Clock::rep none = 0;
                started->compare_exchange_strong(none, Clock::now().time_since_epoch().count());
            }
            onState(state);
        });
    }

private:
    SpeechdEngine _engine;
    std::shared_ptr<std::atomic<Clock::rep>> _started;
};

// Turns the event loop until `done` or the time is up.
template <typename Done>
bool spin(Done done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    return done();
}

QCoro::Task<> announce(TtsSpeech *speech, std::shared_ptr<bool> asked)
{
    // As the voice's first Swahili announcement: the language, then the text.
    const std::optional<bool> swahili = co_await speech->isLanguageAvailable(QStringLiteral("sw-TZ"));
    speech->setVolume(1.0);
    speech->setRate(0.45);
    speech->setLanguage(swahili.value_or(false) ? QStringLiteral("sw-TZ") : QStringLiteral("en-US"));
    *asked = true;
    co_await speech->speak(sentence);
}

// Milliseconds from the question to the engine's start; absent when it never
// started. With `prepared`, the facility is made ready first, as at the app's
// start, and the question comes `lead` later.
std::optional<double> facilityRun(bool prepared = false, int lead = 0)
{
    auto started = std::make_shared<std::atomic<Clock::rep>>(0);
    auto asked = std::make_shared<bool>(false);
    Clock::time_point begin = Clock::now();
    {
        TtsSpeech speech([started] { return std::make_unique<TimedEngine>(started); });
        if (prepared) {
            // As the voice at the app's start: the first question, its answer dropped.
            QCoro::connect(speech.isLanguageAvailable(QStringLiteral("sw-TZ")), QCoreApplication::instance(),
                           [](std::optional<bool>) {});
            spin([] { return false; }, lead);
        }
        begin = Clock::now();
        announce(&speech, asked);
        spin([&] { return started->load() != 0; }, 20000);
        speech.stop();
    }
    if (started->load() == 0)
        return std::nullopt;
    const Clock::time_point at{Clock::duration(started->load())};
    return std::chrono::duration<double, std::milli>(at - begin).count();
}

std::optional<double> qtRun()
{
    const Clock::time_point begin = Clock::now();
    QTextToSpeech tts(QStringLiteral("speechd"));
    std::optional<Clock::time_point> started;
    QObject::connect(&tts, &QTextToSpeech::stateChanged, &tts, [&started](QTextToSpeech::State state) {
        if (state == QTextToSpeech::Speaking && !started)
            started = Clock::now();
    });
    const QList<QLocale> locales = tts.availableLocales();
    if (const std::optional<QLocale> swahili = TtsSpeech::pickLocale(locales, QStringLiteral("sw-TZ"), false))
        tts.setLocale(*swahili);
    tts.say(sentence);
    spin([&] { return started.has_value(); }, 20000);
    tts.stop();
    if (!started)
        return std::nullopt;
    return std::chrono::duration<double, std::milli>(*started - begin).count();
}

// Ends the speech-dispatcher that this benchmark's runtime folder holds, and
// waits until it is gone, so that the next run starts it afresh.
bool endOwnSpeechd()
{
    const QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/speech-dispatcher");
    const QString pidFile = folder + QStringLiteral("/pid/speech-dispatcher.pid");
    QFile file(pidFile);
    if (!file.open(QIODevice::ReadOnly))
        return true; // not running
    const pid_t pid = pid_t(file.readAll().trimmed().toLongLong());
    if (pid <= 0)
        return true;
    ::kill(pid, SIGTERM);
    const QDeadlineTimer deadline(10000);
    while (::kill(pid, 0) == 0 && !deadline.hasExpired())
        spin([] { return false; }, 20);
    QFile::remove(pidFile);
    QFile::remove(folder + QStringLiteral("/speechd.sock"));
    return ::kill(pid, 0) != 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "1234.5 ms (1100.2 to 1500.9)": the median and the spread of the runs.
QByteArray figure(const std::vector<double> &values)
{
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    return QByteArray::number(median(values), 'f', 1) + " ms (" + QByteArray::number(*least, 'f', 1) + " to "
        + QByteArray::number(*most, 'f', 1) + ")";
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // each figure as it comes, also into a file
    // The speech-dispatcher of this run lives in a runtime folder of its own:
    // the one the cold runs end is the one this benchmark started.
    QTemporaryDir runtime(QDir::tempPath() + QStringLiteral("/velmora-voice-bench-XXXXXX"));
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    if (!runtime.isValid() || !QFile::setPermissions(runtime.path(), owner)) {
        std::fprintf(stderr, "no runtime folder\n");
        return 1;
    }
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    QCoreApplication app(argc, argv);
    int runs = 10;
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size())
        runs = std::max(1, args.at(at + 1).toInt());

    {
        SpeechdEngine probe;
        if (!probe.isUsable()) {
            std::fprintf(stderr, "speech-dispatcher cannot speak here: %s\n", qPrintable(probe.errorString()));
            return 1;
        }
        QElapsedTimer listed;
        listed.start();
        const QList<QLocale> languages = SpeechdEngine::voiceLanguages();
        std::printf("voices' languages: %lld, read in %lld ms (%s)\n", static_cast<long long>(languages.size()),
                    static_cast<long long>(listed.elapsed()),
                    probe.localeLister() ? "the facility reads them" : "the facility never reads them");
    }

    std::vector<double> facility, qt;
    int silent = 0;
    for (int run = 0; run < runs; ++run) {
        if (const std::optional<double> ms = facilityRun())
            facility.push_back(*ms);
        else
            ++silent;
        if (const std::optional<double> ms = qtRun())
            qt.push_back(*ms);
        else
            ++silent;
    }
    if (facility.empty() || qt.empty()) {
        std::fprintf(stderr, "the engine never started speaking (%d runs silent)\n", silent);
        return 1;
    }
    const double ours = median(facility);
    const double theirs = median(qt);
    std::printf("speak to the engine's start, medians of %d runs (least to most):\n", runs);
    std::printf("  speech facility:                %s\n", figure(facility).constData());
    std::printf("  QTextToSpeech's speechd engine: %s\n", figure(qt).constData());
    std::printf("  ratio: %.3f\n", ours / theirs);
    if (silent > 0)
        std::printf("  runs without a start: %d\n", silent);

    // Cold: speech-dispatcher ended before each run.
    struct Cold {
        const char *what;
        bool prepared;
        int lead;
        std::vector<double> ms;
    } cold[] = {
        {"not made ready, paid at once", false, 0, {}},
        {"made ready at start, paid at once", true, 0, {}},
        {"made ready at start, paid 3 s later", true, 3000, {}},
    };
    int coldSilent = 0;
    for (int run = 0; run < runs; ++run) {
        for (Cold &c : cold) {
            if (!endOwnSpeechd()) {
                std::fprintf(stderr, "speech-dispatcher did not end\n");
                return 1;
            }
            if (const std::optional<double> ms = facilityRun(c.prepared, c.lead))
                c.ms.push_back(*ms);
            else
                ++coldSilent;
        }
    }
    endOwnSpeechd();
    std::printf("cold start of speech-dispatcher, paid answer to the engine's start, medians of %d runs"
                " (least to most):\n",
                runs);
    for (const Cold &c : cold) {
        if (c.ms.empty()) {
            std::printf("  %-38s never started\n", c.what);
            continue;
        }
        std::printf("  %-38s %s\n", c.what, figure(c.ms).constData());
    }
    if (coldSilent > 0)
        std::printf("  runs without a start: %d\n", coldSilent);
    return 0;
}
