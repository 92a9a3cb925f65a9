#include "app/audio_device/drift_resampler.h"

#include <cmath>

namespace velkor {

void DriftResampler::resample(std::span<const std::int16_t> in, double ratio, std::vector<std::int16_t>& out) {
  const auto frames = static_cast<std::int64_t>(in.size() / 2);
  if (frames == 0) return;
  const auto step = static_cast<std::int64_t>(std::llround(static_cast<double>(kOneFrame) / ratio));
  const std::int64_t end = (frames - 1) * kOneFrame;
  if (position_ < end) {
    const std::int64_t count = (end - position_ + step - 1) / step;
    std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(2 * count));
    for (; position_ < end; position_ += step) {
      const std::int64_t frame = position_ >> kFractionBits;
      const std::int64_t fraction = position_ & (kOneFrame - 1);
      for (int side = 0; side < 2; ++side) {
        const std::int64_t from = frame < 0 ? (side == 0 ? lastLeft_ : lastRight_) : in[2 * frame + side];
        const std::int64_t to = in[2 * (frame + 1) + side];
        // Rounded to the nearest, halves upwards.
        const std::int64_t value = (from * kOneFrame + (to - from) * fraction + kOneFrame / 2) >> kFractionBits;
        out[at++] = static_cast<std::int16_t>(value);
      }
    }
  }
  position_ -= frames * kOneFrame;
  lastLeft_ = in[in.size() - 2];
  lastRight_ = in[in.size() - 1];
}

}  // namespace velkor
