#pragma once

// What passes between the launcher and the platform module beside it
// ("data/platform.so"): the Linux back-ends whose libraries the window's
// first frame does not need (QtKeychain, QtTextToSpeech, QCoro's D-Bus
// support), so that the program loads them at their first use instead of
// before main(). Plain data and function pointers only; no C++ exception
// crosses.

#include "platform/platform.h"

extern "C" {

// Bumped whenever anything in this header or in platform/platform.h changes.
#define VELMORA_PLATFORM_ABI_VERSION 2

// Each maker returns a new object that the caller owns and deletes, or
// nullptr when it could not be made.
struct VelmoraPlatformModule {
    int abiVersion;
    velmora::platform::SecureStore *(*makeStore)();
    velmora::platform::Speech *(*makeSpeech)();
    velmora::platform::Notifications *(*makeNotifications)();
    velmora::platform::LocalAuth *(*makeAuth)();
};

// The module's one exported entry ("velmora_platform_module").
typedef const VelmoraPlatformModule *(*VelmoraPlatformModuleEntry)();
}
