/*
 * Local verification that is never offered: support is a definite false rather than unknown, and
 * every authentication fails.
 */
#include "platform/linux/no_local_auth.h"

namespace velmora::platform_linux {

QCoro::Task<std::optional<bool>> NoLocalAuth::isSupported()
{
    co_return false;
}

QCoro::Task<bool> NoLocalAuth::authenticate(QString)
{
    co_return false;
}

} // namespace velmora::platform_linux
