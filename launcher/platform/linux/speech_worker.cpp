#include "platform/linux/speech_worker.h"

#include "platform/linux/tts_speech.h"

#include <utility>

namespace velmora::platform_linux {

SpeechWorker::SpeechWorker(SpeechEngineFactory factory) : _factory(std::move(factory)) {}

SpeechWorker::~SpeechWorker()
{
    dropEngine();
}

SpeechEngine *SpeechWorker::engine()
{
    if (!_engine) {
        _engine = _factory();
        _applied = {};
        const quint64 made = ++_made;
        _engine->setStateListener([this, made](SpeechEngine::State state) {
            // The news may come from another thread: it is read on this one.
            QMetaObject::invokeMethod(this, [this, made, state] { report(made, state); }, Qt::QueuedConnection);
        });
    }
    return _engine.get();
}

void SpeechWorker::dropEngine()
{
    if (!_engine)
        return;
    _engine->setStateListener({});
    _engine.reset();
}

void SpeechWorker::ask()
{
    if (!_dropped.load()) {
        SpeechEngine *speech = engine();
        if (speech->isUsable()) {
            emit answered(true, QString(), speech->availableLocales());
        } else {
            const QString why = speech->errorString();
            dropEngine();
            emit answered(false, why, {});
        }
    }
    emit returned();
}

void SpeechWorker::say(const QString &text, const SpeechSettings &settings)
{
    if (!_dropped.load()) {
        SpeechEngine *speech = engine();
        if (!speech->isUsable()) {
            const QString why = speech->errorString();
            dropEngine();
            emit cannotSpeak(why);
        } else if (const std::optional<QString> failure = start(speech, text, settings)) {
            emit failed(*failure);
        }
    }
    emit returned();
}

std::optional<QString> SpeechWorker::start(SpeechEngine *speech, const QString &text, const SpeechSettings &settings)
{
    if (!settings.language.isEmpty() && settings.language != _applied.language) {
        const std::optional<QLocale> locale = TtsSpeech::pickLocale(speech->availableLocales(), settings.language, true);
        if (!locale)
            return QStringLiteral("no voice for ") + settings.language;
        if (!speech->setLocale(*locale))
            return QStringLiteral("the speech engine refused the language ") + locale->name();
        _applied.language = settings.language;
    }
    if (settings.rate && settings.rate != _applied.rate) {
        speech->setRate(*settings.rate);
        _applied.rate = settings.rate;
    }
    if (settings.volume && settings.volume != _applied.volume) {
        speech->setVolume(*settings.volume);
        _applied.volume = settings.volume;
    }
    speech->say(text);
    return std::nullopt;
}

void SpeechWorker::stop()
{
    if (!_dropped.load() && _engine)
        _engine->stop();
    emit returned();
}

void SpeechWorker::report(quint64 made, SpeechEngine::State state)
{
    if (made != _made || !_engine || _dropped.load())
        return;
    emit stateChanged(static_cast<int>(state),
                      state == SpeechEngine::State::Error ? _engine->errorString() : QString());
}

SpeechThread::SpeechThread(SpeechWorker *worker) : _worker(worker)
{
    setObjectName(QStringLiteral("speech"));
    _worker->moveToThread(this);
}

SpeechThread::~SpeechThread()
{
    // Only when the thread never ran; run() destroys the worker otherwise.
    delete _worker;
}

void SpeechThread::run()
{
    exec();
    delete std::exchange(_worker, nullptr);
}

} // namespace velmora::platform_linux
