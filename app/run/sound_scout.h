// Plays the show ahead on a thread of its own, as fast as the host allows,
// along the standard viewer's timeline, and offers the live sound the chip's
// states as it goes, so that a seek into a part of the show not yet played
// picks its sound up near its moment as well. Nothing of it is seen or
// heard; it ends at the show's end or as the run does. Only for chips that
// can be kept, and where the host has threads and cores to spare.
#pragma once

#include <atomic>
#include <memory>
#include <thread>

#include "app/sound/live_sound.h"

namespace velkor {

class SoundScout {
 public:
  // Starts it where it can run; otherwise it does nothing.
  SoundScout(LiveSound& sound, OplEmulator emulator, unsigned sampleRate, SoundCard card);
  ~SoundScout();  // stops it and waits for it
  SoundScout(const SoundScout&) = delete;
  SoundScout& operator=(const SoundScout&) = delete;

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace velkor
