#include "platform/linux/speechd_engine.h"

#include <QByteArray>
#include <QSet>

#include <libspeechd.h>
#include <sys/socket.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace velmora::platform_linux {

namespace {

// The library's news names a connection only by the service's id of it, so
// the engines are found by that id. Held during a piece of news, so that an
// engine is never destroyed while its news is delivered.
std::mutex &registryLock()
{
    static std::mutex lock;
    return lock;
}

std::map<size_t, SpeechdEngine *> &registry()
{
    static std::map<size_t, SpeechdEngine *> engines;
    return engines;
}

void onNews(size_t message, size_t client, SPDNotificationType type)
{
    const std::lock_guard locked(registryLock());
    const auto found = registry().find(client);
    if (found != registry().end())
        found->second->event(message, type);
}

SPDConnection *spd(void *connection)
{
    return static_cast<SPDConnection *>(connection);
}

// A module whose list of voices holds the service too long to be read:
// espeak-ng's lists each language with each of its variants.
bool listTooLong(const char *module)
{
    return std::strcmp(module, "espeak-ng") == 0;
}

QString cutOffText()
{
    return QStringLiteral("the connection to speech-dispatcher was closed");
}

} // namespace

SpeechdEngine::SpeechdEngine()
{
    char *error = nullptr;
    // Starts the service when it is not running, as its own tools do.
    SPDConnection *connection = spd_open2("velmora", "main", nullptr, SPD_MODE_THREADED, nullptr, 1, &error);
    _connection = connection;
    if (!connection) {
        _error = error ? QString::fromUtf8(error) : QStringLiteral("speech-dispatcher could not be reached");
        std::free(error);
        return;
    }
    _client = spd_get_client_id(connection);
    {
        const std::lock_guard locked(registryLock());
        registry()[size_t(_client)] = this;
    }
    connection->callback_begin = onNews;
    connection->callback_end = onNews;
    connection->callback_cancel = onNews;
    spd_set_notification_on(connection, SPD_BEGIN);
    spd_set_notification_on(connection, SPD_END);
    spd_set_notification_on(connection, SPD_CANCEL);
    if (char **modules = spd_list_modules(connection)) {
        for (char **module = modules; *module; ++module)
            _hasModule = _hasModule || std::strcmp(*module, "dummy") != 0;
        free_spd_modules(modules);
    }
    if (!_hasModule)
        _error = QStringLiteral("speech-dispatcher has no speech module");
    if (char *module = spd_get_output_module(connection)) {
        _readsList = !listTooLong(module);
        std::free(module);
    }
}

SpeechdEngine::~SpeechdEngine()
{
    {
        const std::lock_guard locked(registryLock());
        registry().erase(size_t(_client));
    }
    // A connection cut off is left as it is: a call may still be inside the
    // library on it, and closing writes to the dead socket.
    if (_connection && !_cut.load()) {
        // The library closed the socket of a connection it found closed;
        // closing its number again could close another file that has it now.
        if (closed())
            spd(_connection)->socket = -1;
        spd_close(spd(_connection));
    }
}

bool SpeechdEngine::live() const
{
    return _connection && _hasModule && !_cut.load();
}

bool SpeechdEngine::isUsable() const
{
    return _connection && _hasModule;
}

bool SpeechdEngine::closed() const
{
    // The library's thread of news drops the stream (and closes the socket
    // with it) when a read finds the connection closed; nothing else of the
    // library says so.
    return _connection && __atomic_load_n(&spd(_connection)->stream, __ATOMIC_ACQUIRE) == nullptr;
}

bool SpeechdEngine::lost() const
{
    return isUsable() && (_refused.load() || closed());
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
    // The raw reply is read: the library's parsed list costs a second of CPU
    // for espeak-ng's 13,000 voices.
    char *error = nullptr;
    SPDConnection *connection = spd_open2("velmora", "voices", nullptr, SPD_MODE_SINGLE, nullptr, 0, &error);
    std::free(error);
    if (!connection)
        return QList<QLocale>();
    char *reply = nullptr;
    QList<QLocale> languages;
    if (spd_execute_command_with_reply(connection, "LIST SYNTHESIS_VOICES", &reply) == 0 && reply)
        languages = languagesOf(QByteArray(reply));
    std::free(reply);
    spd_close(connection);
    return languages;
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
    return spd_set_language(spd(_connection), code.constData()) == 0;
}

void SpeechdEngine::setRate(double rate)
{
    if (live())
        spd_set_voice_rate(spd(_connection), std::clamp(int(std::lround(rate * 100)), -100, 100));
}

void SpeechdEngine::setVolume(double volume)
{
    if (live())
        spd_set_volume(spd(_connection), std::clamp(int(std::lround(volume * 200 - 100)), -100, 100));
}

void SpeechdEngine::say(const QString &text)
{
    if (!live()) {
        QMutexLocker locked(&_lock);
        _error = _cut.load() ? cutOffText() : _error;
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
    const int id = spd_say(spd(_connection), SPD_MESSAGE, text.toUtf8().constData());
    std::vector<std::pair<size_t, int>> early;
    {
        QMutexLocker locked(&_lock);
        _handing = false;
        early.swap(_early);
        if (id < 0) {
            _refused.store(true);
            _error = _cut.load()  ? cutOffText()
                     : closed()   ? QStringLiteral("the connection to speech-dispatcher closed")
                                  : QStringLiteral("speech-dispatcher did not take the text");
            _state = State::Error;
            if (_onState)
                _onState(State::Error);
            return;
        }
        _message = id;
    }
    for (const auto &[message, type] : early)
        event(message, type);
}

void SpeechdEngine::event(size_t message, int type)
{
    QMutexLocker locked(&_lock);
    if (_handing) {
        _early.emplace_back(message, type);
        return;
    }
    if (_message <= 0 || message != size_t(_message))
        return; // a text given up on earlier
    switch (type) {
    case SPD_EVENT_BEGIN:
        _state = State::Speaking;
        break;
    case SPD_EVENT_END:
        _state = State::Ready;
        break;
    case SPD_EVENT_CANCEL:
        _error = QStringLiteral("the speech was cancelled");
        _state = State::Error;
        break;
    default:
        return;
    }
    if (_onState)
        _onState(_state);
}

void SpeechdEngine::stop()
{
    // This connection's texts only: other programs' speech goes on.
    if (live())
        spd_cancel(spd(_connection));
}

void SpeechdEngine::setStateListener(std::function<void(State)> onState)
{
    QMutexLocker locked(&_lock);
    _onState = std::move(onState);
}

void SpeechdEngine::cutOff()
{
    if (!_connection || _cut.exchange(true))
        return;
    // A connection found closed has its socket closed already, and the
    // number may belong to another file by now.
    if (closed())
        return;
    // The service that answers again reads a closed connection: a text whose
    // hand-over it had not answered is dropped with it.
    ::shutdown(spd(_connection)->socket, SHUT_RDWR);
}

} // namespace velmora::platform_linux
