#pragma once

// Plain, portable C++: no Qt, no Win32 (also built and tested off Windows).

#include <optional>
#include <vector>

namespace velmora::windows {

// Whether Windows starts a Run value at sign-in, judged by its approval
// entry (kStartupApprovedRunKey): `data` is the entry's bytes, absent when
// there is none. Windows writes 12 bytes, a flag and the time of the last
// change, and the flag's first byte is odd while the member has the entry
// disabled in the list of start-up apps (02 allowed, 03 disabled). No entry,
// or an empty one, means allowed: Windows starts every Run value that it
// holds no approval entry for.
bool IsStartupApproved(const std::optional<std::vector<unsigned char>> &data);

} // namespace velmora::windows
