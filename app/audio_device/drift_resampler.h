// Stretches a stream of stereo blocks by a ratio close to 1, by linear
// interpolation between neighbouring frames, carrying the phase from block
// to block so the stream stays continuous. It lets the sound follow a device
// whose clock runs a little fast or slow against the host's: stretching a
// fraction of a percent keeps the queue at its level without a click and
// without an audible change of pitch. The output lags the input by one frame.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace velkor {

class DriftResampler {
 public:
  // Appends about `ratio` x the frames of `in` (interleaved stereo) to `out`.
  void resample(std::span<const std::int16_t> in, double ratio, std::vector<std::int16_t>& out);

 private:
  // Where the next output frame falls, in frames of the coming block with
  // 32 bits of fraction; -1 is the last frame of the block before it.
  std::int64_t position_ = -kOneFrame;
  std::int16_t lastLeft_ = 0;
  std::int16_t lastRight_ = 0;

  static constexpr int kFractionBits = 32;
  static constexpr std::int64_t kOneFrame = std::int64_t{1} << kFractionBits;
};

}  // namespace velkor
