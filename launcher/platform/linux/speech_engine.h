#pragma once

#include <QList>
#include <QLocale>
#include <QString>

#include <functional>
#include <memory>

namespace velmora::platform_linux {

// What the speech queue needs of a text-to-speech engine: the seam between
// TtsSpeech and QTextToSpeech, so that the queue and the mappings can be
// tested without speech-dispatcher and audio. An engine is made and called on
// one thread, TtsSpeech's worker; any call may block.
class SpeechEngine {
public:
    enum class State { Ready, Speaking, Paused, Error };

    virtual ~SpeechEngine() = default;

    // False when the engine could not start at all (no speech service);
    // nothing can be spoken then.
    virtual bool isUsable() const = 0;
    // True once an engine that could speak can take no more text: its
    // connection to the speech service closed (the service ended), or the
    // service refused a text. Such an engine is dropped, and a fresh one
    // connects again (starting the service, as at the first).
    virtual bool lost() const { return false; }
    // True for an engine that could not start because its speech service,
    // though there, did not answer in time (it is stopped, or hung), or
    // because the service's start did not finish (it was slowed past the
    // limit, stopped or killed during it): it cannot speak, yet a fresh one
    // may as soon as the service answers or starts, so the next call tries
    // at once instead of after a wait.
    virtual bool mayAnswerSoon() const { return false; }
    virtual State state() const = 0;
    virtual QString errorString() const = 0;

    // What reads the languages of the engine's voices, one entry per
    // language. Reading them may take long (an engine may list thousands of
    // voices), so it is never done on the engine's thread: the function owns
    // what it needs and may run on any thread, also after the engine is gone.
    // Empty when the list is not to be read at all (it would hold the speech
    // service, and the engine has a voice of each language it takes): then
    // setLanguage() tells whether a language is available.
    virtual std::function<QList<QLocale>()> localeLister() const = 0;
    // Asks the engine for its voice for the language (BCP 47 or Qt's form:
    // "sw-TZ", "sw_TZ", "sw"), without a list of every voice; true when the
    // engine took the language.
    virtual bool setLanguage(const QString &language) = 0;
    // Qt's scales: rate -1 to 1 (0 normal), volume 0 to 1.
    virtual void setRate(double rate) = 0;
    virtual void setVolume(double volume) = 0;
    // Starts speaking; a text in progress is cut off.
    virtual void say(const QString &text) = 0;
    // Stops the text in progress.
    virtual void stop() = 0;

    // Told of every state change, also of errors (State::Error), from any
    // thread; an empty function stops the news.
    virtual void setStateListener(std::function<void(State)> onState) = 0;

    // From any thread, also while another call is inside the engine: ends the
    // connection to the speech service at once, so that nothing handed over
    // is spoken once the service answers again. A call still inside the
    // engine may stay there; the engine takes no further text.
    virtual void cutOff() = 0;
};

// Makes an engine; called on the thread that will own it.
using SpeechEngineFactory = std::function<std::unique_ptr<SpeechEngine>()>;

} // namespace velmora::platform_linux
