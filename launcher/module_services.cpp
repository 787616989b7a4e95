/*
 * Defers the platform module until one of its services is first used. Each wrapper forwards to a
 * back-end that ModuleService makes through a maker in the module's table. PlatformModule loads
 * and checks the library once, and keeps either the table or the reason it failed. Without a
 * back-end, a wrapper answers at once: a failure carrying that reason, or an empty optional or
 * "unavailable" where the interface has one. All four wrappers hold one PlatformModule by
 * reference, so it must outlive them.
 */
#include "module_services.h"

#include "platform/linux/backend_module.h"

#include <QDebug>
#include <QLibrary>

#include <utility>

namespace velmora::launcher {

using platform::Status;

namespace {

// A task that has its value at once, for a call that has no back-end.
template <typename T>
QCoro::Task<T> answered(T value)
{
    // Lets a value that is known synchronously be returned through an interface that promises a
    // task.
    co_return value;
}

} // namespace

QString PlatformModule::fileName()
{
    return QStringLiteral("platform.so");
}

PlatformModule::PlatformModule(QString path) : _path(std::move(path)) {}

// QLibrary's destructor leaves the module loaded: the objects it made may
// still be in the middle of ending (a speech thread left to end by itself).
PlatformModule::~PlatformModule() = default;

const VelmoraPlatformModule *PlatformModule::table()
{
    // The load is tried only once: a failure is kept in _error, and later calls return null
    // without retrying or logging again.
    if (_tried)
        return _table;
    _tried = true;
    // The library is created here rather than in the constructor, so nothing is opened before the
    // first use.
    _library = std::make_unique<QLibrary>(_path);
    // The chain checks, in order, the load, the entry, the ABI version and the makers; the first
    // step that fails sets _error, and table counts only if every step passes.
    const VelmoraPlatformModule *table = nullptr;
    if (!_library->load()) {
        _error = _library->errorString();
    } else if (const auto entry =
                   reinterpret_cast<VelmoraPlatformModuleEntry>(_library->resolve("velmora_platform_module"));
               !entry || !(table = entry())) {
        _error = QStringLiteral("no entry velmora_platform_module in ") + _path;
    } else if (table->abiVersion != VELMORA_PLATFORM_ABI_VERSION) {
        _error = QStringLiteral("ABI version %1, expected %2 in %3")
                     .arg(table->abiVersion)
                     .arg(VELMORA_PLATFORM_ABI_VERSION)
                     .arg(_path);
    } else if (!table->makeStore || !table->makeSpeech || !table->makeNotifications || !table->makeAuth) {
        _error = QStringLiteral("incomplete module table in ") + _path;
    } else {
        _table = table;
        return _table;
    }
    // This is reached only on the first call that fails, so the failure is logged once.
    qWarning().noquote() << "Launcher: platform module not loaded (" + _error + ")";
    return nullptr;
}

template <typename Service>
Service *ModuleService<Service>::get()
{
    // std::exchange sets _tried and returns its old value, so the maker runs at most once; if it
    // returned null, every later get() returns null too.
    if (!std::exchange(_tried, true)) {
        if (const VelmoraPlatformModule *table = _module.table())
            _made.reset((table->*_maker)());
    }
    return _made.get();
}

template <typename Service>
QString ModuleService<Service>::why() const
{
    const QString error = _module.error();
    // For example, this gives "the platform module is missing: incomplete module table in <path>";
    // when the error is empty (the module loaded but its maker gave null), only the first part is
    // returned.
    return QStringLiteral("the platform module is missing") + (error.isEmpty() ? QString() : QStringLiteral(": ") + error);
}

ModuleStore::ModuleStore(PlatformModule &module) : _store(module, &VelmoraPlatformModule::makeStore) {}

QCoro::Task<platform::SecureStore::ReadResult> ModuleStore::read(QString key)
{
    if (platform::SecureStore *store = _store.get())
        return store->read(std::move(key));
    // The failure comes with no value.
    return answered(ReadResult{Status::failure(_store.why()), std::nullopt});
}

QCoro::Task<Status> ModuleStore::write(QString key, QString value)
{
    if (platform::SecureStore *store = _store.get())
        return store->write(std::move(key), std::move(value));
    return answered(Status::failure(_store.why()));
}

QCoro::Task<Status> ModuleStore::remove(QString key)
{
    if (platform::SecureStore *store = _store.get())
        return store->remove(std::move(key));
    return answered(Status::failure(_store.why()));
}

ModuleSpeech::ModuleSpeech(PlatformModule &module) : _speech(module, &VelmoraPlatformModule::makeSpeech) {}

QCoro::Task<std::optional<bool>> ModuleSpeech::isLanguageAvailable(QString language)
{
    if (platform::Speech *speech = _speech.get())
        return speech->isLanguageAvailable(std::move(language));
    // An empty optional means the answer is unknown, which is not the same as false.
    return answered(std::optional<bool>());
}

Status ModuleSpeech::setLanguage(const QString &language)
{
    platform::Speech *speech = _speech.get();
    // The setters are synchronous, so their failure is returned directly rather than through a
    // task.
    return speech ? speech->setLanguage(language) : Status::failure(_speech.why());
}

Status ModuleSpeech::setRate(double rate)
{
    platform::Speech *speech = _speech.get();
    return speech ? speech->setRate(rate) : Status::failure(_speech.why());
}

Status ModuleSpeech::setVolume(double volume)
{
    platform::Speech *speech = _speech.get();
    return speech ? speech->setVolume(volume) : Status::failure(_speech.why());
}

QCoro::Task<Status> ModuleSpeech::speak(QString text)
{
    if (platform::Speech *speech = _speech.get())
        return speech->speak(std::move(text));
    return answered(Status::failure(_speech.why()));
}

void ModuleSpeech::stop()
{
    // Without a back-end nothing was started, so stop does nothing.
    if (platform::Speech *speech = _speech.get())
        speech->stop();
}

ModuleNotifications::ModuleNotifications(PlatformModule &module)
    : _notifications(module, &VelmoraPlatformModule::makeNotifications)
{
}

QCoro::Task<Status> ModuleNotifications::init(std::function<void(std::optional<QString>)> onClick)
{
    if (platform::Notifications *notifications = _notifications.get())
        return notifications->init(std::move(onClick));
    return answered(Status::failure(_notifications.why()));
}

QCoro::Task<Status> ModuleNotifications::show(platform::DesktopNotification note)
{
    if (platform::Notifications *notifications = _notifications.get())
        return notifications->show(std::move(note));
    return answered(Status::failure(_notifications.why()));
}

QCoro::Task<Status> ModuleNotifications::removeAll()
{
    if (platform::Notifications *notifications = _notifications.get())
        return notifications->removeAll();
    return answered(Status::failure(_notifications.why()));
}

ModuleAuth::ModuleAuth(PlatformModule &module) : _auth(module, &VelmoraPlatformModule::makeAuth) {}

QCoro::Task<std::optional<bool>> ModuleAuth::isSupported()
{
    if (platform::LocalAuth *auth = _auth.get())
        return auth->isSupported();
    // As with language availability, an empty optional means support is unknown.
    return answered(std::optional<bool>());
}

QCoro::Task<platform::Verification> ModuleAuth::authenticate(QString reason)
{
    if (platform::LocalAuth *auth = _auth.get())
        return auth->authenticate(std::move(reason));
    // Without the module nothing can ask.
    return answered(platform::Verification::unavailable);
}

} // namespace velmora::launcher
