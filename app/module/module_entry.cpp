// The module's one exported entry: the table through which the launcher
// starts and shuts down the app.

#include "core/app_entry.h"

#include <QtGlobal>

#include <cstdio>

namespace {

// No C++ exception may cross into the launcher.
bool start(const velmora::AppHost *host, const velmora::platform::PlatformServices *services,
           const QStringList *arguments)
{
    if (!host || !services || !arguments)
        return false;
    try {
        return velmora::startApp(*host, *services, *arguments);
    } catch (...) {
        std::fputs("App: not started (an exception left the start)\n", stderr);
        return false;
    }
}

void shutdown()
{
    try {
        velmora::shutdownApp();
    } catch (...) {
        std::fputs("App: not shut down cleanly (an exception left the shutdown)\n", stderr);
    }
}

constexpr VelmoraAppModule kModule{VELMORA_APP_ABI_VERSION, &start, &shutdown};

} // namespace

extern "C" Q_DECL_EXPORT const VelmoraAppModule *velmora_app_module()
{
    return &kModule;
}
