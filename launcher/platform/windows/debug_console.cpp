#include "platform/windows/debug_console.h"

#include "platform/windows/win32.h"

#include <cstdio>
#include <io.h>
#include <iostream>

namespace velmora::windows {

namespace {

bool leadsNowhere(DWORD which)
{
    const HANDLE handle = GetStdHandle(which);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE;
}

// Reopens standard output and error on the console; when a stream cannot be
// reopened, it shares standard output's descriptor.
void pointAtConsole(bool output, bool error)
{
    FILE *reopened = nullptr;
    if (output && freopen_s(&reopened, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (error && freopen_s(&reopened, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    // The C++ streams follow the reopened C streams.
    std::ios::sync_with_stdio();
}

} // namespace

void AttachDebugConsole()
{
    if (!AllocConsole())
        return;
    pointAtConsole(true, true);
}

void AttachConsoleForDebugOutput()
{
    const bool output = leadsNowhere(STD_OUTPUT_HANDLE);
    const bool error = leadsNowhere(STD_ERROR_HANDLE);
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (output || error)
            pointAtConsole(output, error);
        return;
    }
    if (IsDebuggerPresent())
        AttachDebugConsole();
}

} // namespace velmora::windows
