/*
 * Holds the platform services pointer and falls back to a default-built struct while none is set.
 */
#include "ui/common/services.h"

namespace velmora {

namespace {

const platform::PlatformServices *current = nullptr;

} // namespace

const platform::PlatformServices &services()
{
    static const platform::PlatformServices none;
    return current ? *current : none;
}

void setServices(const platform::PlatformServices *services)
{
    current = services;
}

} // namespace velmora
