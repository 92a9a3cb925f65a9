// What the inspector shows of one frame: the model's own record of its
// period, from the end of the last frame's picture to the end of this one's,
// as the run hands it out with the frame. The palette's writes with the dot
// each landed on, the palette as the picture ended, the polls of the status
// register, the song's place and the chip's nine channels. Nothing here is
// read from the intro's state: the adapter, the AdLib port and the music
// player keep it.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/front_end/player.h"
#include "platform/clock.h"
#include "platform/vga/frame.h"
#include "platform/vga/video_timing.h"

namespace velkor {

inline constexpr unsigned kChipChannels = 9;

// A channel of the chip, from the registers as the frame's picture ended
// and the sound it made over the frame's period.
struct ChipChannel {
  bool keyOn = false;
  std::uint8_t block = 0;     // the octave, 0..7
  std::uint16_t fNumber = 0;  // 0..1023
  // The amplitude of its own output as the period ended, as a share of the
  // loudest a channel can be (0..1).
  float level = 0;
};

// A channel of the song, as the music player follows it.
struct SongChannel {
  bool playing = false;
  unsigned order = 0;  // the entry of its order list, from 0
  unsigned row = 0;    // rows into that entry's sequence, from 0
};

// What the show draws on a line of the picture, as its screens are laid out.
enum class ScreenPart : std::uint8_t { Background, Noise, Logo, Band, TitleText, Scroller, Console };

// "background", "noise", "logo", "striped band", "title text", "scroller", "console text".
std::string_view screenPartName(ScreenPart part);

struct Inspection {
  std::uint64_t frame = 0;
  DotTime start = 0;  // the last frame's picture ended
  DotTime end = 0;    // this one's did
  ShowPhase phase = ShowPhase::Noise;
  std::uint8_t mode = 0;  // 13h or 03h
  std::uint32_t statusReads = 0;
  std::vector<DacWrite> writes;  // in order
  std::vector<DotTime> paletteLoads;
  std::array<DacColour, 256> palette{};
  std::bitset<256> written;  // the entries written or loaded in the period
  bool songPlaying = false;
  std::uint64_t songTicks = 0;  // since the song started
  std::array<SongChannel, kChipChannels> song{};
  std::array<ChipChannel, kChipChannels> chip{};
  std::array<ScreenPart, VideoTiming::kPictureLines> parts{};  // of each picture line
};

// The frequency of a channel's note in hertz: F-number x 49,716 / 2^(20 - block).
double noteFrequency(std::uint8_t block, std::uint16_t fNumber);
// The note nearest a channel's frequency, as the song text names notes,
// "a4" being 440 Hz: "a4", "c#5"; "-" for no frequency.
std::string noteName(std::uint8_t block, std::uint16_t fNumber);

}  // namespace velkor
