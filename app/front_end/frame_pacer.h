// Paces the model's frames to the host's wall clock: the picture that is
// complete at the machine's time t is due at a fixed start plus t, so the
// show runs at the adapter's 70.086 frames per second whatever the monitor
// does. A frame that comes late is still made (the show's time and its music
// never drift), but only the newest frame is presented: one whose successor
// is already due is passed over while the model catches up. After a stall of
// more than a second (the process was stopped, the host suspended) the
// schedule starts again from the frame at hand instead of racing through the
// backlog; so it does after a seek, which the front end tells it of.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/clock.h"

namespace velkor {

using WallClock = std::chrono::steady_clock;
using WallTime = WallClock::time_point;

// Machine time as wall-clock time, exact to the nanosecond (rounded down).
constexpr std::chrono::nanoseconds wallDuration(DotTime dots) {
  return std::chrono::nanoseconds(ticksAt(dots, std::chrono::nanoseconds::period::den));
}

class FramePacer {
 public:
  static constexpr std::chrono::seconds kResyncLag{1};

  // The wall time at which the picture complete at machine time `end` is due.
  // The first frame anchors the schedule at `now`.
  WallTime dueTime(DotTime end, WallTime now);
  // Whether the frame due at `due` is still the newest when it is `now`: its
  // successor, one frame period later, is not due yet.
  static bool isNewest(WallTime due, WallTime now);
  // The show stood still for `pause`: every frame from now on is due that
  // much later.
  void delay(WallClock::duration pause) { anchor_ += pause; }
  // The show jumped to another moment (a seek): the next frame anchors the
  // schedule again, due at once.
  void restart() { anchored_ = false; }
  // Whether the last dueTime() started the schedule again.
  bool resynced() const { return resynced_; }
  std::uint64_t resyncs() const { return resyncs_; }

 private:
  bool anchored_ = false;
  bool resynced_ = false;
  std::uint64_t resyncs_ = 0;
  WallTime anchor_{};  // the wall time of machine time 0
};

// The spread of the intervals between presented frames.
class PacingStats {
 public:
  void presented(WallTime when);
  void passedOver() { ++passedOver_; }
  // The show stood still for `pause`: the next interval leaves it out.
  void paused(WallClock::duration pause) { last_ += pause; }

  std::uint64_t presentedFrames() const { return presented_; }
  std::uint64_t passedOverFrames() const { return passedOver_; }
  double meanIntervalMs() const;
  double intervalDeviationMs() const;  // standard deviation
  double shortestIntervalMs() const { return intervals_ ? shortest_ : 0.0; }
  double longestIntervalMs() const { return longest_; }
  // Intervals more than 2 ms away from the frame period.
  std::uint64_t offBeatIntervals() const { return offBeat_; }

  std::string summary() const;

 private:
  std::uint64_t presented_ = 0;
  std::uint64_t passedOver_ = 0;
  std::uint64_t intervals_ = 0;
  std::uint64_t offBeat_ = 0;
  double sum_ = 0.0;
  double sumOfSquares_ = 0.0;
  double shortest_ = 0.0;
  double longest_ = 0.0;
  WallTime last_{};
};

}  // namespace velkor
