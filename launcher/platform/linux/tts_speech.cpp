#include "platform/linux/tts_speech.h"

#include "platform/linux/qt_speech_engine.h"
#include "platform/linux/speechd_engine.h"
#include "threads_left.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>

namespace velmora::platform_linux {

using platform::Status;

namespace {

// "sw-TZ" and "sw_TZ" both become "sw_TZ"; "SW" becomes "sw".
QString normalized(QString language)
{
    language.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QStringList parts = language.split(QLatin1Char('_'));
    if (parts.size() >= 2)
        return parts.at(0).toLower() + QLatin1Char('_') + parts.at(parts.size() - 1).toUpper();
    return language.toLower();
}

QString notAnswering()
{
    return QStringLiteral("the speech engine does not answer");
}

} // namespace

TtsSpeech::TtsSpeech(EngineFactory factory)
    : _factory(std::move(factory)), _context(std::make_unique<QObject>())
{
    if (!_factory) {
        _factory = []() -> std::unique_ptr<SpeechEngine> {
            auto speechd = std::make_unique<SpeechdEngine>();
            if (speechd->isUsable() || !QtSpeechEngine::hasOtherEngine())
                return speechd;
            return std::make_unique<QtSpeechEngine>();
        };
    }
    _watchdog = new QTimer(_context.get());
    _watchdog->setSingleShot(true);
    QObject::connect(_watchdog, &QTimer::timeout, _context.get(), [this] {
        finish(Status::failure(_currentStarted ? QStringLiteral("the speech did not end in time")
                                               : QStringLiteral("the speech engine did not start speaking")));
        // The engine may still hold the text: it is cancelled there, before
        // the next one, so that it is not read out once the engine recovers.
        cancelInEngine();
    });
    _answerWatch = new QTimer(_context.get());
    _answerWatch->setSingleShot(true);
    QObject::connect(_answerWatch, &QTimer::timeout, _context.get(), [this] { stuck(); });
}

TtsSpeech::~TtsSpeech()
{
    const Status ended = Status::failure(QStringLiteral("speech was shut down"));
    if (_current)
        _current->done.complete(ended);
    for (const Utterance &waiting : _queue)
        waiting.done.complete(ended);
    for (const Question &question : _questions)
        question.done.complete(std::nullopt);
    if (_link) {
        _link->worker->drop();
        _link->thread->quit();
        // Bounded: a thread stuck inside the engine cannot be ended. Left
        // running, it deletes itself if the call returns while the event loop
        // still turns; otherwise it ends with the process, which must then
        // not tear down what the thread still uses.
        if (_link->thread->wait(QDeadlineTimer(_toQuit)))
            delete _link->thread;
        else
            launcher::markThreadLeftRunning();
    }
    // An abandoned thread is not waited for at all, for the same reason.
    if (_abandoned)
        launcher::markThreadLeftRunning();
}

void TtsSpeech::setTimeLimits(std::chrono::milliseconds toStart, std::chrono::milliseconds toFinish)
{
    _toStart = toStart;
    _toFinish = toFinish;
}

void TtsSpeech::setEngineLimits(std::chrono::milliseconds toAnswer, std::chrono::milliseconds toQuit)
{
    _toAnswer = toAnswer;
    _toQuit = toQuit;
}

void TtsSpeech::setListLimit(std::chrono::milliseconds toList)
{
    _toList = toList;
}

void TtsSpeech::setRetryWaits(std::chrono::milliseconds first, std::chrono::milliseconds longest)
{
    _firstRetry = first;
    _longestRetry = longest;
    _nextRetry = first;
}

std::optional<QString> TtsSpeech::waitingToRetry() const
{
    if (_cannotSpeak && !_retryAt.hasExpired())
        return _cannotSpeak;
    return std::nullopt;
}

void TtsSpeech::cannotSpeak(const QString &error)
{
    _cannotSpeak = error;
    _retryAt = QDeadlineTimer(_nextRetry);
    _nextRetry = std::min(_nextRetry * 2, _longestRetry);
}

double TtsSpeech::qtRate(double appRate)
{
    return std::clamp((appRate - 0.5) * 2.0, -1.0, 1.0);
}

std::optional<QLocale> TtsSpeech::pickLocale(const QList<QLocale> &available, const QString &language,
                                             bool sameLanguageWillDo)
{
    const QString wanted = normalized(language);
    if (wanted.isEmpty())
        return std::nullopt;
    const QString wantedLanguage = wanted.section(QLatin1Char('_'), 0, 0);
    const bool withTerritory = wanted.contains(QLatin1Char('_'));
    std::optional<QLocale> sameLanguage;
    for (const QLocale &locale : available) {
        if (locale.language() == QLocale::C)
            continue;
        const QString name = locale.name(); // "sw_TZ"
        if (withTerritory && name == wanted)
            return locale;
        if (name.section(QLatin1Char('_'), 0, 0) == wantedLanguage) {
            if (!withTerritory)
                return locale;
            if (!sameLanguage)
                sameLanguage = locale;
        }
    }
    if (sameLanguageWillDo)
        return sameLanguage;
    return std::nullopt;
}

bool TtsSpeech::linked()
{
    if (_link)
        return !_link->stuck;
    const quint64 id = ++_links;
    auto *worker = new SpeechWorker(_factory, _toList);
    auto *thread = new SpeechThread(worker);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    QObject *context = _context.get();
    // News of an engine given up on is dropped.
    const auto current = [this, id] { return _link && _link->id == id; };
    QObject::connect(worker, &SpeechWorker::returned, context, [this, current] {
        if (current())
            returned();
    });
    QObject::connect(worker, &SpeechWorker::answered, context,
                     [this, current](quint64 question, bool usable, const QString &error, bool available,
                                     bool waitToRetry) {
                         if (current())
                             answered(question, usable, error, available, waitToRetry);
                     });
    QObject::connect(worker, &SpeechWorker::failed, context, [this, current](quint64 text, const QString &error) {
        if (current() && isCurrent(text))
            finish(Status::failure(error));
    });
    QObject::connect(worker, &SpeechWorker::cannotSpeak, context, [this, current](quint64 text, const QString &error) {
        if (!current())
            return;
        cannotSpeak(error);
        if (isCurrent(text))
            finish(Status::failure(error));
    });
    QObject::connect(worker, &SpeechWorker::stateChanged, context,
                     [this, current](quint64 text, int state, const QString &error) {
                         if (current() && isCurrent(text))
                             engineState(static_cast<SpeechEngine::State>(state), error);
                     });
    _link = Link{id, thread, worker};
    thread->start();
    return true;
}

template <typename Call>
void TtsSpeech::call(Call call)
{
    if (_link->calls++ == 0)
        _answerWatch->start(_toAnswer);
    QMetaObject::invokeMethod(_link->worker, std::move(call), Qt::QueuedConnection);
}

void TtsSpeech::returned()
{
    if (--_link->calls > 0) {
        _answerWatch->start(_toAnswer);
        return;
    }
    _answerWatch->stop();
    _link->stuck = false; // it came back after all
}

void TtsSpeech::answered(quint64 question, bool usable, const QString &error, bool available, bool waitToRetry)
{
    if (usable) {
        _cannotSpeak.reset();
        _nextRetry = _firstRetry;
    } else if (waitToRetry) {
        cannotSpeak(error);
    }
    // Questions failed meanwhile (a stuck engine) are no longer waiting.
    const auto asked = std::find_if(_questions.begin(), _questions.end(),
                                    [question](const Question &waiting) { return waiting.id == question; });
    if (asked == _questions.end())
        return;
    const Question done = std::move(*asked);
    _questions.erase(asked);
    done.done.complete(usable ? std::optional<bool>(available) : std::nullopt);
}

void TtsSpeech::stuck()
{
    if (!_link)
        return;
    for (const Question &question : std::exchange(_questions, {}))
        question.done.complete(std::nullopt);
    // Before a fresh engine: a service that answers again finds the
    // connection closed and reads out nothing it was handed.
    _link->worker->cutOff();
    if (_abandoned)
        _link->stuck = true;
    else
        abandon();
    finish(Status::failure(notAnswering()));
}

void TtsSpeech::abandon()
{
    _answerWatch->stop();
    SpeechThread *thread = _link->thread;
    _link->worker->drop();
    // Connected before quit(): a worker that is merely slow may end at once.
    QObject::connect(thread, &QThread::finished, _context.get(), [this] { abandonedEnded(); });
    thread->quit();
    _abandoned = thread;
    _link.reset();
}

void TtsSpeech::abandonedEnded()
{
    _abandoned = nullptr;
    // The engine that got stuck meanwhile can be given up on now.
    if (_link && _link->stuck)
        abandon();
}

QCoro::Task<std::optional<bool>> TtsSpeech::isLanguageAvailable(QString language)
{
    if (waitingToRetry() || !linked())
        co_return std::nullopt;
    Completion<std::optional<bool>> done;
    const quint64 id = ++_asked;
    _questions.push_back(Question{id, language, done});
    SpeechWorker *worker = _link->worker;
    call([worker, id, language] { worker->ask(id, language); });
    // Nothing of `this` is touched after the wait: the object may be gone.
    co_return co_await done;
}

Status TtsSpeech::setLanguage(const QString &language)
{
    if (normalized(language).isEmpty())
        return Status::failure(QStringLiteral("no voice for ") + language);
    _settings.language = language;
    return Status::success();
}

Status TtsSpeech::setRate(double rate)
{
    if (!std::isfinite(rate))
        return Status::failure(QStringLiteral("not a rate"));
    _settings.rate = qtRate(rate);
    return Status::success();
}

Status TtsSpeech::setVolume(double volume)
{
    if (!std::isfinite(volume))
        return Status::failure(QStringLiteral("not a volume"));
    _settings.volume = std::clamp(volume, 0.0, 1.0);
    return Status::success();
}

QCoro::Task<Status> TtsSpeech::speak(QString text)
{
    if (text.trimmed().isEmpty())
        co_return Status::success(); // nothing to say; engines ignore it without a word
    Completion<Status> done;
    _queue.push_back(Utterance{text, done});
    startNext();
    // Nothing of `this` is touched after the wait: the object may be gone.
    co_return co_await done;
}

void TtsSpeech::startNext()
{
    if (_current || _queue.empty())
        return;
    _current = std::move(_queue.front());
    _queue.pop_front();
    _currentStarted = false;
    if (const std::optional<QString> why = waitingToRetry()) {
        finish(Status::failure(*why));
        return;
    }
    if (!linked()) {
        finish(Status::failure(notAnswering()));
        return;
    }
    _watchdog->start(_toStart);
    SpeechWorker *worker = _link->worker;
    _current->number = ++_texts;
    call([worker, number = _current->number, text = _current->text, settings = _settings] {
        worker->say(number, text, settings);
    });
}

void TtsSpeech::engineState(SpeechEngine::State state, const QString &error)
{
    if (!_current)
        return;
    switch (state) {
    case SpeechEngine::State::Speaking:
        _cannotSpeak.reset();
        _nextRetry = _firstRetry;
        if (!_currentStarted) {
            _currentStarted = true;
            // Generous for speech at the app's slow rate (some 12 letters a second).
            _watchdog->start(_toFinish + std::chrono::milliseconds(150) * _current->text.size());
        }
        break;
    case SpeechEngine::State::Ready:
        if (_currentStarted)
            finish(Status::success());
        break;
    case SpeechEngine::State::Error:
        finish(Status::failure(error.isEmpty() ? QStringLiteral("the speech engine failed") : error));
        break;
    case SpeechEngine::State::Paused:
        break;
    }
}

void TtsSpeech::stop()
{
    if (!_current)
        return;
    finish(Status::failure(QStringLiteral("stopped")));
    cancelInEngine();
}

void TtsSpeech::cancelInEngine()
{
    if (_link && !_link->stuck) {
        SpeechWorker *worker = _link->worker;
        call([worker] { worker->stop(); });
    }
}

void TtsSpeech::finish(Status status)
{
    if (!_current)
        return;
    _watchdog->stop();
    const Utterance done = std::move(*_current);
    _current.reset();
    // Given up on, it is not handed over late (once more to a fresh engine).
    if (_link && done.number != 0)
        _link->worker->settled(done.number);
    done.done.complete(std::move(status));
    // The next text starts from the event loop, outside the engine's news.
    QMetaObject::invokeMethod(_context.get(), [this] { startNext(); }, Qt::QueuedConnection);
}

} // namespace velmora::platform_linux
