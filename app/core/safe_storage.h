#pragma once

#include "platform/platform.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>

namespace velmora {

// The app's few text settings in the encrypted per-user store. A failing
// store never stops the app: a read counts as absent, a write or removal is
// lost, and each failure writes one line to the debug log.
class SafeStorage {
public:
    explicit SafeStorage(platform::SecureStore *store) : _store(store) {}

    QCoro::Task<std::optional<QString>> read(QString key) const;
    QCoro::Task<> write(QString key, QString value) const;
    QCoro::Task<> remove(QString key) const;

    // A switch: only "0" turns it off.
    QCoro::Task<bool> readSwitch(QString key) const;

private:
    platform::SecureStore *_store;
};

} // namespace velmora
