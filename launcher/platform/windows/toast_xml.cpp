/*
 * Builds the XML text of a toast notification and passes every caller string through EscapeXml.
 * EscapeXml walks the string once, drops code units that XML 1.0 forbids and turns the five markup
 * characters into entities. The helpers classify code units by numeric range only.
 */
#include "platform/windows/toast_xml.h"

namespace velmora::windows {

namespace {

bool isSurrogate(unsigned long c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool isHighSurrogate(unsigned long c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

bool isLowSurrogate(unsigned long c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool allowedInXml(unsigned long c)
{
    // Below 0x20 only tab, line feed and carriage return pass, so 0x07 is dropped; values above
    // 0x10FFFF only occur with 32-bit wchar_t.
    if (c < 0x20)
        return c == 0x09 || c == 0x0A || c == 0x0D;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

} // namespace

std::wstring EscapeXml(const std::wstring &text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        const auto code = static_cast<unsigned long>(c);
        if (isSurrogate(code)) {
            // Only a high surrogate followed by a low one is a character
            // (UTF-16); on a platform with 32-bit wchar_t both are strays.
            if constexpr (sizeof(wchar_t) == 2) {
                // A valid pair is copied whole and the index skips its low half. A high surrogate
                // at the end of the text, or one followed by a letter, is dropped alone, and the
                // letter is still processed.
                if (isHighSurrogate(code) && i + 1 < text.size() &&
                    isLowSurrogate(static_cast<unsigned long>(text[i + 1]))) {
                    escaped.push_back(c);
                    escaped.push_back(text[++i]);
                }
            }
            continue;
        }
        if (!allowedInXml(code))
            continue;
        switch (c) {
        case L'&':
            escaped += L"&amp;";
            break;
        case L'<':
            escaped += L"&lt;";
            break;
        case L'>':
            escaped += L"&gt;";
            break;
        case L'"':
            escaped += L"&quot;";
            break;
        case L'\'':
            escaped += L"&apos;";
            break;
        default:
            escaped.push_back(c);
        }
    }
    return escaped;
}

std::wstring BuildToastXml(const std::wstring &title, const std::wstring &text, const std::wstring &launch)
{
    // The launch value is escaped like the two text lines, so a quote inside it cannot end the
    // attribute early.
    return L"<toast launch=\"" + EscapeXml(launch) + L"\"><visual><binding template=\"ToastGeneric\"><text>" +
           EscapeXml(title) + L"</text><text>" + EscapeXml(text) + L"</text></binding></visual></toast>";
}

} // namespace velmora::windows
