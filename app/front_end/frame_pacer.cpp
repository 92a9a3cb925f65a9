/*
 * Turns machine time into wall-clock due times and gathers figures on the gaps between presented
 * frames. Each due time is the anchor plus the whole machine time so far, so rounding does not
 * build up from frame to frame. The statistics keep running sums, not the intervals themselves, so
 * a long show needs no more memory.
 */
#include "app/front_end/frame_pacer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

constexpr std::chrono::nanoseconds kFramePeriod = wallDuration(VideoTiming::kDotsPerFrame);
constexpr double kOffBeatMs = 2.0;

double milliseconds(WallClock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

}  // namespace

WallTime FramePacer::dueTime(DotTime end, WallTime now) {
  const auto sinceStart = std::chrono::duration_cast<WallClock::duration>(wallDuration(end));
  // Lateness is measured against the old anchor, so this must come before the anchor moves;
  // exactly one second late does not restart the schedule.
  resynced_ = anchored_ && now - (anchor_ + sinceStart) > kResyncLag;
  if (resynced_) ++resyncs_;
  if (!anchored_ || resynced_) anchor_ = now - sinceStart;
  anchored_ = true;
  return anchor_ + sinceStart;
}

bool FramePacer::isNewest(WallTime due, WallTime now) { return now < due + kFramePeriod; }

void PacingStats::presented(WallTime when) {
  // The first frame only sets last_, so n frames give n - 1 intervals.
  if (presented_++ > 0) {
    const double interval = milliseconds(when - last_);
    shortest_ = intervals_ == 0 ? interval : std::min(shortest_, interval);
    longest_ = std::max(longest_, interval);
    sum_ += interval;
    sumOfSquares_ += interval * interval;
    if (std::abs(interval - milliseconds(kFramePeriod)) > kOffBeatMs) ++offBeat_;
    ++intervals_;
  }
  last_ = when;
}

double PacingStats::meanIntervalMs() const { return intervals_ ? sum_ / intervals_ : 0.0; }

double PacingStats::intervalDeviationMs() const {
  if (intervals_ == 0) return 0.0;
  const double mean = meanIntervalMs();
  // Mean square less squared mean: 14 and 16 ms give 226 - 225, a deviation of 1 ms. Rounding can
  // take the difference below zero, where sqrt would return NaN.
  return std::sqrt(std::max(0.0, sumOfSquares_ / intervals_ - mean * mean));
}

std::string PacingStats::summary() const {
  char text[256];
  std::snprintf(text, sizeof text,
                "%llu frames presented, %llu passed over; intervals %.3f ms mean (ideal %.3f), "
                "%.3f ms deviation, %.3f..%.3f ms, %llu more than %.0f ms off",
                static_cast<unsigned long long>(presented_), static_cast<unsigned long long>(passedOver_),
                meanIntervalMs(), milliseconds(kFramePeriod), intervalDeviationMs(), shortestIntervalMs(),
                longestIntervalMs(), static_cast<unsigned long long>(offBeat_), kOffBeatMs);
  return text;
}

}  // namespace velkor
