// The intro's music player: an EdLib D00 player that writes the FM
// synthesiser through ports 388h and 389h. It has no timer of its own; every
// tick advances the song by the channels' speed.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace velkor {

class Machine;

// The player counts each channel's way through its rows in 128ths of a row:
// a tick adds the channel's speed, and a row ends when 128 have gathered.
inline constexpr unsigned kRowSteps = 128;

// Where the song stands, as the player keeps it; read by whoever shows the
// song, never by the intro.
struct SongPosition {
  struct Channel {
    bool playing = false;  // its order list is on a sequence (not stopped, or absent)
    unsigned order = 0;    // the sequence's entry in the order list, from 0
    unsigned row = 0;      // rows into that sequence, from 0
  };
  bool playing = false;     // between startSong and stopAll
  std::uint64_t ticks = 0;  // since the song started
  std::array<Channel, 9> channels{};
};

class MusicPlayer {
 public:
  explicit MusicPlayer(Machine& machine);
  ~MusicPlayer();
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Takes the module (kept by reference, never written) and silences the synthesiser.
  void initialise(std::span<const std::uint8_t> module);
  // Starts every channel of song `song` at the first entry of its order list.
  void startSong(unsigned song);
  // Advances the song by one tick and writes the resulting register changes.
  void tick();
  // Keys off all nine channels with their operators at greatest attenuation
  // and fastest release, and stops every channel of the player.
  void stopAll();

  SongPosition position() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velkor
