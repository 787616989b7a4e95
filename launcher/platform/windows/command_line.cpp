/*
 * Converts the process's UTF-16 command-line arguments to UTF-8 strings with WideCharToMultiByte.
 */
#include "platform/windows/command_line.h"

#include "platform/windows/win32.h"

#include <shellapi.h>

#include <cwchar>

namespace velmora::windows {

std::string Utf8FromWide(const wchar_t *text)
{
    if (!text)
        return {};
    // With length -1 the count includes the terminating NUL, so 1 means an empty text and 0 a
    // failure, such as an invalid character.
    const int needed = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (needed <= 1)
        return {};
    std::string utf8(static_cast<std::size_t>(needed - 1), '\0');
    const int length = static_cast<int>(std::wcslen(text));
    // Passing the length without the NUL writes only the characters, into the needed - 1 bytes
    // reserved.
    const int written =
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, length, utf8.data(), needed - 1, nullptr, nullptr);
    if (written <= 0)
        return {};
    utf8.resize(static_cast<std::size_t>(written));
    return utf8;
}

std::vector<std::string> CommandLineArgumentsUtf8()
{
    int count = 0;
    wchar_t **split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!split)
        return {};
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(Utf8FromWide(split[i]));
    // CommandLineToArgvW allocates the array with LocalAlloc; an argument that fails to convert
    // stays in place as an empty string.
    LocalFree(split);
    return arguments;
}

} // namespace velmora::windows
