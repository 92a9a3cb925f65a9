#include "app/sound/sound_level.h"

#include <algorithm>
#include <cmath>

namespace velkor {

void applyGain(std::span<std::int16_t> samples, double gain) {
  for (std::int16_t& sample : samples) {
    sample = static_cast<std::int16_t>(std::clamp(std::lround(sample * gain), long{INT16_MIN}, long{INT16_MAX}));
  }
}

}  // namespace velkor
