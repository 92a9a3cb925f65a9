#include "tests/fuzz/fuzz_inputs.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "app/values/frame_ranges.h"
#include "app/values/key_script.h"
#include "tools/song_assembler.h"

namespace velkor::fuzz {

namespace {

void require(bool holds, const char* what) {
  if (!holds) throw std::logic_error(what);
}

}  // namespace

void checkCommandLineInput(std::string_view text) {
  try {
    const std::vector<ScriptedKey> keys = parseKeyScript(text);
    require(!keys.empty(), "a key script parsed to no keys");
    for (const ScriptedKey& key : keys) {
      require(key.frame >= 1 && key.frame <= kLastFrame, "a scripted frame out of range");
      require(key.scanCode != 0 && (key.scanCode & kBreakBit) == 0, "a scripted key without a make code");
    }
    const std::vector<KeyEvent> events = keyEventsFor(keys);
    require(events.size() == 2 * keys.size(), "not one press and one release per key");
    require(std::is_sorted(events.begin(), events.end(),
                           [](const KeyEvent& a, const KeyEvent& b) { return a.time < b.time; }),
            "key events out of time order");
  } catch (const std::invalid_argument&) {
  }
  try {
    const FrameRanges ranges = FrameRanges::parse(text);
    require(!ranges.contains(0), "frame ranges hold frame 0");
  } catch (const std::invalid_argument&) {
  }
}

void checkSongTextInput(std::string_view text) {
  try {
    const AssembledSong song = assembleSong(text);
    // A version 4 module: the signature, version 4, one song, and the end mark.
    static constexpr std::string_view kSignature = "JCH\x26\x02\x66";
    require(song.module.size() > 119, "a module shorter than its header");
    require(std::equal(kSignature.begin(), kSignature.end(), song.module.begin()), "a module without its signature");
    require(song.module[7] == 4 && song.module[9] == 1, "not a version 4 module with one song");
    require(song.module[117] == 0xFF && song.module[118] == 0xFF, "a module header without its end mark");
    for (std::size_t field = 107; field < 117; field += 2) {
      const unsigned offset = song.module[field] | song.module[field + 1] << 8;
      require(offset < song.module.size(), "a table offset beyond the module");
    }
  } catch (const SongTextError&) {
  }
}

}  // namespace velkor::fuzz
