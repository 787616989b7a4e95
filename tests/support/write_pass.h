#pragma once

#include "core/velmora_api.h"

namespace velmora::test {

// The pass of the app's writes, for a test that sends a post or an upload
// through the client itself (the app never makes one: only its writes do).
struct TestPass : WritePass {
    TestPass() = default;
};

} // namespace velmora::test
