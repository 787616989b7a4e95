#pragma once

#include "platform/platform.h"

namespace velmora::platform_linux {

// The secure store on QtKeychain: the Secret Service (gnome-keyring, KWallet)
// on Linux, never a plain-text fallback. One entry per key under the service
// name "Orvanest.Velmora". Values are never logged.
class KeychainStore final : public platform::SecureStore {
public:
    static constexpr const char *kService = "Orvanest.Velmora";

    QCoro::Task<ReadResult> read(QString key) override;
    QCoro::Task<platform::Status> write(QString key, QString value) override;
    QCoro::Task<platform::Status> remove(QString key) override;
};

} // namespace velmora::platform_linux
