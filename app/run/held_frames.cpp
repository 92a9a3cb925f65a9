#include "app/run/held_frames.h"

namespace velkor {

namespace {

// About half a second of graphics frames.
constexpr std::size_t kMostBytesHeld = std::size_t{16} << 20;

}  // namespace

void HeldFrames::hold(const Frame& frame) {
  if (frame.pixels.empty()) return;
  dropFrom(frame.number);
  Held& held = held_.emplace_back(Held{frame, {frame.pixels.begin(), frame.pixels.end()}});
  held.frame.pixels = held.pixels;
  held.frame.rowsChanged = {};
  held.frame.changedSince = 0;
  bytes_ += held.pixels.size() * sizeof(std::uint32_t);
  while (bytes_ > kMostBytesHeld && held_.size() > 1) {
    bytes_ -= held_.front().pixels.size() * sizeof(std::uint32_t);
    held_.pop_front();
  }
}

const Frame* HeldFrames::find(std::uint64_t number) const {
  for (const Held& held : held_) {
    if (held.frame.number == number) return &held.frame;
  }
  return nullptr;
}

void HeldFrames::dropFrom(std::uint64_t number) {
  while (!held_.empty() && held_.back().frame.number >= number) {
    bytes_ -= held_.back().pixels.size() * sizeof(std::uint32_t);
    held_.pop_back();
  }
}

}  // namespace velkor
