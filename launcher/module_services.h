#pragma once

#include "platform/platform.h"

#include <QString>

#include <memory>

class QLibrary;
struct VelmoraPlatformModule;

namespace velmora::launcher {

// The platform module beside the program ("data/platform.so",
// platform/linux/backend_module.h) with the back-ends whose libraries the
// window's first frame does not need. Loaded at the first call of any of its
// services, never before; it then stays loaded until the process ends. A
// module that cannot be loaded is said once in the log, and its services
// fail every call.
class PlatformModule {
public:
    static QString fileName();

    explicit PlatformModule(QString path);
    ~PlatformModule();
    PlatformModule(const PlatformModule &) = delete;
    PlatformModule &operator=(const PlatformModule &) = delete;

    // Loads the module at the first call; nullptr when it cannot be loaded.
    const VelmoraPlatformModule *table();
    // Whether it has been loaded (for tests and the benchmark).
    bool isLoaded() const { return _table != nullptr; }
    // Why it could not be loaded; empty while it could or was not tried.
    QString error() const { return _error; }

private:
    QString _path;
    std::unique_ptr<QLibrary> _library;
    const VelmoraPlatformModule *_table = nullptr;
    bool _tried = false;
    QString _error;
};

// One back-end of the module, made at its first use.
template <typename Service>
class ModuleService {
public:
    using Maker = Service *(*VelmoraPlatformModule::*)();

    ModuleService(PlatformModule &module, Maker maker) : _module(module), _maker(maker) {}

    // The back-end, made now if it was not yet; nullptr when it cannot be.
    Service *get();
    QString why() const;

private:
    PlatformModule &_module;
    Maker _maker;
    std::unique_ptr<Service> _made;
    bool _tried = false;
};

// What the app is given in place of the module's back-ends: each call goes on
// to the back-end, which the first call makes; without one it fails.
class ModuleStore final : public platform::SecureStore {
public:
    explicit ModuleStore(PlatformModule &module);
    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<platform::Status> write(QString key, QString value) override;
    QCoro::Task<platform::Status> remove(QString key) override;

private:
    ModuleService<platform::SecureStore> _store;
};

class ModuleSpeech final : public platform::Speech {
public:
    explicit ModuleSpeech(PlatformModule &module);
    QCoro::Task<std::optional<bool>> isLanguageAvailable(QString language) override;
    platform::Status setLanguage(const QString &language) override;
    platform::Status setRate(double rate) override;
    platform::Status setVolume(double volume) override;
    QCoro::Task<platform::Status> speak(QString text) override;
    void stop() override;

private:
    ModuleService<platform::Speech> _speech;
};

class ModuleNotifications final : public platform::Notifications {
public:
    explicit ModuleNotifications(PlatformModule &module);
    QCoro::Task<platform::Status> init(std::function<void(std::optional<QString> payload)> onClick) override;
    QCoro::Task<platform::Status> show(platform::DesktopNotification note) override;
    QCoro::Task<platform::Status> removeAll() override;

private:
    ModuleService<platform::Notifications> _notifications;
};

class ModuleAuth final : public platform::LocalAuth {
public:
    explicit ModuleAuth(PlatformModule &module);
    QCoro::Task<std::optional<bool>> isSupported() override;
    QCoro::Task<platform::Verification> authenticate(QString reason) override;

private:
    ModuleService<platform::LocalAuth> _auth;
};

} // namespace velmora::launcher
