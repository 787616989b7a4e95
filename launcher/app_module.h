#pragma once

#include "core/app_entry.h"

#include <QString>

#include <memory>

class QLibrary;

namespace velmora::launcher {

// The app: a loadable module beside the program ("data/app.so", on Windows
// "data/app.dll") with the one entry "velmora_app_module". It stays loaded
// until the process ends: Qt keeps pointers into it (meta-objects,
// resources, queued deletions) past the app's shutdown.
class AppModule {
public:
    static QString fileName();

    AppModule();
    ~AppModule();
    AppModule(const AppModule &) = delete;
    AppModule &operator=(const AppModule &) = delete;

    // Loads the module and checks its entry and ABI version. On failure the
    // reason, for the log, is in `why`.
    bool load(const QString &path, QString *why);

    bool start(const AppHost &host, const platform::PlatformServices &services, const QStringList &arguments);
    // Runs the app's shutdown once, if the module was loaded.
    void shutdown();

private:
    std::unique_ptr<QLibrary> _library;
    const VelmoraAppModule *_module = nullptr;
    bool _shutDown = false;
};

} // namespace velmora::launcher
