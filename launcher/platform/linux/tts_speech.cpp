#include "platform/linux/tts_speech.h"

#include "platform/linux/qt_speech_engine.h"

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

} // namespace

TtsSpeech::TtsSpeech(EngineFactory factory)
    : _factory(std::move(factory)), _context(std::make_unique<QObject>())
{
    if (!_factory)
        _factory = [] { return std::make_unique<QtSpeechEngine>(); };
    _watchdog = new QTimer(_context.get());
    _watchdog->setSingleShot(true);
    QObject::connect(_watchdog, &QTimer::timeout, _context.get(), [this] {
        finish(Status::failure(_currentStarted ? QStringLiteral("the speech did not end in time")
                                               : QStringLiteral("the speech engine did not start speaking")));
    });
}

TtsSpeech::~TtsSpeech()
{
    if (_engine)
        _engine->setStateListener({});
    const Status ended = Status::failure(QStringLiteral("speech was shut down"));
    if (_current)
        _current->done.complete(ended);
    for (const Utterance &waiting : _queue)
        waiting.done.complete(ended);
}

void TtsSpeech::setTimeLimits(std::chrono::milliseconds toStart, std::chrono::milliseconds toFinish)
{
    _toStart = toStart;
    _toFinish = toFinish;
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

SpeechEngine *TtsSpeech::engine()
{
    if (!_engine) {
        _engine = _factory();
        _engine->setStateListener([this](SpeechEngine::State state) { engineState(state); });
    }
    return _engine.get();
}

QCoro::Task<std::optional<bool>> TtsSpeech::isLanguageAvailable(QString language)
{
    SpeechEngine *speech = engine();
    if (!speech->isUsable())
        co_return std::nullopt;
    co_return pickLocale(speech->availableLocales(), language, false).has_value();
}

Status TtsSpeech::setLanguage(const QString &language)
{
    SpeechEngine *speech = engine();
    if (!speech->isUsable())
        return Status::failure(speech->errorString());
    const std::optional<QLocale> locale = pickLocale(speech->availableLocales(), language, true);
    if (!locale)
        return Status::failure(QStringLiteral("no voice for ") + language);
    if (!speech->setLocale(*locale))
        return Status::failure(QStringLiteral("the speech engine refused the language ") + locale->name());
    return Status::success();
}

Status TtsSpeech::setRate(double rate)
{
    if (!std::isfinite(rate))
        return Status::failure(QStringLiteral("not a rate"));
    SpeechEngine *speech = engine();
    if (!speech->isUsable())
        return Status::failure(speech->errorString());
    speech->setRate(qtRate(rate));
    return Status::success();
}

Status TtsSpeech::setVolume(double volume)
{
    if (!std::isfinite(volume))
        return Status::failure(QStringLiteral("not a volume"));
    SpeechEngine *speech = engine();
    if (!speech->isUsable())
        return Status::failure(speech->errorString());
    speech->setVolume(std::clamp(volume, 0.0, 1.0));
    return Status::success();
}

QCoro::Task<Status> TtsSpeech::speak(QString text)
{
    if (text.trimmed().isEmpty())
        co_return Status::success(); // nothing to say; engines ignore it without a word
    SpeechEngine *speech = engine();
    if (!speech->isUsable())
        co_return Status::failure(speech->errorString());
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
    _watchdog->start(_toStart);
    // The engine may answer at once (an error inside say()); finish() then
    // schedules the next text.
    _engine->say(_current->text);
}

void TtsSpeech::engineState(SpeechEngine::State state)
{
    if (!_current)
        return;
    switch (state) {
    case SpeechEngine::State::Speaking:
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
        finish(Status::failure(_engine->errorString()));
        break;
    case SpeechEngine::State::Paused:
        break;
    }
}

void TtsSpeech::stop()
{
    if (!_current)
        return;
    // Finished first: the engine may report Ready from inside stop().
    finish(Status::failure(QStringLiteral("stopped")));
    if (_engine)
        _engine->stop();
}

void TtsSpeech::finish(Status status)
{
    if (!_current)
        return;
    _watchdog->stop();
    const Utterance done = std::move(*_current);
    _current.reset();
    done.done.complete(std::move(status));
    // The next text starts from the event loop, outside the engine's signal.
    QMetaObject::invokeMethod(_context.get(), [this] { startNext(); }, Qt::QueuedConnection);
}

} // namespace velmora::platform_linux
