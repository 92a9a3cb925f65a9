// One run of the show: the machine with the intro on it, and everything a
// run makes of it whichever front end watches. The run is the machine's
// host. At the end of every frame it brings the sound files and the film up
// to the frame's end, renders the live sound the front end plays, hands the
// frame on, passes the keys the viewer typed to the keyboard, and ends the
// run when a signal has come, the viewer has closed the show or the frame
// limit is reached. It returns one outcome, or throws one error type. A
// front end is only what it alone can be: a sink for finished frames and a
// source of keys.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/options.h"
#include "app/film/show_recording.h"
#include "app/front_end/front_end.h"
#include "app/run/console_echo.h"
#include "app/run/interrupt_signals.h"
#include "app/run/progress_line.h"
#include "app/sound/opl_synth.h"
#include "app/sound/sound_thread.h"
#include "music/music_player.h"
#include "platform/machine.h"
#include "platform/vga/frame.h"

namespace velkor {

class ShowRun final : private MachineHost {
 public:
  // Sets up the machine and creates the sound files asked for. Throws
  // ShowError when one cannot be created.
  ShowRun(const Options& options, Viewer viewer);
  ShowRun(const ShowRun&) = delete;
  ShowRun& operator=(const ShowRun&) = delete;

  // Starts the film asked for and plays the show on `frontEnd` to its end;
  // then completes every file. Throws ShowError; the files not yet complete
  // are removed once the run is destroyed. Call it once.
  ShowOutcome play(FrontEnd& frontEnd);

 private:
  void frameDone(const Frame& frame) override;
  [[noreturn]] void stop(RunEnd end);
  ShowOutcome playToEnd();
  void holdFinalScreen();
  std::vector<std::filesystem::path> commitFiles();

  const Options& options_;
  Viewer viewer_;
  std::optional<std::uint64_t> frameLimit_;
  InterruptSignals interrupts_;
  Machine machine_;
  ConsoleEcho echo_;
  MusicPlayer music_;
  std::optional<SoundThread> soundFiles_;
  std::optional<OplSynth> liveSound_;
  std::optional<ShowRecording> film_;
  std::optional<ProgressLine> progress_;
  FrontEnd* frontEnd_ = nullptr;  // while playing
  std::vector<std::int16_t> liveSamples_;
  std::vector<std::uint8_t> typed_;
  std::deque<std::uint8_t> pendingKeys_;
  std::uint64_t lastFrame_ = 0;
  Frame lastPicture_;
  RunEnd stoppedFor_ = RunEnd::FrameLimit;
};

}  // namespace velkor
