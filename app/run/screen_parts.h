// What the show draws on each line of the picture in each of its phases, as
// its effects lay their screens out: the inspector names the part a line
// belongs to.
#pragma once

#include <array>

#include "app/front_end/inspection.h"
#include "app/front_end/player.h"
#include "platform/vga/video_timing.h"

namespace velkor {

using LineParts = std::array<ScreenPart, VideoTiming::kPictureLines>;

const LineParts& screenParts(ShowPhase phase);

}  // namespace velkor
