// The platform module's one exported entry: the makers of the back-ends that
// the launcher loads at their first use.

#include "platform/linux/backend_module.h"
#include "platform/linux/dbus_notifications.h"
#include "platform/linux/keychain_store.h"
#include "platform/linux/polkit_auth.h"
#include "platform/linux/tts_speech.h"

#include <QtGlobal>

#include <cstdio>

namespace {

using namespace velmora;

// No C++ exception may cross into the launcher.
template <typename Made>
Made *made(const char *what)
{
    try {
        return new Made();
    } catch (...) {
        std::fprintf(stderr, "Platform: %s not made (an exception left its making)\n", what);
        return nullptr;
    }
}

platform::SecureStore *makeStore()
{
    return made<platform_linux::KeychainStore>("secure store");
}

platform::Speech *makeSpeech()
{
    return made<platform_linux::TtsSpeech>("speech");
}

platform::Notifications *makeNotifications()
{
    return made<platform_linux::DbusNotifications>("notifications");
}

platform::LocalAuth *makeAuth()
{
    return made<platform_linux::PolkitAuth>("local verification");
}

constexpr VelmoraPlatformModule kModule{VELMORA_PLATFORM_ABI_VERSION, &makeStore, &makeSpeech, &makeNotifications,
                                        &makeAuth};

} // namespace

extern "C" Q_DECL_EXPORT const VelmoraPlatformModule *velmora_platform_module()
{
    return &kModule;
}
