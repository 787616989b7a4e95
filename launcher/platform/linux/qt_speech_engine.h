#pragma once

#include "platform/linux/speech_engine.h"

#include <memory>

class QTextToSpeech;

namespace velmora::platform_linux {

// SpeechEngine on QTextToSpeech: the "speechd" engine (speech-dispatcher,
// which speaks Swahili through espeak-ng) when it is installed, else Qt's
// default engine. Made, used and destroyed on TtsSpeech's worker thread.
class QtSpeechEngine final : public SpeechEngine {
public:
    QtSpeechEngine();
    ~QtSpeechEngine() override;

    bool isUsable() const override;
    State state() const override;
    QString errorString() const override;
    QList<QLocale> availableLocales() const override;
    bool setLocale(const QLocale &locale) override;
    void setRate(double rate) override;
    void setVolume(double volume) override;
    void say(const QString &text) override;
    void stop() override;
    void setStateListener(std::function<void(State)> onState) override;

private:
    std::unique_ptr<QTextToSpeech> _tts;
    std::function<void(State)> _onState;
};

} // namespace velmora::platform_linux
