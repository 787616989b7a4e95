#pragma once

#include "platform/platform.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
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

    // Whether a read, write or removal is still under way (the app waits for
    // them before it ends, so that a setting just changed is kept).
    bool busy() const { return *_pending > 0; }

private:
    // Counts one store operation for as long as it runs.
    class Pending {
    public:
        explicit Pending(std::shared_ptr<int> count) : _count(std::move(count)) { ++*_count; }
        ~Pending() { --*_count; }
        Pending(const Pending &) = delete;
        Pending &operator=(const Pending &) = delete;

    private:
        std::shared_ptr<int> _count;
    };

    platform::SecureStore *_store;
    std::shared_ptr<int> _pending = std::make_shared<int>(0);
};

} // namespace velmora
