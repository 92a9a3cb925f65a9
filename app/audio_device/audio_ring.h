// The samples between the show and the sound device: the show pushes each
// frame's samples as it makes them, the device pulls them as it plays. A
// pull that finds too few plays silence for the rest and counts an underrun;
// as many samples of the following pushes are then dropped, so that the
// sound keeps its place in the show's time instead of falling behind it.
// Once the show's last sound is in, running dry is its end, not an underrun.
// Not thread-safe: the owner locks around every call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velkor {

class AudioRing {
 public:
  // Room for `capacityFrames` stereo frames of 16-bit samples.
  explicit AudioRing(std::size_t capacityFrames);

  // Interleaved left/right samples. Frames beyond the capacity are dropped.
  void push(std::span<const std::int16_t> samples);
  void pull(std::span<std::int16_t> out);
  // Starts again from `frames` of silence, with nothing owed.
  void restart(std::size_t frames);
  // Drops the oldest frames beyond `frames`.
  void trimTo(std::size_t frames);
  // Nothing more will be pushed (until a restart).
  void endOfSound() { ended_ = true; }

  std::size_t queuedFrames() const { return queued_; }
  std::uint64_t underruns() const { return underruns_; }
  std::uint64_t droppedFrames() const { return dropped_; }

 private:
  std::vector<std::int16_t> samples_;
  std::size_t capacity_;
  std::size_t readFrame_ = 0;
  std::size_t queued_ = 0;
  std::uint64_t owed_ = 0;  // frames played as silence, to drop from the next pushes
  std::uint64_t underruns_ = 0;
  std::uint64_t dropped_ = 0;
  bool ended_ = false;
};

}  // namespace velkor
