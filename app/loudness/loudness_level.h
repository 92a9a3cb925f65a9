// A whole file of sound brought to a loudness with one gain: --loudness for
// WAV files and films. Its integrated loudness (ITU-R BS.1770: K-weighted,
// gated at -70 LUFS and 10 LU under the ungated mean) and its true peak (the
// peak between the samples, 4 times oversampled) are measured by libebur128
// as the sound is made; at the end the gain takes the file to its target,
// or as far as a true peak of -1 dBTP allows, and says so in one line on
// stderr where that falls short. Sound too quiet to measure (silence) keeps
// its level.
#pragma once

#include <memory>
#include <string>

#include "app/sound/sound_level.h"

namespace velkor {

// The highest true peak a levelled file may reach, as streaming sites ask.
inline constexpr double kTruePeakCeiling = -1.0;

struct LoudnessPlan {
  double gainDb = 0;
  double reachedLufs = 0;
  bool peakHeld = false;  // the true peak stopped the gain short of the target
  bool silent = false;    // nothing to measure: the level is kept
};

// The gain that takes sound of `measuredLufs` and `truePeakDbtp` towards
// `targetLufs`.
LoudnessPlan planLoudness(double measuredLufs, double truePeakDbtp, double targetLufs);

class LoudnessLevel : public SoundLevel {
 public:
  // Throws std::runtime_error if libebur128 cannot measure at the rate.
  // `named` names the file in what is said on stderr.
  LoudnessLevel(double targetLufs, unsigned sampleRate, std::string named);
  ~LoudnessLevel() override;
  LoudnessLevel(const LoudnessLevel&) = delete;
  LoudnessLevel& operator=(const LoudnessLevel&) = delete;

  void hear(std::span<const std::int16_t> samples) override;
  double gain() override;

  // The loudness and true peak of what was heard.
  double measuredLufs() const;
  double truePeakDbtp() const;

 private:
  struct Meter;  // libebur128's
  double target_;
  std::string named_;
  std::unique_ptr<Meter> meter_;
};

}  // namespace velkor
