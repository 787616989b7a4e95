#pragma once

// Plain, portable C++: no Qt, no Win32 (also built and tested off Windows).

#include <string>

namespace velmora::windows {

// Text made safe for XML character data and attribute values: &, <, >, "
// and ' become entities, and characters that XML 1.0 does not allow at all
// (control characters other than tab, line feed and carriage return, lone
// surrogates, U+FFFE and U+FFFF) are left out, since one of them would make
// the whole document unreadable and the notification would be lost.
std::wstring EscapeXml(const std::wstring &text);

// The toast document: the generic template with the title and the text as
// its two lines, and `launch` as the arguments handed back on a click.
std::wstring BuildToastXml(const std::wstring &title, const std::wstring &text, const std::wstring &launch);

} // namespace velmora::windows
