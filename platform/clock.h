// The machine's one virtual clock. It counts dot clocks of the VGA adapter
// (25.175 MHz) from the first dot of frame 1's picture. Only what the program
// does moves it on: port accesses cost a fixed time, waits jump ahead. Nothing
// reads the host's clock, so every run is deterministic.
#pragma once

#include <cstdint>

namespace velkor {

using DotTime = std::uint64_t;

inline constexpr std::uint64_t kDotClockHz = 25'175'000;

// The whole ticks of a `hz` clock that has run since dot time 0: how a
// sample rate, a file's delay unit or the wall clock counts the machine's
// time. Split so that the product cannot overflow however long the run.
constexpr std::uint64_t ticksAt(DotTime time, std::uint64_t hz) {
  return time / kDotClockHz * hz + time % kDotClockHz * hz / kDotClockHz;
}

// One port access (IN or OUT) on the ISA bus, in dot clocks.
inline constexpr DotTime kPortAccessDots = 8;

class VirtualClock {
 public:
  DotTime now() const { return now_; }
  void advanceTo(DotTime time) { now_ = time; }

 private:
  DotTime now_ = 0;
};

}  // namespace velkor
