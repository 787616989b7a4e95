/*
 * Wraps a QTextToSpeech in the SpeechEngine interface. It uses the first engine plugin that is not
 * speechd and otherwise asks for one named "none". The engine's state changes and errors are
 * relayed to one listener as SpeechEngine states. The locale list is read once, when the engine is
 * made, and setLanguage and localeLister both reuse it.
 */
#include "platform/linux/qt_speech_engine.h"

#include "platform/linux/tts_speech.h"

#include <QTextToSpeech>

namespace velmora::platform_linux {

namespace {

SpeechEngine::State stateOf(QTextToSpeech::State state)
{
    switch (state) {
    case QTextToSpeech::Ready:
        return SpeechEngine::State::Ready;
    case QTextToSpeech::Speaking:
        return SpeechEngine::State::Speaking;
    case QTextToSpeech::Paused:
        return SpeechEngine::State::Paused;
    case QTextToSpeech::Error:
        // Error falls through to the return after the switch.
        break;
    }
    return SpeechEngine::State::Error;
}

QString otherEngine()
{
    // Takes the first engine, in availableEngines order, that is not speechd. The result is empty
    // when speechd is the only engine or when no engine exists.
    for (const QString &engine : QTextToSpeech::availableEngines()) {
        if (engine != QLatin1String("speechd"))
            return engine;
    }
    return QString();
}

std::unique_ptr<QTextToSpeech> makeEngine()
{
    const QString engine = otherEngine();
    if (engine.isEmpty())
        return std::make_unique<QTextToSpeech>(QStringLiteral("none"));
    return std::make_unique<QTextToSpeech>(engine);
}

} // namespace

bool QtSpeechEngine::hasOtherEngine()
{
    return !otherEngine().isEmpty();
}

QtSpeechEngine::QtSpeechEngine() : _tts(makeEngine()), _locales(_tts->availableLocales())
{
    QObject::connect(_tts.get(), &QTextToSpeech::stateChanged, _tts.get(), [this](QTextToSpeech::State state) {
        // Copying _onState first lets the listener replace itself while it runs, and an unset
        // listener is skipped.
        if (const auto onState = _onState)
            onState(stateOf(state));
    });
    QObject::connect(_tts.get(), &QTextToSpeech::errorOccurred, _tts.get(), [this] {
        // Some engines report an error without a change of state.
        if (const auto onState = _onState)
            onState(State::Error);
    });
}

QtSpeechEngine::~QtSpeechEngine() = default;

bool QtSpeechEngine::isUsable() const
{
    // An error counts as unusable only for Initialization or Configuration reasons. For example, a
    // failed say() leaves the engine in Error yet still usable.
    if (_tts->engine().isEmpty())
        return false; // no engine plugin at all
    if (_tts->state() != QTextToSpeech::Error)
        return true;
    const QTextToSpeech::ErrorReason reason = _tts->errorReason();
    return reason != QTextToSpeech::ErrorReason::Initialization &&
           reason != QTextToSpeech::ErrorReason::Configuration;
}

SpeechEngine::State QtSpeechEngine::state() const
{
    return stateOf(_tts->state());
}

QString QtSpeechEngine::errorString() const
{
    if (_tts->engine().isEmpty())
        return QStringLiteral("no text-to-speech engine is installed");
    const QString why = _tts->errorString();
    return why.isEmpty() ? QStringLiteral("the speech engine failed") : why;
}

std::function<QList<QLocale>()> QtSpeechEngine::localeLister() const
{
    // Captures a copy of the snapshot, so the returned lister does not depend on this object
    // staying alive.
    return [locales = _locales] { return locales; };
}

bool QtSpeechEngine::setLanguage(const QString &language)
{
    // pickLocale chooses from the snapshot taken at construction. A language with no match returns
    // false before the engine is touched.
    const std::optional<QLocale> locale = TtsSpeech::pickLocale(_locales, language, true);
    if (!locale)
        return false;
    _tts->setLocale(*locale);
    // Compared afterwards because the engine may not take the locale it was given; in that case
    // the answer is false.
    return _tts->locale() == *locale;
}

void QtSpeechEngine::setRate(double rate)
{
    _tts->setRate(rate);
}

void QtSpeechEngine::setVolume(double volume)
{
    _tts->setVolume(volume);
}

void QtSpeechEngine::say(const QString &text)
{
    _tts->say(text);
}

void QtSpeechEngine::stop()
{
    _tts->stop();
}

void QtSpeechEngine::setStateListener(std::function<void(State)> onState)
{
    _onState = std::move(onState);
}

} // namespace velmora::platform_linux
