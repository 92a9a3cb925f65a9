// The show's frame loop on a machine of its own, for benchmarks: the title
// screen drawn and the song started, as the intro leaves them when its loop
// begins.
#pragma once

#include "data/intro_state.h"
#include "effects/title_screen.h"
#include "intro/intro_sequence.h"
#include "music/music_player.h"
#include "platform/machine.h"
#include "song_module.h"

namespace velkor {

class FrameLoop {
 public:
  // `sound`, if given, hears every register write from the song's set-up on.
  explicit FrameLoop(MachineHost* host = nullptr, OplListener* sound = nullptr) : pc_(host), music_(pc_) {
    if (sound != nullptr) pc_.opl().addListener(sound);
    pc_.bios().setVideoMode(VgaAdapter::kGraphicsMode);
    composeTitleScreen(pc_);
    music_.initialise(SongModule);
    music_.startSong(0);
  }

  Machine& machine() { return pc_; }
  // One pass: one finished picture and two music ticks.
  bool pass() { return runFramePass(pc_, state_, music_); }
  void passes(int count) {
    for (int i = 0; i < count; ++i) pass();
  }

 private:
  Machine pc_;
  MusicPlayer music_;
  IntroState state_;
};

}  // namespace velkor
