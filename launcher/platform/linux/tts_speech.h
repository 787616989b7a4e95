#pragma once

#include "platform/linux/completion.h"
#include "platform/linux/speech_engine.h"
#include "platform/linux/speech_worker.h"
#include "platform/platform.h"

#include <QDeadlineTimer>
#include <QLocale>
#include <QPointer>

#include <chrono>
#include <deque>
#include <memory>

class QObject;
class QTimer;

namespace velmora::platform_linux {

// Speech on a SpeechEngine (speech-dispatcher's by default, else another of
// QTextToSpeech's) that runs on a worker thread of its own, so that no call
// here ever waits for the engine.
// - Qt's say() cuts off an utterance in progress, so speak() queues: the
//   texts are spoken one after another, and each task completes when its
//   text has been spoken (the engine went Speaking and back to Ready) or with
//   the engine's error. An engine that does not start speaking in time, or
//   does not finish, fails that text and the queue moves on, so that one lost
//   event cannot silence every later announcement; the text is cancelled in
//   the engine first, so that it is not read out when the engine recovers.
// - The engine and its thread are made at the first question or text. An
//   engine that stays inside a call longer than the answer limit is stuck:
//   the text and questions waiting on it fail, its connection to the speech
//   service is closed (so that nothing handed over is spoken later), it is
//   abandoned (its thread ends by itself if the call ever returns) and the
//   next call makes a fresh
//   one. At most one abandoned engine is kept: while it has not come back, a
//   second stuck engine is not replaced and everything fails at once.
// - An engine that cannot speak at all (no speech service or module) fails
//   the text, and texts and questions fail at once with its reason for a
//   while: a fresh engine, which finds a module installed meanwhile, is made
//   at the first call after 1 minute, then after 2, 4 and 8, and then every
//   10 minutes while none can speak. Each engine made costs time (it may
//   try to start the service), so one per text would be wasteful. A service
//   that is there but did not answer in time (stopped, or hung) is not such
//   a case, nor is a start of the service that did not finish (slowed past
//   the connect's limit, stopped or killed during it): its text fails, and
//   the next one tries a fresh engine at once, so that the voice comes back
//   as soon as the service answers again or can be started.
// - setLanguage(), setRate() and setVolume() answer at once: they fail only
//   for a value that can never be taken; the engine takes the values before
//   the next text (a fresh engine too), and a language it has no voice for,
//   or refuses, fails that text.
// - Destroying the object completes every pending task with a failure (from
//   the event loop), and waits for the engine's thread for the quit limit at
//   most: a thread still stuck then is left to end by itself, or with the
//   process.
// - isLanguageAvailable() is answered from the languages of the engine's
//   voices, read once per engine beside it (some engines list thousands of
//   voices); while they have not come, a question is answered at once by
//   whether the engine takes the language (after the list limit, none by
//   default), so that a slow list never holds an announcement. An engine
//   whose list would hold its speech service (speech-dispatcher with
//   espeak-ng) has it never read: its take answers every question.
// - Rate: the app's 0..1 (0.5 normal) becomes Qt's -1..1 (0 normal).
// - Languages are BCP 47 or Qt names ("sw-TZ", "sw_TZ", "sw"); a name with a
//   territory asks for that territory, a bare language for any territory.
class TtsSpeech final : public platform::Speech {
public:
    using EngineFactory = SpeechEngineFactory;

    // The factory is called on the engine's thread.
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
    // How long a call may stay inside the engine before it counts as stuck,
    // and how long destruction waits for the engine's thread to end.
    void setEngineLimits(std::chrono::milliseconds toAnswer, std::chrono::milliseconds toQuit);
    // How long a language question waits for the languages of the engine's
    // voices before the engine's own take of the language answers it.
    void setListLimit(std::chrono::milliseconds toList);
    // The first and the longest wait before a fresh engine after one that
    // could not speak at all.
    void setRetryWaits(std::chrono::milliseconds first, std::chrono::milliseconds longest);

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
        quint64 number = 0; // given when it is handed to the worker
    };
    struct Question {
        quint64 id = 0;
        QString language;
        Completion<std::optional<bool>> done;
    };
    // The engine in use, on its thread.
    struct Link {
        quint64 id = 0;
        SpeechThread *thread = nullptr;
        SpeechWorker *worker = nullptr;
        int calls = 0;      // queued or running, not yet returned
        bool stuck = false; // and not replaced, as another is still abandoned
    };

    bool linked();
    template <typename Call>
    void call(Call call);
    void returned();
    void answered(quint64 question, bool usable, const QString &error, bool available, bool waitToRetry);
    // The engine cannot speak at all: calls fail at once for the retry wait.
    void cannotSpeak(const QString &error);
    // The reason calls fail at once for, while the wait after an engine that
    // could not speak runs.
    std::optional<QString> waitingToRetry() const;
    void stuck();
    // Cancels what the engine still holds, unless it is stuck.
    void cancelInEngine();
    void abandon();
    void abandonedEnded();
    void startNext();
    void engineState(SpeechEngine::State state, const QString &error);
    // What the worker tells of a text is for the current one only: a text
    // given up on earlier may still be spoken of.
    bool isCurrent(quint64 text) const { return _current && _current->number == text; }
    void finish(platform::Status status);

    EngineFactory _factory;
    std::unique_ptr<QObject> _context; // queued calls, news from the engine, the timers
    QTimer *_watchdog = nullptr;       // child of _context
    QTimer *_answerWatch = nullptr;    // child of _context
    std::optional<Link> _link;
    QPointer<SpeechThread> _abandoned;
    quint64 _links = 0;
    SpeechSettings _settings;
    std::deque<Utterance> _queue;
    std::optional<Utterance> _current;
    std::deque<Question> _questions;
    quint64 _asked = 0;
    quint64 _texts = 0; // texts handed to workers so far
    bool _currentStarted = false;
    std::chrono::milliseconds _toStart{15000};
    std::chrono::milliseconds _toFinish{10000};
    std::chrono::milliseconds _toAnswer{10000};
    std::chrono::milliseconds _toQuit{1000};
    std::chrono::milliseconds _toList{0};
    std::chrono::milliseconds _firstRetry{std::chrono::minutes(1)};
    std::chrono::milliseconds _longestRetry{std::chrono::minutes(10)};
    std::chrono::milliseconds _nextRetry = _firstRetry;
    std::optional<QString> _cannotSpeak; // why, while _retryAt has not come
    QDeadlineTimer _retryAt;
};

} // namespace velmora::platform_linux
