#include "platform/display.h"

#include "platform/machine.h"

namespace velkor {

void waitForFrame(Machine& pc) {
  pc.inUntil(VgaAdapter::kInputStatusPort, VideoTiming::kVerticalRetrace, VideoTiming::kVerticalRetrace);
  pc.inUntil(VgaAdapter::kInputStatusPort, VideoTiming::kVerticalRetrace, 0);
}

}  // namespace velkor
