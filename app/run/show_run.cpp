#include "app/run/show_run.h"

#include <algorithm>
#include <cstdio>

#include "app/run/scripted_viewer.h"
#include "intro/intro_sequence.h"
#include "platform/vga/video_timing.h"

namespace velkor {

namespace {

bool asksForSoundFiles(const SoundOptions& options) { return options.wav || options.vgm || options.dro; }

}  // namespace

ShowRun::ShowRun(const Options& options, Viewer viewer)
    : options_(options), viewer_(viewer), machine_(this), echo_(stdout), music_(machine_) {
  if (viewer_ == Viewer::Scripted) frameLimit_ = options_.frames.value_or(kDefaultHeadlessFrames);
  machine_.dos().setListener(&echo_);
  // Only a run that makes sound files has their thread, so that a front end
  // without threads can run the rest.
  if (asksForSoundFiles(options_.sound)) {
    try {
      soundFiles_.emplace(options_.sound, machine_.opl());
    } catch (const std::runtime_error& error) {
      throw ShowError({}, error.what());
    }
  }
}

ShowOutcome ShowRun::play(FrontEnd& frontEnd) {
  if (options_.record.file) {
    try {
      film_.emplace(options_.record, options_.window, options_.sound.emulator.value_or(kDefaultFileEmulator),
                    machine_.opl());
    } catch (const RecordingError& error) {
      throw ShowError("--record", error.what());
    }
  }
  if (const std::optional<unsigned> rate = frontEnd.liveSampleRate()) {
    liveSound_.emplace(options_.sound.emulator.value_or(kDefaultLiveEmulator), *rate);
    machine_.opl().addListener(&*liveSound_);
  }
  const bool watchWholeShow = viewer_ == Viewer::Scripted && options_.keys.empty();
  for (const KeyEvent& event : keyEventsFor(watchWholeShow ? wholeShowViewer() : options_.keys)) {
    machine_.scheduleKeyEvent(event);
  }
  if (viewer_ == Viewer::Scripted && !options_.record.quiet) {
    progress_.emplace(stderr, watchWholeShow ? std::min(*frameLimit_, wholeShowFrames()) : *frameLimit_,
                      options_.record.progress);
  }

  frontEnd_ = &frontEnd;
  const struct Playing {
    FrontEnd*& frontEnd;
    ~Playing() { frontEnd = nullptr; }
  } playing{frontEnd_};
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
  } catch (const RecordingError& error) {
    throw ShowError("--record", error.what());
  } catch (const std::runtime_error& error) {
    throw ShowError({}, error.what());
  }
}

ShowOutcome ShowRun::playToEnd() {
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

void ShowRun::holdFinalScreen() {
  if (film_) {
    film_->holdLastFrame(static_cast<std::uint64_t>(kFinalScreenHold.count()) * kDotClockHz /
                         (std::chrono::milliseconds::period::den * VideoTiming::kDotsPerFrame));
  }
  frontEnd_->holdFinalScreen(lastPicture_, kFinalScreenHold);
}

std::vector<std::filesystem::path> ShowRun::commitFiles() {
  // Every file is written out before any takes its name: a run that fails
  // on one leaves none that looks like a finished run.
  if (soundFiles_) soundFiles_->finish(machine_.clock().now());
  if (film_) film_->finish();
  std::vector<std::filesystem::path> committed;
  if (soundFiles_) {
    soundFiles_->publish();
    for (const auto* file : {&options_.sound.wav, &options_.sound.vgm, &options_.sound.dro}) {
      if (*file) committed.push_back(**file);
    }
  }
  if (film_) {
    film_->publish();
    committed.push_back(*options_.record.file);
  }
  frontEnd_->publishFiles();
  return committed;
}

void ShowRun::frameDone(const Frame& frame) {
  lastFrame_ = frame.number;
  lastPicture_ = frame;
  if (soundFiles_) soundFiles_->advanceTo(frame.end);
  if (film_) film_->frameDone(frame);
  liveSamples_.clear();
  if (liveSound_) liveSound_->renderUntil(frame.end, liveSamples_);
  const bool open = frontEnd_->frameDone(frame, liveSamples_, typed_);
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

void ShowRun::stop(RunEnd end) {
  stoppedFor_ = end;
  throw MachineStop{};
}

}  // namespace velkor
