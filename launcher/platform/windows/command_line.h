#pragma once

// Plain C++ over the Win32 API; no Qt.

#include <string>
#include <vector>

namespace velmora::windows {

// One UTF-16 text as UTF-8. A missing text, the empty text and a text that
// cannot be converted (an unpaired surrogate) all give the empty text.
std::string Utf8FromWide(const wchar_t *text);

// The process's own arguments (GetCommandLineW split by CommandLineToArgvW,
// Windows' rules for quotes and backslashes) in UTF-8 and in their order,
// without the first one (the program path). Empty when the command line
// cannot be split.
std::vector<std::string> CommandLineArgumentsUtf8();

} // namespace velmora::windows
