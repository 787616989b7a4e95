#pragma once

#include "platform/linux/speech_engine.h"

#include <QMutex>
#include <QObject>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QTimer;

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
    // A question waits at most `listLimit` for the languages of the voices.
    SpeechWorker(SpeechEngineFactory factory, std::chrono::milliseconds listLimit);
    ~SpeechWorker() override;

    // Answers with answered(), questions in the order asked: whether the
    // engine can speak, why not, and whether it has a voice of the language.
    // The languages of the voices are read once per engine, on a thread of
    // their own, so that neither this call nor a text waits for them; a
    // question that waited the list limit for them, or one of an engine whose
    // list is not read, is answered by whether the engine takes the language.
    void ask(quint64 question, const QString &language);
    // Applies the settings and starts the text, or says why it cannot: in
    // cannotSpeak() when the engine cannot speak at all, in failed() when it
    // cannot speak this text (also when its service, though there, did not
    // answer, or its start did not finish: the next text tries at once). An
    // engine found unable to speak is dropped
    // (after ask() too): the next call makes a fresh one, which finds a
    // speech module installed meanwhile. An engine that lost its service
    // (it ended, or refused a text) is dropped before the next call, and a
    // text it did not take is handed once to a fresh engine, which starts
    // the service again.
    // `number` numbers the text: what is told of it carries the number, and
    // a text already settled by the caller (settled()) is not handed over,
    // also when it was settled while the engine was being made (a connect
    // that starts the service takes seconds).
    void say(quint64 number, const QString &text, const SpeechSettings &settings);
    void stop();

    // From any thread: the caller gave up on this worker, so calls still
    // queued do nothing (they only return).
    void drop() { _dropped.store(true); }
    // From any thread: the caller is done with every text up to this one
    // (spoken, or given up on); one still queued, or whose hand-over is to
    // be tried again, is not handed over.
    void settled(quint64 text) { _settled.store(std::max(_settled.load(), text)); }
    // From any thread, also while the engine is stuck inside a call: closes
    // its connection to the speech service (SpeechEngine::cutOff).
    void cutOff();

signals:
    // Not usable, and not `waitToRetry`: the service is there but did not
    // answer, or its start did not finish, and the next call may try a fresh
    // engine at once.
    void answered(quint64 question, bool usable, const QString &error, bool available, bool waitToRetry);
    void failed(quint64 text, const QString &error);
    void cannotSpeak(quint64 text, const QString &error);
    // A SpeechEngine::State, with the engine's error text for State::Error.
    // Of the text last handed to the engine when the engine told it.
    void stateChanged(quint64 text, int state, const QString &error);
    void returned();

private:
    SpeechEngine *engine();
    void dropEngine();
    // Drops an engine that cannot speak and fails the text.
    void unusable(quint64 text, SpeechEngine *speech);
    std::optional<QString> start(SpeechEngine *speech, const QString &text, const SpeechSettings &settings);
    void report(quint64 made, quint64 text, SpeechEngine::State state);
    void startListing();
    void listed(quint64 made, const QList<QLocale> &locales);
    void answerWaiting();

    // Where the thread that reads the languages hands them over; the worker
    // leaves it when it goes.
    struct Mailbox {
        QMutex lock;
        SpeechWorker *worker = nullptr;
    };
    struct Waiting {
        quint64 question;
        QString language;
    };

    SpeechEngineFactory _factory;
    QMutex _engineLock; // _engine against cutOff() from other threads
    std::unique_ptr<SpeechEngine> _engine;
    std::shared_ptr<Mailbox> _mailbox;
    std::optional<QList<QLocale>> _locales; // of the current engine, once read
    // The engine's take answers questions: the list limit passed, or it has no list.
    bool _byTake = false;
    std::deque<Waiting> _waiting; // questions waiting for the languages
    QTimer *_listWait = nullptr;
    quint64 _made = 0; // engines made so far; news of an earlier one is dropped
    SpeechSettings _applied; // what the current engine was given
    std::atomic<bool> _dropped{false};
    std::atomic<quint64> _text{0};    // the last text handed to the engine
    std::atomic<quint64> _settled{0}; // see settled()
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
