#pragma once

#include "platform/platform.h"

namespace velmora {

// The platform services the launcher handed over at start. Before they are
// set (and after they are cleared) every pointer in the answer is null.
const platform::PlatformServices &services();

// Called by the app's start with the launcher's services and by its shutdown
// with nullptr. The struct must outlive its use here.
void setServices(const platform::PlatformServices *services);

} // namespace velmora
