/*
 * Reads, writes and deletes per-user registry values for the Run key and its approval key. readRaw
 * does the two-call size-then-data read that both readers share, and each reader turns its status
 * into the readable, absent or present result its struct describes.
 */
#include "platform/windows/run_value.h"

#include "platform/windows/win32.h"

#include <cwchar>

namespace velmora::windows {

namespace {

// status carries the RegGetValueW outcome; bytes are filled only on ERROR_SUCCESS.
struct RawValue {
    LSTATUS status = ERROR_SUCCESS;
    std::vector<BYTE> bytes;
};

// One value's data under a key of the current user, of the types `types`
// (RRF_RT_*).
RawValue readRaw(const wchar_t *key, const std::wstring &name, DWORD types)
{
    // The value may change between the two calls; a few rounds settle it.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The first call asks only for the data's size in bytes.
        DWORD size = 0;
        // A missing key or value returns ERROR_FILE_NOT_FOUND, and a wrong type returns
        // ERROR_UNSUPPORTED_TYPE; callers tell these apart.
        LSTATUS status = RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), types, nullptr, nullptr, &size);
        if (status != ERROR_SUCCESS)
            return {status, {}};
        // Room for the terminator that a text read adds.
        std::vector<BYTE> buffer(size + sizeof(wchar_t), 0);
        // size is passed in as the buffer's capacity and comes back as the bytes actually written.
        size = static_cast<DWORD>(buffer.size());
        status = RegGetValueW(HKEY_CURRENT_USER, key, name.c_str(), types, nullptr, buffer.data(), &size);
        // The value grew after the size was read, so the next round asks again.
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            return {status, {}};
        buffer.resize(size);
        return {ERROR_SUCCESS, std::move(buffer)};
    }
    // After three rounds the read gives up; callers treat this status as unreadable.
    return {ERROR_MORE_DATA, {}};
}

} // namespace

bool WriteRunValue(const std::wstring &name, const std::wstring &command)
{
    // The byte count includes the terminator: a command of 10 characters is written as 22 bytes.
    const DWORD bytes = static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t));
    return RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str(), REG_SZ, command.c_str(), bytes) ==
           ERROR_SUCCESS;
}

bool RemoveRunValue(const std::wstring &name)
{
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, name.c_str());
    // A missing value or key counts as removed.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

RunValue ReadRunValue(const std::wstring &name)
{
    const RawValue raw = readRaw(kRunKey, name, RRF_RT_REG_SZ);
    if (raw.status == ERROR_FILE_NOT_FOUND)
        return {true, std::nullopt};
    // A value of another type is reported as an empty command, which never equals a real command.
    if (raw.status == ERROR_UNSUPPORTED_TYPE)
        return {true, std::wstring()};
    if (raw.status != ERROR_SUCCESS)
        return {};
    const auto *text = reinterpret_cast<const wchar_t *>(raw.bytes.data());
    // The length is bounded by the buffer's character count, so the text stops at the first
    // terminator or at the end of the data.
    return {true, std::wstring(text, wcsnlen(text, raw.bytes.size() / sizeof(wchar_t)))};
}

StartupApproval ReadStartupApproval(const std::wstring &name)
{
    RawValue raw = readRaw(kStartupApprovedRunKey, name, RRF_RT_REG_BINARY);
    if (raw.status == ERROR_FILE_NOT_FOUND)
        return {true, std::nullopt};
    if (raw.status == ERROR_UNSUPPORTED_TYPE)
        return {true, std::vector<unsigned char>()};
    if (raw.status != ERROR_SUCCESS)
        return {};
    return {true, std::move(raw.bytes)};
}

bool RemoveStartupApproval(const std::wstring &name)
{
    const LSTATUS status = RegDeleteKeyValueW(HKEY_CURRENT_USER, kStartupApprovedRunKey, name.c_str());
    // A missing entry or key counts as removed.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

} // namespace velmora::windows
