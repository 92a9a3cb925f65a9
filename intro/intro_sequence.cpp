#include "intro/intro_sequence.h"

#include "data/intro_state.h"
#include "data/show_timeline.h"
#include "effects/noise_screen.h"
#include "effects/raster_bar.h"
#include "effects/scroller.h"
#include "effects/title_screen.h"
#include "music/music_player.h"
#include "platform/display.h"
#include "platform/machine.h"
#include "platform/set1_scan_codes.h"
#include "song_module.h"

namespace velkor {

namespace {

void loadStartPalette(Machine& pc) {
  pc.out(VgaAdapter::kDacWriteIndexPort, 0);
  for (std::uint8_t component : StartPalette) pc.out(VgaAdapter::kDacDataPort, component);
}

void waitFrames(Machine& pc, int frames) {
  for (int i = 0; i < frames; ++i) waitForFrame(pc);
}

// Three questions, answered by the intro itself, one per key press.
void runClosingDialogue(Machine& pc) {
  pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
  pc.dos().writeString(ClosingMessages[0]);
  pc.dos().writeString(ClosingMessages[1]);
  pc.bios().readKey();
  pc.dos().writeString(ClosingMessages[2]);
  pc.dos().writeString(ClosingMessages[3]);
  pc.bios().readKey();
  pc.dos().writeString(ClosingMessages[4]);
  pc.dos().writeString(ClosingMessages[5]);
  pc.bios().readKey();
  pc.dos().writeString(ClosingMessages[6]);
  waitFrames(pc, kFinalPauseFrames);
}

}  // namespace

bool runFramePass(Machine& pc, IntroState& state, MusicPlayer& music) {
  waitForFrame(pc);
  runRasterBars(pc, state);
  runScrollerStep(pc, state);
  advanceRasterMotion(state);
  for (int tick = 0; tick < kMusicTicksPerPass; ++tick) music.tick();
  return pc.in(KeyboardController::kDataPort) == set1::kSpace;
}

void runIntroSequence(Machine& pc, MusicPlayer& music) {
  IntroState state;
  pc.cli();
  pc.bios().setVideoMode(VgaAdapter::kGraphicsMode);
  loadStartPalette(pc);
  runNoiseScreen(pc, state);
  waitFrames(pc, kHoldFrames);
  composeTitleScreen(pc);
  music.initialise(SongModule);
  music.startSong(0);
  state.scrollIndex = 0;
  while (!runFramePass(pc, state, music)) {
  }
  music.stopAll();
  runClosingDialogue(pc);
  pc.bios().setVideoMode(VgaAdapter::kTextMode);
  pc.dos().writeString(ClosingMessages[7]);
  pc.sti();
  pc.dos().terminate(0);
}

}  // namespace velkor
