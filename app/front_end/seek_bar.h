// The seek bar the window and the page draw alike: a thin timeline over the
// bottom of the picture, its phases in their colours, the part played, and
// a label of the moment on screen. It shows when the pointer moves or a
// player key is pressed and hides after two idle seconds; never in films,
// frame files or screenshots. Positions are fractions of the bar's width.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "app/front_end/player.h"

namespace velkor {

inline constexpr std::chrono::seconds kSeekBarIdle{2};

struct BarColour {
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// The bar's look, as both front ends draw it: its height in the picture's
// rows on screen (at least `kSeekBarMinimumHeight` pixels of the host, and
// a finger's width on a touch screen), its ground with its opacity, the
// played part's brightening and the marker.
inline constexpr double kSeekBarHeightShare = 0.06;
inline constexpr int kSeekBarMinimumHeight = 28;
inline constexpr int kSeekBarTouchHeight = 48;
inline constexpr BarColour kSeekBarGround{0, 0, 0};
inline constexpr double kSeekBarGroundOpacity = 0.6;
inline constexpr BarColour kSeekBarMarker{255, 255, 255};
inline constexpr BarColour kSeekBarText{255, 255, 255};

BarColour phaseColour(ShowPhase phase);
// The colour of a phase's part already played.
BarColour playedColour(ShowPhase phase);

struct BarSegment {
  ShowPhase phase = ShowPhase::Noise;
  double from = 0;  // fractions of the bar
  double to = 0;
};

std::vector<BarSegment> barSegments(const TimelineView& timeline);
// Where the frame on screen stands.
double barPosition(const TimelineView& timeline);
// The frame under a point at `fraction` of the bar, held within the timeline.
std::uint64_t frameAtBar(const TimelineView& timeline, double fraction);
// "0:42.5 · frame 2981 · title screen".
std::string barLabel(const TimelineView& timeline);

}  // namespace velkor
