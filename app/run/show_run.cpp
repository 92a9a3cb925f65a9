#include "app/run/show_run.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/files/commit_together.h"
#include "app/files/output_file.h"
#include "app/run/console_echo.h"
#include "app/run/interrupt_signals.h"
#include "app/run/progress_line.h"
#include "app/run/scripted_viewer.h"
#include "app/sound/opl_synth.h"
#include "intro/intro_sequence.h"
#include "music/music_player.h"
#include "platform/machine.h"
#include "platform/vga/frame.h"
#include "platform/vga/video_timing.h"

namespace velkor {

class ShowRun::Playing final : private MachineHost {
 public:
  Playing(const RunSettings& run, const SoundSettings& sound, std::vector<OutputOrder> outputs);
  ShowOutcome play(FrontEnd& frontEnd);

 private:
  struct MadeOutput {
    std::filesystem::path target;
    std::unique_ptr<Output> output;
  };

  void frameDone(const Frame& frame) override;
  void askForPicture(std::uint64_t number);
  [[noreturn]] void stop(RunEnd end);
  ShowOutcome playToEnd();
  void holdFinalScreen();
  std::vector<std::filesystem::path> commitFiles();

  RunSettings run_;
  SoundSettings sound_;
  std::optional<std::uint64_t> frameLimit_;
  InterruptSignals interrupts_;
  Machine machine_;
  ConsoleEcho echo_;
  MusicPlayer music_;
  std::vector<MadeOutput> outputs_;
  std::optional<OplSynth> liveSound_;
  std::optional<ProgressLine> progress_;
  FrontEnd* frontEnd_ = nullptr;  // while playing
  std::vector<std::int16_t> liveSamples_;
  std::vector<std::uint8_t> typed_;
  std::deque<std::uint8_t> pendingKeys_;
  std::uint64_t lastFrame_ = 0;
  Frame lastPicture_;
  RunEnd stoppedFor_ = RunEnd::FrameLimit;
};

ShowRun::ShowRun(const RunSettings& run, const SoundSettings& sound, std::vector<OutputOrder> outputs)
    : playing_(std::make_unique<Playing>(run, sound, std::move(outputs))) {}

ShowRun::~ShowRun() = default;

ShowOutcome ShowRun::play(FrontEnd& frontEnd) { return playing_->play(frontEnd); }

ShowRun::Playing::Playing(const RunSettings& run, const SoundSettings& sound, std::vector<OutputOrder> outputs)
    : run_(run), sound_(sound), frameLimit_(frameLimit(run)), machine_(this), echo_(stdout), music_(machine_) {
  machine_.dos().setListener(&echo_);
  for (OutputOrder& order : outputs) {
    try {
      outputs_.push_back({order.target, order.make(machine_.opl())});
    } catch (const ShowError&) {
      throw;
    } catch (const WaitInterrupted&) {
      throw;
    } catch (const std::runtime_error& error) {
      throw ShowError({}, error.what());
    }
  }
}

ShowOutcome ShowRun::Playing::play(FrontEnd& frontEnd) {
  if (const std::optional<unsigned> rate = frontEnd.liveSampleRate()) {
    try {
      liveSound_.emplace(sound_.emulator.value_or(kDefaultLiveEmulator), *rate);
    } catch (const std::runtime_error& error) {
      throw ShowError({}, error.what());
    }
    machine_.opl().addListener(&*liveSound_);
  }
  const bool watchWholeShow = run_.viewer == Viewer::Scripted && run_.keys.empty();
  for (const KeyEvent& event : keyEventsFor(watchWholeShow ? wholeShowViewer() : run_.keys)) {
    machine_.scheduleKeyEvent(event);
  }
  if (frameLimit_ && !run_.quiet) {
    progress_.emplace(stderr, watchWholeShow ? std::min(*frameLimit_, wholeShowFrames()) : *frameLimit_, run_.progress);
  }

  frontEnd_ = &frontEnd;
  const struct Watched {
    FrontEnd*& frontEnd;
    ~Watched() { frontEnd = nullptr; }
  } watched{frontEnd_};
  askForPicture(machine_.frameNumber());
  try {
    ShowOutcome outcome = playToEnd();
    if (outcome.end == RunEnd::ProgramExited) holdFinalScreen();
    if (progress_) progress_->finish(lastFrame_);
    progress_.reset();
    outcome.committed = commitFiles();
    // A signal while the last screen was held ends the run as at any time.
    if (const int signal = InterruptSignals::caught(); signal != 0 && outcome.end == RunEnd::ProgramExited) {
      outcome.end = RunEnd::Interrupted;
      outcome.exitCode = exitCodeFor(RunInterrupted{signal});
    }
    return outcome;
  } catch (const ShowError&) {
    throw;
  } catch (const WaitInterrupted&) {
    throw;
  } catch (const std::runtime_error& error) {
    throw ShowError({}, error.what());
  }
}

ShowOutcome ShowRun::Playing::playToEnd() {
  try {
    try {
      runIntroSequence(machine_, music_);
    } catch (const ProgramExit& exit) {
      // Show what the program left on screen before the run ends. That frame
      // is out whole even if the run would have stopped after it.
      try {
        machine_.finishFrame();
      } catch (const MachineStop&) {
      } catch (const RunInterrupted&) {
      }
      return {RunEnd::ProgramExited, exit.returnCode, lastFrame_, {}};
    }
  } catch (const MachineStop&) {
    return {stoppedFor_, 0, lastFrame_, {}};
  } catch (const RunInterrupted& interrupted) {
    return {RunEnd::Interrupted, exitCodeFor(interrupted), lastFrame_, {}};
  }
}

void ShowRun::Playing::holdFinalScreen() {
  const std::uint64_t frames = static_cast<std::uint64_t>(kFinalScreenHold.count()) * kDotClockHz /
                               (std::chrono::milliseconds::period::den * VideoTiming::kDotsPerFrame);
  for (MadeOutput& made : outputs_) made.output->holdFinalScreen(lastPicture_, frames);
  frontEnd_->holdFinalScreen(lastPicture_, kFinalScreenHold);
}

std::vector<std::filesystem::path> ShowRun::Playing::commitFiles() {
  // Every output is written out before any takes its name, and all take
  // their names or none does: a run that fails on one leaves none that
  // looks like a finished run.
  CommitTogether together;
  for (MadeOutput& made : outputs_) made.output->finish(machine_.clock().now());
  std::vector<std::filesystem::path> committed;
  for (MadeOutput& made : outputs_) {
    made.output->publish();
    committed.push_back(made.target);
  }
  frontEnd_->publishFiles();
  together.complete();
  return committed;
}

void ShowRun::Playing::frameDone(const Frame& frame) {
  lastFrame_ = frame.number;
  lastPicture_ = frame;
  for (MadeOutput& made : outputs_) made.output->frameDone(frame);
  liveSamples_.clear();
  if (liveSound_) liveSound_->renderUntil(frame.end, liveSamples_);
  const bool open = frontEnd_->frameDone(frame, liveSamples_, typed_);
  askForPicture(frame.number + 1);
  // Each frame is out whole before a signal, the viewer or the frame limit
  // ends the run.
  InterruptSignals::throwIfCaught();
  if (!open) stop(RunEnd::ViewerClosed);
  pendingKeys_.insert(pendingKeys_.end(), typed_.begin(), typed_.end());
  typed_.clear();
  // One key byte per frame, so that the frame loop's single read of the
  // port sees every byte of a quick press and release.
  if (!pendingKeys_.empty()) {
    machine_.keyEvent(pendingKeys_.front());
    pendingKeys_.pop_front();
  }
  if (progress_) progress_->update(frame.number);
  if (frameLimit_ && frame.number >= *frameLimit_) stop(RunEnd::FrameLimit);
}

void ShowRun::Playing::askForPicture(std::uint64_t number) {
  const bool wanted = frontEnd_->wantsPicture(number) ||
                      std::any_of(outputs_.begin(), outputs_.end(),
                                  [number](const MadeOutput& made) { return made.output->wantsPicture(number); });
  machine_.adapter().setPicturesWanted(wanted);
}

void ShowRun::Playing::stop(RunEnd end) {
  stoppedFor_ = end;
  throw MachineStop{};
}

}  // namespace velkor
