#include "app/audio_device/drift_resampler.h"

#include <cmath>

namespace velkor {

void DriftResampler::resample(std::span<const std::int16_t> in, double ratio, std::vector<std::int16_t>& out) {
  const auto frames = static_cast<std::ptrdiff_t>(in.size() / 2);
  if (frames == 0) return;
  const auto sample = [&](std::ptrdiff_t frame, int side) -> double {
    if (frame < 0) return side == 0 ? lastLeft_ : lastRight_;
    return in[static_cast<std::size_t>(2 * frame + side)];
  };
  const double step = 1.0 / ratio;
  while (position_ < static_cast<double>(frames - 1)) {
    const double floor = std::floor(position_);
    const auto frame = static_cast<std::ptrdiff_t>(floor);
    const double fraction = position_ - floor;
    for (int side = 0; side < 2; ++side) {
      const double value = sample(frame, side) + (sample(frame + 1, side) - sample(frame, side)) * fraction;
      out.push_back(static_cast<std::int16_t>(std::lround(value)));
    }
    position_ += step;
  }
  position_ -= static_cast<double>(frames);
  lastLeft_ = in[in.size() - 2];
  lastRight_ = in[in.size() - 1];
}

}  // namespace velkor
