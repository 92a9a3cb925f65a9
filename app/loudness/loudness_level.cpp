#include "app/loudness/loudness_level.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "app/quoting/quoted.h"

namespace velkor {

namespace {

constexpr unsigned kChannels = 2;

// What a plan's figures are said with: "-14.0".
std::string decibels(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

}  // namespace

struct LoudnessLevel::Meter {
  explicit Meter(unsigned sampleRate)
      : state(ebur128_init(kChannels, sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK)) {}
  ~Meter() { ebur128_destroy(&state); }
  Meter(const Meter&) = delete;
  Meter& operator=(const Meter&) = delete;
  ebur128_state* state;
};

LoudnessPlan planLoudness(double measuredLufs, double truePeakDbtp, double targetLufs) {
  if (!std::isfinite(measuredLufs) || !std::isfinite(truePeakDbtp)) return {0, measuredLufs, false, true};
  const double wanted = targetLufs - measuredLufs;
  const double allowed = kTruePeakCeiling - truePeakDbtp;
  const double gain = std::min(wanted, allowed);
  return {gain, measuredLufs + gain, allowed < wanted, false};
}

LoudnessLevel::LoudnessLevel(double targetLufs, unsigned sampleRate, std::string named)
    : target_(targetLufs), named_(std::move(named)), meter_(std::make_unique<Meter>(sampleRate)) {
  if (meter_->state == nullptr) throw std::runtime_error("cannot measure the loudness of " + named_ + ": out of memory");
}

LoudnessLevel::~LoudnessLevel() = default;

void LoudnessLevel::hear(std::span<const std::int16_t> samples) {
  if (ebur128_add_frames_short(meter_->state, samples.data(), samples.size() / kChannels) != EBUR128_SUCCESS) {
    throw std::runtime_error("cannot measure the loudness of " + named_ + ": out of memory");
  }
}

double LoudnessLevel::measuredLufs() const {
  double loudness = -HUGE_VAL;
  ebur128_loudness_global(meter_->state, &loudness);
  return loudness;
}

double LoudnessLevel::truePeakDbtp() const {
  double peak = 0;
  for (unsigned channel = 0; channel < kChannels; ++channel) {
    double channelPeak = 0;
    if (ebur128_true_peak(meter_->state, channel, &channelPeak) == EBUR128_SUCCESS) peak = std::max(peak, channelPeak);
  }
  return peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
}

double LoudnessLevel::gain() {
  const double measured = measuredLufs();
  const double peak = truePeakDbtp();
  const LoudnessPlan plan = planLoudness(measured, peak, target_);
  if (plan.silent) {
    std::fprintf(stderr, "velkor: %s: the sound is too quiet to measure; its level is kept\n",
                 printable(named_).c_str());
  } else if (plan.peakHeld) {
    std::fprintf(stderr,
                 "velkor: %s: %s LUFS, short of %s LUFS: its true peak (%s dBTP) allows a gain of %s dB at most,"
                 " to stay at %s dBTP\n",
                 printable(named_).c_str(), decibels(plan.reachedLufs).c_str(), decibels(target_).c_str(),
                 decibels(peak).c_str(), decibels(plan.gainDb).c_str(), decibels(kTruePeakCeiling).c_str());
  }
  return std::pow(10.0, plan.gainDb / 20);
}

}  // namespace velkor
