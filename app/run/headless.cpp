#include "app/run/headless.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "app/run/console_echo.h"
#include "app/run/interrupt_signals.h"
#include "app/files/output_file.h"
#include "app/files/png_writer.h"
#include "app/run/scripted_viewer.h"
#include "app/film/show_recording.h"
#include "app/sound/sound_thread.h"
#include "intro/intro_sequence.h"
#include "music/music_player.h"
#include "platform/machine.h"

namespace velkor {

namespace {

std::filesystem::path framePath(const std::filesystem::path& directory, std::uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(number));
  return directory / name;
}

class HeadlessHost : public MachineHost {
 public:
  HeadlessHost(const Options& options, std::uint64_t lastFrame) : options_(options), lastFrame_(lastFrame) {}

  // Sound and film are brought up to the end of every frame.
  void attach(SoundThread& sound, ShowRecording* recording, const VirtualClock& clock) {
    sound_ = &sound;
    recording_ = recording;
    clock_ = &clock;
  }

  void frameDone(const Frame& frame) override {
    sound_->advanceTo(clock_->now());
    if (recording_ != nullptr) recording_->frameDone(frame, clock_->now());
    if (options_.pngDirectory && options_.pngFrames.contains(frame.number)) {
      writePng(frame, framePath(*options_.pngDirectory, frame.number));
    }
    // Each frame is out whole before a Ctrl+C or the frame limit ends the run.
    InterruptSignals::throwIfCaught();
    if (frame.number >= lastFrame_) throw MachineStop{};
  }

 private:
  const Options& options_;
  std::uint64_t lastFrame_;
  SoundThread* sound_ = nullptr;
  ShowRecording* recording_ = nullptr;
  const VirtualClock* clock_ = nullptr;
};

// Completes every file of the run; throws std::runtime_error.
void completeOutputs(SoundThread& sound, std::optional<ShowRecording>& recording, DotTime end) {
  sound.commit(end);
  if (recording) recording->finish();
}

}  // namespace

int runHeadless(const Options& options) {
  try {
    if (options.pngDirectory) ensureWritableDirectory(*options.pngDirectory);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velkor: --png: %s\n", error.what());
    return 1;
  }
  const InterruptSignals interrupts;
  const std::uint64_t lastFrame = options.frames.value_or(kDefaultHeadlessFrames);
  HeadlessHost host(options, lastFrame);
  Machine machine(&host);
  ConsoleEcho echo(stdout);
  machine.dos().setListener(&echo);
  const bool watchWholeShow = options.record.file && options.keys.empty();
  for (const KeyEvent& event : keyEventsFor(watchWholeShow ? wholeShowViewer() : options.keys)) {
    machine.scheduleKeyEvent(event);
  }
  MusicPlayer music(machine);
  std::optional<SoundThread> sound;
  std::optional<ShowRecording> recording;
  try {
    sound.emplace(options.sound, machine.opl());
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velkor: %s\n", error.what());
    return 1;
  }
  if (!startRecording(recording, options, machine.opl())) return 1;
  host.attach(*sound, recording ? &*recording : nullptr, machine.clock());

  try {
    try {
      runIntroSequence(machine, music);
    } catch (const ProgramExit& exit) {
      // Show what the program left on screen before the run ends. That frame
      // is out whole even if it is the last one allowed or a signal came.
      try {
        machine.finishFrame();
      } catch (const MachineStop&) {
      } catch (const RunInterrupted&) {
      }
      completeOutputs(*sound, recording, machine.clock().now());
      return exit.returnCode;
    } catch (const MachineStop&) {
      completeOutputs(*sound, recording, machine.clock().now());
      if (!options.record.quiet) {
        std::fprintf(stderr, "velkor: stopped after frame %llu%s\n", static_cast<unsigned long long>(lastFrame),
                     options.frames ? "" : " (the limit of a headless run without --frames)");
      }
      return 0;
    } catch (const RunInterrupted& interrupted) {
      completeOutputs(*sound, recording, machine.clock().now());
      std::fprintf(stderr, "velkor: interrupted after frame %llu; the files written so far are complete\n",
                   static_cast<unsigned long long>(machine.frameNumber() - 1));
      return exitCodeFor(interrupted);
    }
  } catch (const RecordingError& error) {
    recording.reset();  // ends its progress line first
    std::fprintf(stderr, "velkor: --record: %s\n", error.what());
    return 1;
  } catch (const std::runtime_error& error) {
    recording.reset();
    std::fprintf(stderr, "velkor: %s\n", error.what());
    return 1;
  }
}

}  // namespace velkor
