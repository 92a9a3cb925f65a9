/*
 * Cuts the song's texts out of the built-in module's bytes, adds the fixed system and year and a
 * title-screen line, and hands them out in the field order of each tag format. Both tag functions
 * go through songCredits(), whose static is built on the first call and shared from then on, so
 * the module is parsed once.
 */
#include "app/sound/song_credits.h"

#include <cstddef>
#include <string_view>

#include "data/intro_data.h"
#include "song_module.h"

namespace velkor {

namespace {

// The intro's name as its title screen shows it.
constexpr std::size_t kIntroNameLine = 4;
constexpr std::string_view kSystem = "IBM PC / AdLib";
constexpr std::string_view kYear = "1998";
// Where the module's header keeps its texts.
constexpr std::size_t kTitleOffset = 11;
constexpr std::size_t kComposerOffset = 43;
// The title's 32 bytes from 11 end at 43, where the composer's begin.
constexpr std::size_t kHeaderTextLength = 32;
constexpr std::size_t kInfoOffsetField = 113;

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // A field of nothing but spaces comes back empty; substr would throw on npos.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string headerText(std::size_t offset) {
  return std::string(trimmed({reinterpret_cast<const char*>(SongModule.data()) + offset, kHeaderTextLength}));
}

std::string infoText() {
  // Low byte first: bytes 0x34, 0x12 give offset 0x1234.
  const std::size_t offset = SongModule[kInfoOffsetField] | std::size_t{SongModule[kInfoOffsetField + 1]} << 8;
  std::string text;
  // An offset past the module's end gives an empty text.
  for (std::size_t i = offset; i < SongModule.size() && SongModule[i] != 0; ++i) {
    text += static_cast<char>(SongModule[i]);
  }
  return text;
}

}  // namespace

const SongCredits& songCredits() {
  static const SongCredits credits{
      headerText(kTitleOffset), headerText(kComposerOffset), std::string(trimmed(TitleLines[kIntroNameLine])),
      std::string(kSystem),     std::string(kYear),          infoText()};
  return credits;
}

Gd3Tag songGd3Tag() {
  const SongCredits& credits = songCredits();
  return {credits.title, credits.intro, credits.system, credits.artist, credits.year, credits.notes};
}

WavInfo songWavInfo() {
  const SongCredits& credits = songCredits();
  return {credits.title, credits.artist, credits.intro, credits.year};
}

}  // namespace velkor
