#include "app/headless.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "app/console_echo.h"
#include "app/output_file.h"
#include "app/png_writer.h"
#include "app/sound_outputs.h"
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

  // Sound is rendered up to the end of every frame.
  void setSound(SoundOutputs& sound, const VirtualClock& clock) {
    sound_ = &sound;
    clock_ = &clock;
  }

  void frameDone(const Frame& frame) override {
    if (sound_ != nullptr) sound_->advanceTo(clock_->now());
    if (options_.pngDirectory && options_.pngFrames.contains(frame.number)) {
      writePng(frame, framePath(*options_.pngDirectory, frame.number));
    }
    if (frame.number >= lastFrame_) throw MachineStop{};
  }

 private:
  const Options& options_;
  std::uint64_t lastFrame_;
  SoundOutputs* sound_ = nullptr;
  const VirtualClock* clock_ = nullptr;
};

}  // namespace

int runHeadless(const Options& options) {
  try {
    if (options.pngDirectory) ensureWritableDirectory(*options.pngDirectory);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velkor: --png: %s\n", error.what());
    return 1;
  }
  const std::uint64_t lastFrame = options.frames.value_or(kDefaultHeadlessFrames);
  HeadlessHost host(options, lastFrame);
  Machine machine(&host);
  ConsoleEcho echo(stdout);
  machine.dos().setListener(&echo);
  for (const KeyEvent& event : keyEventsFor(options.keys)) machine.scheduleKeyEvent(event);
  MusicPlayer music(machine);
  std::optional<SoundOutputs> sound;
  try {
    sound.emplace(options.sound);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velkor: %s\n", error.what());
    return 1;
  }
  sound->attach(machine.opl());
  host.setSound(*sound, machine.clock());

  try {
    try {
      runIntroSequence(machine, music);
    } catch (const ProgramExit& exit) {
      // Show what the program left on screen before the run ends.
      machine.finishFrame();
      sound->commit(machine.clock().now());
      return exit.returnCode;
    }
  } catch (const MachineStop&) {
    try {
      sound->commit(machine.clock().now());
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "velkor: %s\n", error.what());
      return 1;
    }
    std::fprintf(stderr, "velkor: stopped after frame %llu%s\n", static_cast<unsigned long long>(lastFrame),
                 options.frames ? "" : " (the limit of a headless run without --frames)");
    return 0;
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velkor: %s\n", error.what());
    return 1;
  }
}

}  // namespace velkor
