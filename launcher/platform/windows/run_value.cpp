#include "platform/windows/run_value.h"

#include "platform/windows/win32.h"

#include <vector>

namespace velmora::windows {

bool WriteRunValue(const std::wstring &name, const std::wstring &command)
{
    const DWORD bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_SZ, command.c_str(), bytes) ==
           ERROR_SUCCESS;
}

bool RemoveRunValue(const std::wstring &name)
{
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str());
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

RunValue ReadRunValue(const std::wstring &name)
{
    // The value may change between the two calls; a few rounds settle it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        DWORD bytes = 0;
        LSTATUS status =
            RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes);
        if (status == ERROR_FILE_NOT_FOUND)
            return {true, std::nullopt};
        if (status == ERROR_UNSUPPORTED_TYPE)
            return {true, std::wstring()};
        if (status != ERROR_SUCCESS)
            return {};
        std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
        bytes = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
        status = RegGetValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), RRF_RT_REG_SZ, nullptr, buffer.data(),
                              &bytes);
        if (status == ERROR_MORE_DATA)
            continue;
        if (status == ERROR_FILE_NOT_FOUND)
            return {true, std::nullopt};
        if (status == ERROR_UNSUPPORTED_TYPE)
            return {true, std::wstring()};
        if (status != ERROR_SUCCESS)
            return {};
        return {true, std::wstring(buffer.data())};
    }
    return {};
}

} // namespace velmora::windows
