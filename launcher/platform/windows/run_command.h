#pragma once

// Plain, portable C++: no Qt, no Win32 (also built and tested off Windows).

#include <string>
#include <vector>

namespace velmora::windows {

// One argument written so that CommandLineToArgvW reads it back unchanged:
// as it is when it is not empty and holds no blank, tab, line break or
// double quote; otherwise in double quotes, with every double quote escaped
// by a backslash and the backslashes before a double quote (or before the
// closing quote) doubled.
std::wstring QuoteArgument(const std::wstring &argument);

// The command line of the start-at-sign-in entry: the program path in double
// quotes (whether or not it holds a blank), then each argument, separated by
// one blank.
std::wstring RunCommand(const std::wstring &program, const std::vector<std::wstring> &arguments);

} // namespace velmora::windows
