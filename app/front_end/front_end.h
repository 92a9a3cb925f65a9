// What every front end sees of a run of the show: the interface it gives
// the run (a sink for finished frames and a source of keys), who watches,
// and how the run ended or why it failed. A front end needs nothing else of
// the run, nor of the files it makes.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/front_end/player.h"
#include "platform/vga/frame.h"

namespace velkor {

// Why a run could not be made or completed. The message names the file
// concerned, or else `option` names the option ("--record", "--png"), and
// what() reads "OPTION: MESSAGE" then.
class ShowError : public std::runtime_error {
 public:
  ShowError(const std::string& option, const std::string& message);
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
  std::vector<std::filesystem::path> committed;  // the targets of the outputs, complete
};

// What a front end does for a run.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;

  // The rate of the live sound it plays, if it plays any; asked once, as
  // the run starts.
  virtual std::optional<unsigned> liveSampleRate() const { return std::nullopt; }

  // The run as a player, for the front end to seek in and show; given once,
  // as the run starts, and valid while it plays.
  virtual void attachPlayer(Player& /*player*/) {}

  // Whether it looks at the picture of frame `number`, asked as the frame
  // before it ends; the machine builds no picture that nobody looks at, and
  // the frame comes without pixels then.
  virtual bool wantsPicture(std::uint64_t /*number*/) const { return true; }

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

  // The run is over, its files complete or removed: says on stderr what the
  // viewer should know of how it ended.
  virtual void runEnded(const ShowOutcome& /*outcome*/) {}
};

}  // namespace velkor
