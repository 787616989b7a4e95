#include "platform/windows/run_command.h"

namespace velmora::windows {

std::wstring QuoteArgument(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            quoted.append(backslashes * 2 + 1, L'\\');
        else
            quoted.append(backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring RunCommand(const std::wstring &program, const std::vector<std::wstring> &arguments)
{
    // The program path follows the rules of the first element: everything up
    // to the closing quote, backslashes as they are (a path holds no quote).
    std::wstring command = L"\"" + program + L"\"";
    for (const std::wstring &argument : arguments)
        command += L" " + QuoteArgument(argument);
    return command;
}

} // namespace velmora::windows
