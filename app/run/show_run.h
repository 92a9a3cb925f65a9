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
#include "app/run/console_echo.h"
#include "app/run/interrupt_signals.h"
#include "app/run/progress_line.h"
#include "app/sound/opl_synth.h"
#include "app/sound/sound_thread.h"
#include "music/music_player.h"
#include "platform/machine.h"
#include "platform/vga/frame.h"

namespace velkor {

// Why a run could not be made or completed. The message names the file
// concerned, or else `option` names the option ("--record", "--png"), and
// what() reads "OPTION: MESSAGE" then.
class ShowError : public std::runtime_error {
 public:
  ShowError(const std::string& option, const std::string& message)
      : std::runtime_error(option.empty() ? message : option + ": " + message), option_(option) {}
  const std::string& option() const { return option_; }

 private:
  std::string option_;
};

// Who watches. Scripted: nobody but the keys of the command line, as in a
// headless run; without --keys the viewer who sees the whole show once, and
// the run stops at --frames or else at the limit of a headless run, with a
// progress line on stderr. Live: a person at the front end, who types keys and may close the
// show; --keys are pressed as well, and nothing but the program or the
// viewer ends the run.
enum class Viewer { Scripted, Live };

// What a front end does for a run.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The rate of the live sound it plays, if it plays any; asked once, as
  // the run starts.
  virtual std::optional<unsigned> liveSampleRate() const { return std::nullopt; }

  // `frame` is finished (its picture ended at frame.end); `liveSound` holds
  // the interleaved stereo samples since the last frame, up to that time.
  // Appends to `typed` the set-1 bytes of the keys the viewer has typed
  // since; the run passes them on one byte per frame. Returns false once the
  // viewer has closed the show. Throws std::runtime_error (ShowError to
  // name an option) to end the run with an error. Nothing here needs to
  // return soon: a front end that must give its thread back between frames
  // (a browser page) can yield inside this call, for example with
  // emscripten_sleep under Asyncify, since the run keeps no time but the
  // machine's.
  virtual bool frameDone(const Frame& frame, std::span<const std::int16_t> liveSound,
                         std::vector<std::uint8_t>& typed) = 0;

  // The program has ended with `frame` on screen: a front end that people
  // watch keeps it there for `hold`, or until the viewer is done with it.
  virtual void holdFinalScreen(const Frame& /*frame*/, std::chrono::milliseconds /*hold*/) {}

  // The run has completed: files the front end holds back until then go
  // in place, after the run's own. Throws std::runtime_error.
  virtual void publishFiles() {}
};

// How long the film and the window keep the program's last screen, the
// credit line, after it has ended, so that it can be read.
inline constexpr std::chrono::milliseconds kFinalScreenHold{3'000};

enum class RunEnd {
  ProgramExited,  // through DOS, after one more frame shows what it left on screen
  FrameLimit,     // --frames, or the limit of a headless run
  ViewerClosed,   // the viewer closed the show
  Interrupted,    // Ctrl+C or SIGTERM
};

struct ShowOutcome {
  RunEnd end = RunEnd::ProgramExited;
  int exitCode = 0;                              // the program's own, 0, or 128 + the signal's number
  std::uint64_t lastFrame = 0;                   // the number of the last frame finished
  std::vector<std::filesystem::path> committed;  // the sound files and the film, complete
};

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
