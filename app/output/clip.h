// The part of the show a run's outputs keep: its frames from `first` to
// `last`, and the sound of their periods, from the start of first's picture
// to the start of the picture after last's. The run still plays from the
// show's start, so the model and the sound chip are exactly as in a run
// that keeps every frame.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.h"
#include "platform/vga/video_timing.h"

namespace velkor {

struct Clip {
  std::uint64_t first = 1;
  std::optional<std::uint64_t> last;  // none: on to the run's end

  bool holds(std::uint64_t frame) const { return frame >= first && (!last || frame <= *last); }
  // When frame `first`'s picture starts.
  DotTime start() const { return (first - 1) * VideoTiming::kDotsPerFrame; }
  // When the picture after last's starts.
  std::optional<DotTime> end() const {
    if (!last) return std::nullopt;
    return *last * VideoTiming::kDotsPerFrame;
  }
};

}  // namespace velkor
