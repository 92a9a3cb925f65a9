// The cards the chip was heard on, as --card and the page's ?card= name
// them: the AdLib itself, whose output is the chip's, and the Sound Blasters
// that carried the same chip behind an analogue output stage of their own.
// Each stage is a first-order (6 dB an octave) low-pass at the corner
// emulator front ends take from recordings of the cards; the Sound Blaster
// 16 has none beyond the chip and the resampler. Adding a card is one row of
// soundCards().
//
// CardFilter runs the card's filter at the rate the samples are made at, in
// integers alone (its one coefficient rounded once to 1/2^30), so that the
// native program and the page's WebAssembly make the very same samples.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace velkor {

enum class SoundCard { AdLib, SoundBlaster, SoundBlasterPro, SoundBlaster16 };

struct SoundCardKind {
  SoundCard card;
  std::string_view name;   // as --card takes it
  std::string_view title;  // the cards it stands for
  unsigned lowPassHz;      // the output stage's corner; 0 for none
};

std::span<const SoundCardKind> soundCards();
const SoundCardKind& soundCardKind(SoundCard card);
std::optional<SoundCard> soundCardNamed(std::string_view name);

class CardFilter {
 public:
  CardFilter(SoundCard card, unsigned sampleRate);

  // Filters interleaved left/right samples in place, following those before.
  void apply(std::span<std::int16_t> samples);
  // Whether the filter changes anything at this rate: not for a card
  // without one, nor for a corner at or above half the rate.
  bool active() const { return coefficient_ != 0; }

 private:
  std::int64_t coefficient_ = 0;  // b0 of the bilinear low-pass, in 1/2^30
  std::array<std::int32_t, 2> lastIn_{};
  std::array<std::int64_t, 2> lastOut_{};  // in 1/2^12 of a sample step
};

}  // namespace velkor
