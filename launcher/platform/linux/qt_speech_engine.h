#pragma once

#include "platform/linux/speech_engine.h"

#include <memory>

class QTextToSpeech;

namespace velmora::platform_linux {

// SpeechEngine on QTextToSpeech with an engine other than speech-dispatcher
// (SpeechdEngine speaks through that one): Qt lists the engine's voices when
// it is made. Made, used and destroyed on TtsSpeech's worker thread.
class QtSpeechEngine final : public SpeechEngine {
public:
    QtSpeechEngine();
    ~QtSpeechEngine() override;

    bool isUsable() const override;
    State state() const override;
    QString errorString() const override;
    std::function<QList<QLocale>()> localeLister() const override;
    bool setLanguage(const QString &language) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    void say(const QString &text) override;
    void stop() override;
    void setStateListener(std::function<void(State)> onState) override;
    // Qt gives no hold of the engine's connection: nothing to close.
    void cutOff() override {}

    // Whether Qt has an engine other than speech-dispatcher's.
    static bool hasOtherEngine();

private:
    std::unique_ptr<QTextToSpeech> _tts;
    std::function<void(State)> _onState;
    QList<QLocale> _locales; // read once, when the engine is made
};

} // namespace velmora::platform_linux
