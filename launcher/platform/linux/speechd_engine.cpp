#include "platform/linux/speechd_engine.h"

#include <QByteArray>
#include <QSet>
#include <QSocketNotifier>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace velmora::platform_linux {

namespace {

using Failure = SsipConnection::Failure;
using Reply = SsipConnection::Reply;

// The service's news of a text.
constexpr int kBegun = 701;
constexpr int kEnded = 702;
constexpr int kCancelled = 703;

// A module whose list of voices holds the service too long to be read:
// espeak-ng's lists each language with each of its variants.
bool listTooLong(const QByteArray &module)
{
    return module == "espeak-ng";
}

} // namespace

SpeechdEngine::SpeechdEngine()
{
    // The whole connect, the service's start and the questions below
    // included, takes the connect limit at most.
    const auto deadline = std::chrono::steady_clock::now() + kConnectLimit;
    const auto left = [deadline] {
        return std::clamp(std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
                          std::chrono::milliseconds(0), kReplyLimit);
    };
    // Starts the service when it is not running, as its own tools do.
    QString error;
    _ssip = SsipConnection::open("main", true, kConnectLimit, &_openFailure, &error);
    if (!_ssip) {
        _error = error;
        return;
    }
    _ssip->setNewsListener([this](const SsipConnection::News &news) { this->news(news); });
    for (const char *line : {"SET SELF NOTIFICATION BEGIN on", "SET SELF NOTIFICATION END on",
                             "SET SELF NOTIFICATION CANCEL on", "SET SELF PRIORITY MESSAGE"}) {
        if (_ssip->command(line, left()).code == 0)
            break;
    }
    const Reply modules = _ssip->command("LIST OUTPUT_MODULES", left());
    for (const QByteArray &module : modules.lines)
        _hasModule = _hasModule || module.trimmed() != "dummy";
    const Reply module = _ssip->command("GET OUTPUT_MODULE", left());
    if (module.ok() && !module.lines.isEmpty())
        _readsList = !listTooLong(module.lines.first().trimmed());
    if (_ssip->closed()) {
        // It ended, or stopped answering, while we asked.
        _openFailure = _ssip->failure();
        _error = _ssip->failureText();
        _ssip.reset();
        _hasModule = false;
        return;
    }
    if (!_hasModule)
        _error = QStringLiteral("speech-dispatcher has no speech module");
    // News that comes while no call is in here is read from the event loop
    // (the engine's thread has one; a thread without one reads news only
    // with the replies).
    if (QThread::currentThread()->eventDispatcher()) {
        _notifier = std::make_unique<QSocketNotifier>(_ssip->socket(), QSocketNotifier::Read);
        QObject::connect(_notifier.get(), &QSocketNotifier::activated, _notifier.get(), [this] {
            _ssip->readNews();
            if (_ssip->closed()) {
                _notifier->setEnabled(false);
                connectionLost();
            }
        });
    }
}

SpeechdEngine::~SpeechdEngine() = default;

bool SpeechdEngine::isUsable() const
{
    return _ssip && _hasModule;
}

bool SpeechdEngine::live() const
{
    return isUsable() && !_ssip->closed();
}

bool SpeechdEngine::lost() const
{
    return isUsable() && (_refused.load() || _ssip->closed());
}

bool SpeechdEngine::mayAnswerSoon() const
{
    return !_ssip && (_openFailure == Failure::NotAnswering || _openFailure == Failure::StartUnfinished);
}

SpeechEngine::State SpeechdEngine::state() const
{
    QMutexLocker locked(&_lock);
    return _state;
}

QString SpeechdEngine::errorString() const
{
    QMutexLocker locked(&_lock);
    return _error.isEmpty() ? QStringLiteral("the speech engine failed") : _error;
}

QList<QLocale> SpeechdEngine::languagesOf(const QByteArray &reply)
{
    QList<QLocale> languages;
    QSet<QByteArray> seen;
    for (const QByteArray &line : reply.split('\n')) {
        if (line.size() < 5 || line.at(3) != '-')
            continue;
        const QList<QByteArray> fields = line.mid(4).trimmed().split('\t');
        if (fields.size() < 2 || fields.at(1).isEmpty() || seen.contains(fields.at(1)))
            continue;
        seen.insert(fields.at(1));
        const QLocale locale(QString::fromLatin1(fields.at(1)).replace(QLatin1Char('-'), QLatin1Char('_')));
        if (locale.language() != QLocale::C)
            languages.append(locale);
    }
    return languages;
}

QList<QLocale> SpeechdEngine::voiceLanguages()
{
    Failure why = Failure::None;
    QString error;
    const std::unique_ptr<SsipConnection> connection =
        SsipConnection::open("voices", false, kConnectLimit, &why, &error);
    if (!connection)
        return QList<QLocale>();
    const Reply reply = connection->command("LIST SYNTHESIS_VOICES", std::chrono::seconds(30));
    if (!reply.ok())
        return QList<QLocale>();
    QByteArray lines;
    for (const QByteArray &line : reply.lines)
        lines.append(QByteArray::number(reply.code)).append('-').append(line).append('\n');
    return languagesOf(lines);
}

std::function<QList<QLocale>()> SpeechdEngine::localeLister() const
{
    if (!live())
        return [] { return QList<QLocale>(); };
    if (!_readsList)
        return {};
    // On a connection of its own, beside the engine's; the service answers
    // neither while it sends the list, which is short with other modules.
    return [] { return voiceLanguages(); };
}

bool SpeechdEngine::setLanguage(const QString &language)
{
    if (!live())
        return false;
    // The service's form, "sw-tz"; espeak-ng takes the Swahili voice for it.
    const QByteArray code = language.toLower().replace(QLatin1Char('_'), QLatin1Char('-')).toUtf8();
    if (code.isEmpty() || code.contains('\r') || code.contains('\n') || code.contains(' '))
        return false;
    const bool taken = _ssip->command("SET SELF LANGUAGE " + code, kReplyLimit).ok();
    if (_ssip->closed())
        connectionLost();
    return taken;
}

void SpeechdEngine::setRate(double rate)
{
    if (!live())
        return;
    const int value = std::clamp(int(std::lround(rate * 100)), -100, 100);
    _ssip->command("SET SELF RATE " + QByteArray::number(value), kReplyLimit);
    if (_ssip->closed())
        connectionLost();
}

void SpeechdEngine::setVolume(double volume)
{
    if (!live())
        return;
    const int value = std::clamp(int(std::lround(volume * 200 - 100)), -100, 100);
    _ssip->command("SET SELF VOLUME " + QByteArray::number(value), kReplyLimit);
    if (_ssip->closed())
        connectionLost();
}

void SpeechdEngine::say(const QString &text)
{
    if (!live()) {
        QMutexLocker locked(&_lock);
        if (_ssip && _ssip->closed())
            _error = _ssip->failureText();
        _state = State::Error;
        if (_onState)
            _onState(State::Error);
        return;
    }
    {
        QMutexLocker locked(&_lock);
        _handing = true;
        _message = 0;
        _early.clear();
    }
    // The news of the text may come before its id: it waits in _early.
    const Reply reply = _ssip->speak(text, kReplyLimit);
    const qint64 id = reply.ok() && !reply.lines.isEmpty() ? reply.lines.first().trimmed().toLongLong() : 0;
    std::vector<SsipConnection::News> early;
    {
        QMutexLocker locked(&_lock);
        _handing = false;
        early.swap(_early);
        if (id <= 0) {
            _refused.store(true);
            _error = _ssip->closed() ? _ssip->failureText() : QStringLiteral("speech-dispatcher did not take the text");
            _state = State::Error;
            if (_onState)
                _onState(State::Error);
            return;
        }
        _message = id;
    }
    for (const SsipConnection::News &news : early)
        this->news(news);
    if (_ssip->closed())
        connectionLost();
}

void SpeechdEngine::news(const SsipConnection::News &news)
{
    QMutexLocker locked(&_lock);
    if (_handing) {
        _early.push_back(news);
        return;
    }
    if (_message <= 0 || news.message != _message)
        return; // a text given up on earlier
    switch (news.code) {
    case kBegun:
        _state = State::Speaking;
        break;
    case kEnded:
        _state = State::Ready;
        _message = 0;
        break;
    case kCancelled:
        _error = QStringLiteral("the speech was cancelled");
        _state = State::Error;
        _message = 0;
        break;
    default:
        return;
    }
    if (_onState)
        _onState(_state);
}

void SpeechdEngine::connectionLost()
{
    QMutexLocker locked(&_lock);
    if (_message <= 0)
        return; // no text waits: the next call finds the engine lost
    _message = 0;
    _error = _ssip->failureText();
    _state = State::Error;
    if (_onState)
        _onState(State::Error);
}

void SpeechdEngine::stop()
{
    // This connection's texts only: other programs' speech goes on.
    if (!live())
        return;
    _ssip->command("CANCEL SELF", kReplyLimit);
    if (_ssip->closed())
        connectionLost();
}

void SpeechdEngine::setStateListener(std::function<void(State)> onState)
{
    QMutexLocker locked(&_lock);
    _onState = std::move(onState);
}

void SpeechdEngine::cutOff()
{
    // The service that answers again reads a closed connection: a text whose
    // hand-over it had not answered is dropped with it.
    if (_ssip)
        _ssip->cutOff();
}

} // namespace velmora::platform_linux
