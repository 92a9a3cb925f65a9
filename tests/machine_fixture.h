// Helpers for tests that drive the machine: a host that keeps the frames it
// is shown, and positions on the beam.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "platform/machine.h"

namespace velkor::testing {

struct StoredFrame {
  std::uint64_t number = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(std::uint32_t x, std::uint32_t line) const { return pixels[std::size_t{line} * width + x]; }
};

// Keeps every frame, or only those `keep` accepts, and stops the machine
// after frame `lastFrame`, or as soon as `onFrame` has failed an assertion:
// one fault is reported once, not again for every frame after it.
class RecordingHost : public MachineHost {
 public:
  explicit RecordingHost(std::uint64_t lastFrame = ~std::uint64_t{0}) : lastFrame_(lastFrame) {}

  std::function<bool(std::uint64_t)> keep = [](std::uint64_t) { return true; };
  std::function<void(const Frame&)> onFrame;
  std::vector<StoredFrame> frames;

  void frameDone(const Frame& frame) override {
    if (onFrame) {
      onFrame(frame);
      if (::testing::Test::HasFatalFailure()) throw MachineStop{};
    }
    if (keep(frame.number)) {
      frames.push_back({frame.number, frame.width, frame.height, {frame.pixels.begin(), frame.pixels.end()}});
    }
    if (frame.number >= lastFrame_) throw MachineStop{};
  }

  const StoredFrame& frame(std::uint64_t number) const {
    for (const StoredFrame& f : frames) {
      if (f.number == number) return f;
    }
    throw std::out_of_range("frame not kept");
  }

 private:
  std::uint64_t lastFrame_;
};

// Whether row `row` of `frame`'s picture differs from that row of `before`, a
// picture of the same size.
inline bool rowDiffers(const Frame& frame, std::span<const std::uint32_t> before, std::uint32_t row) {
  const auto from = static_cast<std::ptrdiff_t>(row) * frame.width;
  return !std::equal(frame.pixels.begin() + from, frame.pixels.begin() + from + frame.width, before.begin() + from);
}

constexpr DotTime timeAt(std::uint64_t frame, std::uint32_t line, std::uint32_t dot) {
  return (frame - 1) * VideoTiming::kDotsPerFrame + DotTime{line} * VideoTiming::kDotsPerLine + dot;
}

// Runs the clock on to `time` with port reads of an unused port.
inline void idleUntil(Machine& pc, DotTime time) {
  while (pc.clock().now() + kPortAccessDots <= time) pc.in(0x80);
}

inline void setDacEntry(Machine& pc, std::uint8_t entry, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  pc.out(0x3C8, entry);
  pc.out(0x3C9, r);
  pc.out(0x3C9, g);
  pc.out(0x3C9, b);
}

constexpr std::uint32_t rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return toRgb(DacColour{r, g, b}); }

}  // namespace velkor::testing
