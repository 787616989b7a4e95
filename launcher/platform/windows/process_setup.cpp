/*
 * Prepares the calling thread's COM apartment and the process's app user model id, and undoes the
 * COM part on request.
 */
#include "platform/windows/process_setup.h"

#include "platform/windows/win32.h"

#include <objbase.h>
#include <shobjidl.h>

namespace velmora::windows {

bool InitializeProcess()
{
    // S_FALSE, when this thread already had an apartment, still counts as success and still needs
    // its CoUninitialize; a different apartment type fails.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // Set whatever COM's outcome; its result is not checked.
    SetCurrentProcessExplicitAppUserModelID(kAppUserModelId);
    return SUCCEEDED(com);
}

void UninitializeProcess()
{
    CoUninitialize();
}

} // namespace velmora::windows
