#include "app/sound/sound_cards.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace velkor {

namespace {

// The corners as DOSBox Staging's opl_filter gives them for each model.
constexpr std::array kCards{
    SoundCardKind{SoundCard::AdLib, "adlib", "AdLib", 0},
    SoundCardKind{SoundCard::SoundBlaster, "sb", "Sound Blaster 1.x and 2.0", 12'000},
    SoundCardKind{SoundCard::SoundBlasterPro, "sbpro", "Sound Blaster Pro", 8'000},
    SoundCardKind{SoundCard::SoundBlaster16, "sb16", "Sound Blaster 16", 0},
};

constexpr int kCoefficientBits = 30;
constexpr int kStateBits = 12;

}  // namespace

std::span<const SoundCardKind> soundCards() { return kCards; }

const SoundCardKind& soundCardKind(SoundCard card) {
  for (const SoundCardKind& kind : kCards) {
    if (kind.card == card) return kind;
  }
  return kCards.front();
}

std::optional<SoundCard> soundCardNamed(std::string_view name) {
  for (const SoundCardKind& kind : kCards) {
    if (kind.name == name) return kind.card;
  }
  return std::nullopt;
}

CardFilter::CardFilter(SoundCard card, unsigned sampleRate) {
  const unsigned corner = soundCardKind(card).lowPassHz;
  // The bilinear transform with its corner prewarped, so that the response
  // is -3 dB exactly at the corner: H(z) = b0 (1 + 1/z) / (1 + a1/z) with
  // b0 = K / (1 + K), a1 = (K - 1) / (K + 1) = 1 - 2 b0, K = tan(pi fc / fs).
  // A corner at or above half the rate leaves b0 at 1, the filter at none.
  if (corner == 0 || 2 * corner >= sampleRate) return;
  const double k = std::tan(std::numbers::pi * corner / sampleRate);
  coefficient_ = std::llround(k / (1.0 + k) * static_cast<double>(std::int64_t{1} << kCoefficientBits));
}

void CardFilter::apply(std::span<std::int16_t> samples) {
  if (!active()) return;
  constexpr std::int64_t kHalfCoefficient = std::int64_t{1} << (kCoefficientBits - 1);
  constexpr std::int64_t kHalfState = std::int64_t{1} << (kStateBits - 1);
  const std::int64_t coefficient = coefficient_;
  // y[n] = y[n-1] + b0 (x[n] + x[n-1] - 2 y[n-1]), which is the form above;
  // the two sides in step, each with its own state.
  const auto step = [&](std::int16_t& sample, std::int32_t& lastIn, std::int64_t& lastOut) {
    const std::int32_t in = sample;
    const std::int64_t change = (std::int64_t{in} + lastIn) * (std::int64_t{1} << kStateBits) - 2 * lastOut;
    lastOut += (coefficient * change + kHalfCoefficient) >> kCoefficientBits;
    lastIn = in;
    sample = static_cast<std::int16_t>(std::clamp<std::int64_t>((lastOut + kHalfState) >> kStateBits, INT16_MIN, INT16_MAX));
  };
  std::int32_t leftIn = lastIn_[0], rightIn = lastIn_[1];
  std::int64_t leftOut = lastOut_[0], rightOut = lastOut_[1];
  for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
    step(samples[i], leftIn, leftOut);
    step(samples[i + 1], rightIn, rightOut);
  }
  lastIn_ = {leftIn, rightIn};
  lastOut_ = {leftOut, rightOut};
}

}  // namespace velkor
