#pragma once

#include "first_frame.h"

class QWidget;

namespace velmora::launcher {

// The start-up benchmark's marker: with VELMORA_BENCH_FIRST_FRAME=1 in the
// environment, the line "Velmora: first frame" goes to standard error once,
// right after the window's first paint pass has been completed and flushed,
// ahead of anything the program queued meanwhile for after its first frame
// (which is no part of that frame). Without the variable nothing is made.
class FirstFrameProbe final {
public:
    static constexpr const char *kVariable = "VELMORA_BENCH_FIRST_FRAME";
    static constexpr const char *kMarker = "Velmora: first frame";

    static bool wanted();

    explicit FirstFrameProbe(QWidget *window);

private:
    FirstFrameWatch _watch;
};

} // namespace velmora::launcher
