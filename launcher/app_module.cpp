/*
 * Loads the app's library, resolves its single entry function and accepts the returned module
 * table only when its ABI version matches and both start and shutdown are set; on any failure load
 * fills `why` and `_module` stays null. start and shutdown then call into that table, so they act
 * only after a successful load.
 */
#include "app_module.h"

#include <QLibrary>

namespace velmora::launcher {

QString AppModule::fileName()
{
#ifdef Q_OS_WIN
    return QStringLiteral("app.dll");
#else
    return QStringLiteral("app.so");
#endif
}

AppModule::AppModule() = default;

// QLibrary's destructor leaves the module loaded.
AppModule::~AppModule() = default;

bool AppModule::load(const QString &path, QString *why)
{
    // The library object is kept even when a later check fails.
    _library = std::make_unique<QLibrary>(path);
    if (!_library->load()) {
        *why = _library->errorString();
        return false;
    }
    const auto entry = reinterpret_cast<VelmoraAppModuleEntry>(_library->resolve("velmora_app_module"));
    if (!entry) {
        *why = QStringLiteral("no entry velmora_app_module in ") + path;
        return false;
    }
    const VelmoraAppModule *module = entry();
    if (!module) {
        *why = QStringLiteral("no module table in ") + path;
        return false;
    }
    if (module->abiVersion != VELMORA_APP_ABI_VERSION) {
        *why = QStringLiteral("ABI version %1, expected %2 in %3")
                   .arg(module->abiVersion)
                   .arg(VELMORA_APP_ABI_VERSION)
                   .arg(path);
        return false;
    }
    if (!module->start || !module->shutdown) {
        *why = QStringLiteral("incomplete module table in ") + path;
        return false;
    }
    _module = module;
    return true;
}

bool AppModule::start(const AppHost &host, const platform::PlatformServices &services, const QStringList &arguments)
{
    // False when load did not succeed.
    return _module && _module->start(&host, &services, &arguments);
}

void AppModule::shutdown()
{
    if (!_module || _shutDown)
        return;
    // Set before the call, so shutdown runs at most once.
    _shutDown = true;
    _module->shutdown();
}

} // namespace velmora::launcher
