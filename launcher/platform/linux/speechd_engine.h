#pragma once

#include "platform/linux/speech_engine.h"
#include "platform/linux/ssip_connection.h"

#include <QMutex>

#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace velmora::platform_linux {

// SpeechEngine on speech-dispatcher, spoken to over its socket in its own
// protocol (SsipConnection): one connection, which starts the service when it
// is not running. Whatever the service does (stop, end at any moment, start or
// end during the connect, take the connection and say nothing), every call
// here returns within its limit and nothing takes the process down; a service
// that stopped answering, or ended, leaves the engine lost, and a fresh one
// connects again. A language is asked of the service directly (it picks its
// module's voice for it). The service answers no client while it sends a
// list of every voice, and with espeak-ng as the module that list runs to
// some 13,000 entries (each language with each of its variants) and holds the
// service for a second or more; so with espeak-ng the list is never read:
// espeak-ng has a voice of every language the app speaks, and the service's
// take of a language answers a question. With another module localeLister()
// reads the list, on a connection of its own. Only this connection's texts
// are ever cancelled; news of a text other than the last one handed over is
// dropped. News is read on the engine's thread (from its event loop, when it
// has one).
class SpeechdEngine final : public SpeechEngine {
public:
    // How long the connect (with starting the service) may take, and a reply.
    static constexpr std::chrono::milliseconds kConnectLimit{6000};
    static constexpr std::chrono::milliseconds kReplyLimit{3000};

    SpeechdEngine();
    ~SpeechdEngine() override;

    bool isUsable() const override;
    bool lost() const override;
    bool mayAnswerSoon() const override;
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

private:
    bool live() const;
    void news(const SsipConnection::News &news);
    // The connection closed or stopped answering: a text in progress fails.
    void connectionLost();

    std::unique_ptr<SsipConnection> _ssip;
    std::unique_ptr<QSocketNotifier> _notifier;
    SsipConnection::Failure _openFailure = SsipConnection::Failure::None;
    bool _hasModule = false;
    bool _readsList = true; // false: a language question is answered by setLanguage()
    std::atomic<bool> _refused{false}; // the service did not take a text

    mutable QMutex _lock;
    QString _error;
    std::function<void(State)> _onState;
    State _state = State::Ready;
    qint64 _message = 0;     // the last text handed over; 0 when none waits
    bool _handing = false;   // say() waits for the id of a text
    std::vector<SsipConnection::News> _early; // news that came before its text's id
};

} // namespace velmora::platform_linux
