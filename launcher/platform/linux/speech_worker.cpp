#include "platform/linux/speech_worker.h"

#include "platform/linux/tts_speech.h"

#include <QTimer>

#include <csignal>
#include <thread>
#include <utility>

namespace velmora::platform_linux {

namespace {

// A write to a speech service that has just ended fails with EPIPE on this
// thread instead of ending the whole app with SIGPIPE.
void holdBrokenPipes()
{
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

} // namespace

SpeechWorker::SpeechWorker(SpeechEngineFactory factory, std::chrono::milliseconds listLimit)
    : _factory(std::move(factory)), _mailbox(std::make_shared<Mailbox>())
{
    _mailbox->worker = this;
    // A child: it moves to the worker's thread with it.
    _listWait = new QTimer(this);
    _listWait->setSingleShot(true);
    _listWait->setInterval(listLimit);
    connect(_listWait, &QTimer::timeout, this, [this] {
        _byTake = true;
        answerWaiting();
    });
}

SpeechWorker::~SpeechWorker()
{
    {
        QMutexLocker locked(&_mailbox->lock);
        _mailbox->worker = nullptr;
    }
    dropEngine();
}

SpeechEngine *SpeechWorker::engine()
{
    // An engine whose service ended or refused a text is dropped: a fresh
    // one connects again, starting the service as the first did.
    if (_engine && _engine->lost())
        dropEngine();
    if (!_engine) {
        std::unique_ptr<SpeechEngine> made = _factory();
        {
            QMutexLocker locked(&_engineLock);
            _engine = std::move(made);
        }
        _applied = {};
        _locales.reset();
        _byTake = false;
        const quint64 number = ++_made;
        _engine->setStateListener([this, number](SpeechEngine::State state) {
            // The news may come from another thread: it is read on this one,
            // named by the text it was told of.
            const quint64 text = _text.load();
            QMetaObject::invokeMethod(
                this, [this, number, text, state] { report(number, text, state); }, Qt::QueuedConnection);
        });
        if (_engine->isUsable())
            startListing();
    }
    return _engine.get();
}

void SpeechWorker::startListing()
{
    std::function<QList<QLocale>()> lister = _engine->localeLister();
    if (!lister) {
        // No list is read: the engine's take answers every question at once.
        _byTake = true;
        return;
    }
    // Detached: a service that never answers keeps only this thread.
    std::thread([lister = std::move(lister), mailbox = _mailbox, made = _made] {
        holdBrokenPipes();
        const QList<QLocale> locales = lister();
        QMutexLocker locked(&mailbox->lock);
        if (SpeechWorker *worker = mailbox->worker)
            QMetaObject::invokeMethod(
                worker, [worker, made, locales] { worker->listed(made, locales); }, Qt::QueuedConnection);
    }).detach();
}

void SpeechWorker::listed(quint64 made, const QList<QLocale> &locales)
{
    if (made != _made || !_engine)
        return;
    _locales = locales;
    answerWaiting();
}

void SpeechWorker::answerWaiting()
{
    _listWait->stop();
    for (const Waiting &waiting : std::exchange(_waiting, {})) {
        bool available = false;
        if (_locales) {
            available = TtsSpeech::pickLocale(*_locales, waiting.language, false).has_value();
        } else if (_engine) {
            available = _engine->setLanguage(waiting.language);
            _applied.language.clear(); // the next text sets its own
        }
        emit answered(waiting.question, true, QString(), available, true);
    }
}

void SpeechWorker::dropEngine()
{
    if (!_engine)
        return;
    _listWait->stop();
    const QString why = _engine->errorString();
    for (const Waiting &waiting : std::exchange(_waiting, {}))
        emit answered(waiting.question, false, why, false, true);
    _engine->setStateListener({});
    std::unique_ptr<SpeechEngine> gone;
    {
        QMutexLocker locked(&_engineLock);
        gone = std::move(_engine);
    }
    // Destroyed outside the lock: closing may wait on the service.
    gone.reset();
}

void SpeechWorker::cutOff()
{
    QMutexLocker locked(&_engineLock);
    if (_engine)
        _engine->cutOff();
}

void SpeechWorker::ask(quint64 question, const QString &language)
{
    if (!_dropped.load()) {
        SpeechEngine *speech = engine();
        if (!speech->isUsable()) {
            const QString why = speech->errorString();
            const bool waitToRetry = !speech->mayAnswerSoon();
            dropEngine();
            emit answered(question, false, why, false, waitToRetry);
        } else {
            _waiting.push_back(Waiting{question, language});
            if (_locales || _byTake)
                answerWaiting();
            else if (!_listWait->isActive())
                _listWait->start();
        }
    }
    emit returned();
}

void SpeechWorker::say(quint64 number, const QString &text, const SpeechSettings &settings)
{
    // A text its caller has settled meanwhile (it gave up on it) is not
    // handed over, not even once more to a fresh engine.
    const auto wanted = [this, number] { return !_dropped.load() && _settled.load() < number; };
    if (wanted()) {
        SpeechEngine *speech = engine();
        _text.store(number);
        if (!speech->isUsable()) {
            unusable(number, speech);
        } else if (!wanted()) {
            // Given up on while the engine was made: it is not read out late.
        } else if (std::optional<QString> failure = start(speech, text, settings)) {
            emit failed(number, *failure);
        } else if (speech->lost() && wanted()) {
            // Not taken: the service ended since the last text (or refused
            // this one). Once more on a fresh connection, which starts the
            // service again; the first engine's news is dropped with it.
            speech = engine();
            if (!speech->isUsable()) {
                unusable(number, speech);
            } else if ((failure = start(speech, text, settings))) {
                emit failed(number, *failure);
            }
        }
    }
    emit returned();
}

void SpeechWorker::unusable(quint64 text, SpeechEngine *speech)
{
    const QString why = speech->errorString();
    // A service that is there but did not answer may any moment, and one
    // whose start did not finish may come up at the next: the next text
    // tries again at once.
    const bool waitToRetry = !speech->mayAnswerSoon();
    dropEngine();
    if (waitToRetry)
        emit cannotSpeak(text, why);
    else
        emit failed(text, why);
}

std::optional<QString> SpeechWorker::start(SpeechEngine *speech, const QString &text, const SpeechSettings &settings)
{
    if (!settings.language.isEmpty() && settings.language != _applied.language) {
        if (!speech->setLanguage(settings.language))
            return speech->lost() ? speech->errorString() : QStringLiteral("no voice for ") + settings.language;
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

void SpeechWorker::report(quint64 made, quint64 text, SpeechEngine::State state)
{
    if (made != _made || !_engine || _dropped.load())
        return;
    emit stateChanged(text, static_cast<int>(state),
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
    holdBrokenPipes();
    exec();
    delete std::exchange(_worker, nullptr);
}

} // namespace velmora::platform_linux
