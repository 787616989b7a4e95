#pragma once

#include "platform/linux/speech_engine.h"

#include <QObject>
#include <QThread>

#include <atomic>
#include <memory>
#include <optional>

namespace velmora::platform_linux {

// What a text is spoken with; what is absent leaves the engine's own.
struct SpeechSettings {
    QString language; // BCP 47 or Qt's form
    std::optional<double> rate; // Qt's scale
    std::optional<double> volume;
};

// The engine's side of TtsSpeech. It lives on a SpeechThread, owns the engine
// (made by the factory on that thread at the first call that needs it) and is
// called only by queued calls. Every call ends with returned(), so that the
// caller can tell an engine stuck inside a call.
class SpeechWorker final : public QObject {
    Q_OBJECT

public:
    explicit SpeechWorker(SpeechEngineFactory factory);
    ~SpeechWorker() override;

    // Answers with answered(): whether the engine can speak, why not, and its voices.
    void ask();
    // Applies the settings and starts the text, or says why it cannot: in
    // cannotSpeak() when the engine cannot speak at all, in failed() when it
    // cannot speak this text. An engine found unable to speak is dropped
    // (after ask() too): the next call makes a fresh one, which finds a
    // speech module installed meanwhile.
    void say(const QString &text, const SpeechSettings &settings);
    void stop();

    // From any thread: the caller gave up on this worker, so calls still
    // queued do nothing (they only return).
    void drop() { _dropped.store(true); }

signals:
    void answered(bool usable, const QString &error, const QList<QLocale> &voices);
    void failed(const QString &error);
    void cannotSpeak(const QString &error);
    // A SpeechEngine::State, with the engine's error text for State::Error.
    void stateChanged(int state, const QString &error);
    void returned();

private:
    SpeechEngine *engine();
    void dropEngine();
    std::optional<QString> start(SpeechEngine *speech, const QString &text, const SpeechSettings &settings);
    void report(quint64 made, SpeechEngine::State state);

    SpeechEngineFactory _factory;
    std::unique_ptr<SpeechEngine> _engine;
    quint64 _made = 0; // engines made so far; news of an earlier one is dropped
    SpeechSettings _applied; // what the current engine was given
    std::atomic<bool> _dropped{false};
};

// A thread that runs one worker: the worker is moved onto it at once and
// destroyed on it when its event loop ends.
class SpeechThread final : public QThread {
public:
    explicit SpeechThread(SpeechWorker *worker);
    ~SpeechThread() override;

protected:
    void run() override;

private:
    SpeechWorker *_worker;
};

} // namespace velmora::platform_linux
