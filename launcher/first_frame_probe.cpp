/*
 * Writes the marker line to standard error after the window's first frame and flushes it at once;
 * high priority runs it ahead of other events posted meanwhile.
 */
#include "first_frame_probe.h"

#include <QtGlobal>

#include <cstdio>

namespace velmora::launcher {

bool FirstFrameProbe::wanted()
{
    return qEnvironmentVariable(kVariable) == QLatin1String("1");
}

FirstFrameProbe::FirstFrameProbe(QWidget *window)
    : _watch(
          window,
          [] {
              std::fputs(kMarker, stderr);
              std::fputc('\n', stderr);
              std::fflush(stderr);
          },
          Qt::HighEventPriority)
{
}

} // namespace velmora::launcher
