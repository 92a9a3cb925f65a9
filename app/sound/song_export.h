// The built-in song on its own, for players outside the show, in the format
// the file's name asks for:
// - .d00: the module as stored. Its header gives a replay rate of 70 ticks a
//   second while the show ticks it 140 times, so standalone D00 players play
//   it at half tempo.
// - .vgm: one pass at the show's tempo, the song alone, with a loop point
//   where it starts over and a GD3 tag; VGM players loop it for ever.
// - .wav: the song alone through the chosen emulator at the chosen rate, two
//   passes and then a fade of ten seconds, as VGM players render a loop
//   (SoundSettings gives both).
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>

#include "app/sound/sound_level.h"
#include "app/sound/sound_settings.h"

namespace velkor {

enum class SongFileKind { D00, Vgm, Wav };

// The names of the song's kinds of file, in the order of SongFileKind.
inline constexpr std::array<std::string_view, 3> kSongFileExtensions{".d00", ".vgm", ".wav"};

std::optional<SongFileKind> songFileKindFor(const std::filesystem::path& path);

// Writes the song to `path`, as a WAV through the emulator, at the rate and
// with the passes, fade and card of `sound`, brought to `level` where one
// is given; throws std::runtime_error naming the path on failure.
void exportSong(const std::filesystem::path& path, const SoundSettings& sound,
                std::unique_ptr<SoundLevel> level = nullptr);

}  // namespace velkor
