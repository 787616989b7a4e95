#pragma once

// What passes between the launcher and the app module. Plain data and
// function pointers only: neither side frees what the other owns, and no C++
// exception crosses.

#include "platform/platform.h"

#include <QString>
#include <QStringList>

namespace velmora {

// What the launcher tells the app about itself.
struct AppHost {
    QString programPath; // the running program file
    QString dataDir;     // the "data" folder next to it (module and assets)
    // Called by the app once its first layout has been made, so the
    // launcher can show the window (maximised unless "--hidden").
    void (*firstLayoutDone)(void *context) = nullptr;
    void *context = nullptr;
};

// The app's entry and its end, inside the static library. `start` takes the
// command-line arguments without the program path. It returns false when the
// app could not be made.
bool startApp(const AppHost &host, const platform::PlatformServices &services, const QStringList &arguments);
void shutdownApp();

} // namespace velmora

extern "C" {

// Bumped whenever anything in this header or in platform/platform.h changes.
#define VELMORA_APP_ABI_VERSION 2

struct VelmoraAppModule {
    int abiVersion;
    bool (*start)(const velmora::AppHost *host, const velmora::platform::PlatformServices *services,
                  const QStringList *arguments);
    void (*shutdown)();
};

// The module's one exported entry ("velmora_app_module").
typedef const VelmoraAppModule *(*VelmoraAppModuleEntry)();
}
