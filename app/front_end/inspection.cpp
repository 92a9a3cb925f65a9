#include "app/front_end/inspection.h"

#include <cmath>

#include "platform/opl_port.h"

namespace velkor {

namespace {

// The song's notes are numbered 12 x octave + semitone from c, the octave
// being the chip's block; a4, 57, is F-number 577 in block 4, as the music
// player tunes it.
constexpr int kA4 = 4 * 12 + 9;
constexpr double kA4Frequency = 577.0 * kOplChipRate / (1 << 16);
constexpr const char* kSemitoneNames[12] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};

}  // namespace

std::string_view screenPartName(ScreenPart part) {
  switch (part) {
    case ScreenPart::Background:
      return "background";
    case ScreenPart::Noise:
      return "noise";
    case ScreenPart::Logo:
      return "logo";
    case ScreenPart::Band:
      return "striped band";
    case ScreenPart::TitleText:
      return "title text";
    case ScreenPart::Scroller:
      return "scroller";
    case ScreenPart::Console:
      return "console text";
  }
  return "background";
}

double noteFrequency(std::uint8_t block, std::uint16_t fNumber) {
  return std::ldexp(static_cast<double>(fNumber) * kOplChipRate, static_cast<int>(block) - 20);
}

std::string noteName(std::uint8_t block, std::uint16_t fNumber) {
  if (fNumber == 0) return "-";
  const int note = kA4 + static_cast<int>(std::lround(12 * std::log2(noteFrequency(block, fNumber) / kA4Frequency)));
  if (note < 0) return "-";
  return std::string(kSemitoneNames[note % 12]) + std::to_string(note / 12);
}

}  // namespace velkor
