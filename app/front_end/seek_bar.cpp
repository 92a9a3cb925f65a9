#include "app/front_end/seek_bar.h"

#include <algorithm>
#include <cmath>

#include "app/values/moment.h"

namespace velkor {

namespace {

// The bar runs from the start of frame 1 to the start of the last frame.
double fractionOf(const TimelineView& timeline, std::uint64_t frame) {
  if (timeline.lastFrame <= 1) return 0;
  return static_cast<double>(frame - 1) / static_cast<double>(timeline.lastFrame - 1);
}

std::uint8_t brighter(std::uint8_t component) { return static_cast<std::uint8_t>(component + (255 - component) / 2); }

}  // namespace

BarColour phaseColour(ShowPhase phase) {
  switch (phase) {
    case ShowPhase::Noise:
      return {96, 96, 96};
    case ShowPhase::Hold:
      return {64, 64, 72};
    case ShowPhase::TitleScreen:
      return {40, 88, 184};
    case ShowPhase::Dialogue:
      return {176, 112, 40};
    case ShowPhase::TextScreen:
      return {144, 144, 144};
  }
  return {96, 96, 96};
}

BarColour playedColour(ShowPhase phase) {
  const BarColour colour = phaseColour(phase);
  return {brighter(colour.red), brighter(colour.green), brighter(colour.blue)};
}

std::vector<BarSegment> barSegments(const TimelineView& timeline) {
  std::vector<BarSegment> segments;
  for (std::size_t at = 0; at < timeline.phases.size(); ++at) {
    const std::uint64_t first = timeline.phases[at].frame;
    const std::uint64_t end = at + 1 < timeline.phases.size() ? timeline.phases[at + 1].frame : timeline.lastFrame;
    if (first >= end && at + 1 < timeline.phases.size()) continue;
    segments.push_back({timeline.phases[at].phase, fractionOf(timeline, first),
                        at + 1 < timeline.phases.size() ? fractionOf(timeline, end) : 1.0});
  }
  return segments;
}

double barPosition(const TimelineView& timeline) { return fractionOf(timeline, timeline.frame); }

std::uint64_t frameAtBar(const TimelineView& timeline, double fraction) {
  if (!(fraction > 0)) return 1;  // NaN too
  if (fraction >= 1) return timeline.lastFrame;
  const double frames = static_cast<double>(timeline.lastFrame - 1);
  return 1 + static_cast<std::uint64_t>(std::llround(fraction * frames));
}

std::string barLabel(const TimelineView& timeline) {
  return momentText(timeline.frame) + " \u00b7 frame " + std::to_string(timeline.frame) + " \u00b7 " +
         std::string(phaseName(timeline.phaseAt(timeline.frame)));
}

}  // namespace velkor
