/*
 * Recognises toast activation in two ways: by a marker among the program's arguments and by the
 * shape of a toast's launch string. It builds the command line a toast server is started with, and
 * converts class ids between text and ClassId. It also decides whether a shortcut's target, app
 * user model id and activator differ from the wanted ones.
 */
#include "platform/windows/toast_activation.h"

#include "platform/windows/run_command.h"

#include <algorithm>

namespace velmora::windows {

namespace {

// A launch string is "p" followed by the payload, so the payload gets one character less than the
// whole.
constexpr std::size_t kMaxPayload = kMaxToastLaunch - 1;

bool isPayloadCharacter(wchar_t c)
{
    // Lowercase ASCII letters only, so "pAB" is not a launch string even though hexValue accepts
    // both cases.
    return (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_' || c == L'-';
}

int hexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// `digits` hexadecimal digits from `text` at `at`.
std::optional<std::uint32_t> hexNumber(std::wstring_view text, std::size_t at, std::size_t digits)
{
    std::uint32_t value = 0;
    for (std::size_t i = at; i < at + digits; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0)
            return std::nullopt;
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return value;
}

wchar_t foldAscii(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool samePath(const std::wstring &a, const std::wstring &b)
{
    // ASCII letters are compared without case, and strings of different lengths never match.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return foldAscii(x) == foldAscii(y); });
}

} // namespace

bool StartedForToast(const std::vector<std::string> &arguments)
{
    // The marker must appear as a whole argument, in any position.
    return std::find(arguments.begin(), arguments.end(), kToastActivatedArgument) != arguments.end();
}

std::wstring ToastServerCommand(const std::wstring &program)
{
    const std::string marker = kToastActivatedArgument;
    // Each char of the marker becomes one wchar_t, which keeps ASCII text as it is.
    return RunCommand(program, {std::wstring(marker.begin(), marker.end())});
}

bool IsToastLaunch(std::wstring_view launch)
{
    // "n" alone is accepted; otherwise "p" must be followed by 1 to kMaxPayload payload
    // characters, so "p" fails and "pab_1" passes.
    if (launch == L"n")
        return true;
    if (launch.size() < 2 || launch.size() > kMaxPayload + 1 || launch.front() != L'p')
        return false;
    return std::all_of(launch.begin() + 1, launch.end(), isPayloadCharacter);
}

std::optional<ClassId> ParseClassId(std::wstring_view text)
{
    // Braces are optional; only a matching pair is stripped, and other lengths fall through to the
    // check below.
    if (text.size() == 38 && text.front() == L'{' && text.back() == L'}')
        text = text.substr(1, 36);
    // The hyphens are checked here, so the byte offsets below skip position 23.
    if (text.size() != 36 || text[8] != L'-' || text[13] != L'-' || text[18] != L'-' || text[23] != L'-')
        return std::nullopt;
    const auto data1 = hexNumber(text, 0, 8);
    const auto data2 = hexNumber(text, 9, 4);
    const auto data3 = hexNumber(text, 14, 4);
    if (!data1 || !data2 || !data3)
        return std::nullopt;
    ClassId id;
    id.data1 = *data1;
    id.data2 = static_cast<std::uint16_t>(*data2);
    id.data3 = static_cast<std::uint16_t>(*data3);
    // The last two groups are eight single bytes.
    constexpr std::size_t starts[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (std::size_t i = 0; i < 8; ++i) {
        const auto byte = hexNumber(text, starts[i], 2);
        if (!byte)
            return std::nullopt;
        id.data4[i] = static_cast<std::uint8_t>(*byte);
    }
    return id;
}

std::wstring ClassIdText(const ClassId &id)
{
    constexpr wchar_t digits[] = L"0123456789ABCDEF";
    std::wstring text = L"{";
    // Writes `count` hex digits, most significant first; for 0xAB with count 2, the shifts 4 and 0
    // give "AB".
    const auto put = [&](std::uint32_t value, int count) {
        for (int shift = (count - 1) * 4; shift >= 0; shift -= 4)
            text.push_back(digits[(value >> shift) & 0xF]);
    };
    put(id.data1, 8);
    text.push_back(L'-');
    put(id.data2, 4);
    text.push_back(L'-');
    put(id.data3, 4);
    text.push_back(L'-');
    for (std::size_t i = 0; i < 8; ++i) {
        // The hyphen before the third byte of data4 reproduces the 8-4-4-4-12 layout that
        // ParseClassId reads back.
        if (i == 2)
            text.push_back(L'-');
        put(id.data4[i], 2);
    }
    text.push_back(L'}');
    return text;
}

bool ShortcutNeedsWriting(const std::optional<ShortcutValues> &found, const ShortcutValues &wanted)
{
    // A missing shortcut always needs writing; otherwise the target path is compared without ASCII
    // case, while the other two fields are compared with !=.
    if (!found)
        return true;
    return !samePath(found->target, wanted.target) || found->appUserModelId != wanted.appUserModelId ||
           found->toastActivator != wanted.toastActivator;
}

} // namespace velmora::windows
