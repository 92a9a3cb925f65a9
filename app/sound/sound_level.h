// The one gain that brings a file of sound to a loudness, known only once
// the whole of its sound has been heard: what --loudness asks of WAV files
// and films. The writers hand it every sample they write and ask it for the
// gain at the end; what measures the loudness is the loudness room's.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace velkor {

class SoundLevel {
 public:
  virtual ~SoundLevel() = default;
  // The file's next samples, interleaved left/right.
  virtual void hear(std::span<const std::int16_t> samples) = 0;
  // The factor for every sample of the file, once all of it is heard.
  virtual double gain() = 0;
};

// `samples` times `gain`, rounded and held to 16 bits.
void applyGain(std::span<std::int16_t> samples, double gain);

}  // namespace velkor
