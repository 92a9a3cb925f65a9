// The intro's music player: an EdLib D00 player that writes the FM
// synthesiser through ports 388h and 389h. It has no timer of its own; every
// tick advances the song by the channels' speed.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace velkor {

class Machine;

// The player counts each channel's way through its rows in 128ths of a row:
// a tick adds the channel's speed, and a row ends when 128 have gathered.
inline constexpr unsigned kRowSteps = 128;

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

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velkor
