#pragma once

#include "platform/linux/completion.h"
#include "platform/linux/speech_engine.h"
#include "platform/platform.h"

#include <QLocale>

#include <chrono>
#include <deque>
#include <memory>

class QObject;
class QTimer;

namespace velmora::platform_linux {

// Speech on a SpeechEngine (QTextToSpeech by default, made on first use).
// - Qt's say() cuts off an utterance in progress, so speak() queues: the
//   texts are spoken one after another, and each task completes when its
//   text has been spoken (the engine went Speaking and back to Ready) or with
//   the engine's error. An engine that does not start speaking in time, or
//   does not finish, fails that text and the queue moves on, so that one lost
//   event cannot silence every later announcement.
// - Destroying the object completes every pending task with a failure (from
//   the event loop).
// - Rate: the app's 0..1 (0.5 normal) becomes Qt's -1..1 (0 normal).
// - Languages are BCP 47 or Qt names ("sw-TZ", "sw_TZ", "sw"); a name with a
//   territory asks for that territory, a bare language for any territory.
class TtsSpeech final : public platform::Speech {
public:
    using EngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;

    explicit TtsSpeech(EngineFactory factory = {});
    ~TtsSpeech() override;

    QCoro::Task<std::optional<bool>> isLanguageAvailable(QString language) override;
    platform::Status setLanguage(const QString &language) override;
    platform::Status setRate(double rate) override;
    platform::Status setVolume(double volume) override;
    QCoro::Task<platform::Status> speak(QString text) override;
    void stop() override;

    // How long a text may take to start, and to be spoken once started (plus
    // 150 ms a letter); tests shorten them.
    void setTimeLimits(std::chrono::milliseconds toStart, std::chrono::milliseconds toFinish);

    // The app's rate (0.5 normal, 0 slowest, 1 fastest) on Qt's scale.
    static double qtRate(double appRate);
    // The available locale for a language: with `sameLanguageWillDo`, one of
    // the same language when none has the asked territory.
    static std::optional<QLocale> pickLocale(const QList<QLocale> &available, const QString &language,
                                             bool sameLanguageWillDo);

private:
    struct Utterance {
        QString text;
        Completion<platform::Status> done;
    };

    SpeechEngine *engine();
    void startNext();
    void engineState(SpeechEngine::State state);
    void finish(platform::Status status);

    EngineFactory _factory;
    std::unique_ptr<QObject> _context; // queued calls and the watchdog
    QTimer *_watchdog = nullptr;       // child of _context
    std::unique_ptr<SpeechEngine> _engine;
    std::deque<Utterance> _queue;
    std::optional<Utterance> _current;
    bool _currentStarted = false;
    std::chrono::milliseconds _toStart{15000};
    std::chrono::milliseconds _toFinish{10000};
};

} // namespace velmora::platform_linux
