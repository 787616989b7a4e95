#include "platform/windows/single_instance_mutex.h"

#include "platform/windows/command_line.h"
#include "platform/windows/win32.h"

namespace velmora::windows {

namespace {

bool TakeMutex()
{
    SetLastError(ERROR_SUCCESS);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kSingleInstanceMutexName);
    const DWORD error = GetLastError();
    if (mutex && error == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    if (!mutex && error == ERROR_ACCESS_DENIED)
        return false;
    // The first copy (or a failure, which counts as one): the handle is
    // deliberately kept open until the process ends.
    return true;
}

} // namespace

bool EnsureSingleInstance()
{
    // Asked once; later calls in the same process give the same answer
    // (a second CreateMutexW would find this process's own mutex).
    static const bool first = TakeMutex();
    return first;
}

std::string UserSessionTag()
{
    wchar_t name[257] = {};
    DWORD size = static_cast<DWORD>(sizeof name / sizeof name[0]);
    std::string user = GetUserNameW(name, &size) ? Utf8FromWide(name) : std::string();
    DWORD session = 0;
    if (!ProcessIdToSessionId(GetCurrentProcessId(), &session))
        session = 0;
    return user + "." + std::to_string(session);
}

bool AllowPipeServerToComeForward(void *pipe)
{
    ULONG server = 0;
    if (!pipe || !GetNamedPipeServerProcessId(static_cast<HANDLE>(pipe), &server))
        return false;
    return AllowSetForegroundWindow(server) != FALSE;
}

} // namespace velmora::windows
