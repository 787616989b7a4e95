#pragma once

#include "platform/linux/speech_engine.h"

#include <QMutex>

#include <atomic>
#include <vector>

namespace velmora::platform_linux {

// SpeechEngine on speech-dispatcher's own client library: one connection,
// which starts the service when it is not running. A language is asked of the
// service directly (it picks its module's voice for it). The service answers
// no client while it sends a list of every voice, and with espeak-ng as the
// module that list runs to some 13,000 entries (each language with each of
// its variants) and holds the service for a second or more; so with espeak-ng
// the list is never read: espeak-ng has a voice of every language the app
// speaks, and the service's take of a language answers a question. With
// another module localeLister() reads the list, on a connection of its own.
// Only this connection's texts are ever cancelled; news of a text other than
// the last one handed over is dropped.
class SpeechdEngine final : public SpeechEngine {
public:
    SpeechdEngine();
    ~SpeechdEngine() override;

    bool isUsable() const override;
    bool lost() const override;
    State state() const override;
    QString errorString() const override;
    std::function<QList<QLocale>()> localeLister() const override;
    bool setLanguage(const QString &language) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    void say(const QString &text) override;
    void stop() override;
    void setStateListener(std::function<void(State)> onState) override;
    void cutOff() override;

    // The languages in the service's reply to a voice list ("249-Name\tsw\tnone"
    // lines), each once, in the order met.
    static QList<QLocale> languagesOf(const QByteArray &reply);
    // The languages of the voices of the service's default module, read on a
    // connection of its own; empty when the service is not running. It may
    // take long: see above.
    static QList<QLocale> voiceLanguages();

    // News of a text (an SPDNotificationType), from the service's thread of news.
    void event(size_t message, int type);

private:
    void tell(State state);
    bool live() const;
    // The library's thread of news has found the connection closed.
    bool closed() const;

    void *_connection = nullptr; // the library's SPDConnection, an unnamed struct
    int _client = -1; // the service's id of this connection
    QString _error;
    bool _hasModule = false;
    bool _readsList = true; // false: a language question is answered by setLanguage()
    std::atomic<bool> _cut{false};
    std::atomic<bool> _refused{false}; // the service did not take a text

    // Read by the service's thread of news as well.
    mutable QMutex _lock;
    std::function<void(State)> _onState;
    State _state = State::Ready;
    long _message = 0;     // the last text handed over; 0 while its id is not known
    bool _handing = false; // say() waits for the id of a text
    std::vector<std::pair<size_t, int>> _early; // news that came before its text's id
};

} // namespace velmora::platform_linux
