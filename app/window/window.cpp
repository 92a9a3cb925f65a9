#include "app/window/window.h"

#include <SDL.h>
#include <sys/resource.h>

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/audio_device/audio_output.h"
#include "app/run/console_echo.h"
#include "app/window/frame_pacer.h"
#include "app/run/interrupt_signals.h"
#include "app/files/png_writer.h"
#include "app/window/sdl_keys.h"
#include "app/window/sdl_screen.h"
#include "app/film/show_recording.h"
#include "app/sound/sound_outputs.h"
#include "intro/intro_sequence.h"
#include "music/music_player.h"
#include "platform/machine.h"
#include "app/sound/opl_synth.h"

namespace velkor {

namespace {

// A name in the current directory that no file has yet.
std::filesystem::path screenshotPath(std::uint64_t frameNumber) {
  char name[64];
  std::snprintf(name, sizeof name, "velkor-frame-%06llu.png", static_cast<unsigned long long>(frameNumber));
  std::filesystem::path path = name;
  for (int copy = 2; std::filesystem::exists(path); ++copy) {
    std::snprintf(name, sizeof name, "velkor-frame-%06llu-%d.png", static_cast<unsigned long long>(frameNumber), copy);
    path = name;
  }
  return path;
}

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The sound: the synthesiser behind the AdLib ports, played on the host's
// device, through the emulator --opl names or else the light one for live
// play. Should the device go away, the synthesiser still takes the writes and
// the show goes on in silence.
class Sound {
 public:
  // Throws std::runtime_error when there is no sound device.
  Sound(OplEmulator emulator, OplPort& port)
      : output_(std::make_unique<AudioOutput>()), synth_(emulator, output_->sampleRate()) {
    port.addListener(&synth_);
  }

  void renderUntil(DotTime now) {
    samples_.clear();
    synth_.renderUntil(now, samples_);
    if (output_) output_->push(samples_);
  }
  void restart() {
    if (output_) output_->restart();
  }
  bool plays(SDL_AudioDeviceID device) const { return output_ && output_->device() == device; }
  void lose() { output_.reset(); }
  std::string summary() const { return output_ ? output_->summary() : "none (the device went away)"; }

 private:
  std::unique_ptr<AudioOutput> output_;
  OplSynth synth_;
  std::vector<std::int16_t> samples_;
};

// Shows each frame at its time, passes the host's keys to the machine and
// renders the sound, live and into any files asked for, up to the end of
// every frame.
class WindowHost : public MachineHost {
 public:
  explicit WindowHost(SdlScreen& screen) : screen_(screen) {}

  void attach(Machine& machine, Sound* sound, SoundOutputs& soundFiles, ShowRecording* recording) {
    machine_ = &machine;
    sound_ = sound;
    soundFiles_ = &soundFiles;
    recording_ = recording;
  }

  void frameDone(const Frame& frame) override {
    const DotTime now = machine_->clock().now();
    // Sound first, before the wait: the device must have it before its time comes.
    if (sound_ != nullptr) sound_->renderUntil(now);
    soundFiles_->advanceTo(now);
    if (recording_ != nullptr) recording_->frameDone(frame, now);
    // Ctrl+C or SIGTERM ends the show with its files complete.
    InterruptSignals::throwIfCaught();
    const WallTime due = pacer_.dueTime(now, WallClock::now());
    if (pacer_.resynced() && sound_ != nullptr) sound_->restart();
    std::this_thread::sleep_until(due);
    handleEvents(frame);
    // One key byte per frame, so that the frame loop's single read of the
    // port sees every byte of a quick press and release.
    if (!pendingKeys_.empty()) {
      machine_->keyEvent(pendingKeys_.front());
      pendingKeys_.pop_front();
    }
    if (FramePacer::isNewest(due, WallClock::now())) {
      screen_.show(frame);
      stats_.presented(WallClock::now());
    } else {
      stats_.passedOver();
    }
  }

  std::string summary() const {
    return stats_.summary() + "; " + std::to_string(pacer_.resyncs()) + " restarts of the schedule";
  }

 private:
  void handleEvents(const Frame& frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      switch (event.type) {
        case SDL_QUIT:
          throw MachineStop{};
        case SDL_KEYDOWN:
        case SDL_KEYUP:
          handleKey(event.key, frame);
          break;
        case SDL_WINDOWEVENT:
          screen_.repaintAll();
          break;
        case SDL_AUDIODEVICEREMOVED:
          if (sound_ != nullptr && !event.adevice.iscapture && sound_->plays(event.adevice.which)) {
            std::fprintf(stderr, "velkor: the sound device went away; the show goes on in silence\n");
            sound_->lose();
          }
          break;
        default:
          break;
      }
    }
  }

  void handleKey(const SDL_KeyboardEvent& key, const Frame& frame) {
    const bool down = key.type == SDL_KEYDOWN;
    const SDL_Scancode code = key.keysym.scancode;
    if (down && !key.repeat && isWindowKey(key)) {
      windowKeysDown_.insert(code);
      if (code == SDL_SCANCODE_F12) {
        saveScreenshot(frame);
      } else {
        screen_.toggleFullscreen();
      }
      return;
    }
    if (!down && windowKeysDown_.erase(code) > 0) return;
    // Typematic repeat is not modelled.
    if (key.repeat) return;
    if (const std::optional<Set1Key> set1 = set1KeyFor(code)) {
      std::vector<std::uint8_t> bytes;
      appendSet1Bytes(*set1, !down, bytes);
      pendingKeys_.insert(pendingKeys_.end(), bytes.begin(), bytes.end());
    }
  }

  static bool isWindowKey(const SDL_KeyboardEvent& key) {
    const SDL_Scancode code = key.keysym.scancode;
    return code == SDL_SCANCODE_F11 || code == SDL_SCANCODE_F12 ||
           ((code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) && (key.keysym.mod & KMOD_ALT));
  }

  static void saveScreenshot(const Frame& frame) {
    const std::filesystem::path path = screenshotPath(frame.number);
    try {
      writePng(frame, path);
      std::fprintf(stderr, "velkor: screenshot %s\n", path.string().c_str());
    } catch (const std::runtime_error& error) {
      std::fprintf(stderr, "velkor: no screenshot: %s\n", error.what());
    }
  }

  SdlScreen& screen_;
  Machine* machine_ = nullptr;
  Sound* sound_ = nullptr;
  SoundOutputs* soundFiles_ = nullptr;
  ShowRecording* recording_ = nullptr;
  FramePacer pacer_;
  PacingStats stats_;
  std::deque<std::uint8_t> pendingKeys_;
  std::unordered_set<int> windowKeysDown_;
};

}  // namespace

int runWindowed(const Options& options) {
  std::optional<SoundOutputs> soundFiles;
  try {
    soundFiles.emplace(options.sound);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velkor: %s\n", error.what());
    return 1;
  }
  // Ctrl+C in the terminal ends the show as in a headless run, not SDL's way.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const InterruptSignals interrupts;
  std::optional<SdlScreen> screen;
  try {
    screen.emplace(options.window);
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr,
                 "velkor: no display available (%s); run with --headless, or --headless --record FILE to record "
                 "the show\n",
                 error.what());
    return 1;
  }
  const WallTime start = WallClock::now();
  const double cpuAtStart = cpuSeconds();
  WindowHost host(*screen);
  Machine machine(&host);
  std::unique_ptr<Sound> sound;
  try {
    sound = std::make_unique<Sound>(options.sound.emulator.value_or(kDefaultLiveEmulator), machine.opl());
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velkor: no sound (%s); the show goes on in silence\n", error.what());
  }
  std::optional<ShowRecording> recording;
  if (!startRecording(recording, options, machine.opl())) return 1;
  soundFiles->attach(machine.opl());
  host.attach(machine, sound.get(), *soundFiles, recording ? &*recording : nullptr);
  ConsoleEcho echo(stdout);
  machine.dos().setListener(&echo);
  for (const KeyEvent& event : keyEventsFor(options.keys)) machine.scheduleKeyEvent(event);
  MusicPlayer music(machine);

  int exitCode = 0;
  try {
    try {
      runIntroSequence(machine, music);
    } catch (const ProgramExit& exit) {
      exitCode = exit.returnCode;
      machine.finishFrame();
    }
  } catch (const MachineStop&) {
  } catch (const RunInterrupted& interrupted) {
    exitCode = exitCodeFor(interrupted);
  } catch (const RecordingError& error) {
    recording.reset();
    std::fprintf(stderr, "velkor: --record: %s\n", error.what());
    return 1;
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velkor: %s\n", error.what());
    return 1;
  }
  try {
    soundFiles->commit(machine.clock().now());
    if (recording) recording->finish();
  } catch (const RecordingError& error) {
    std::fprintf(stderr, "velkor: --record: %s\n", error.what());
    exitCode = 1;
  } catch (const std::runtime_error& error) {
    std::fprintf(stderr, "velkor: %s\n", error.what());
    exitCode = 1;
  }
  if (options.window.stats) {
    const double seconds = std::chrono::duration<double>(WallClock::now() - start).count();
    std::fprintf(stderr, "velkor: stats: frames: %s\n", host.summary().c_str());
    std::fprintf(stderr, "velkor: stats: sound: %s\n", sound ? sound->summary().c_str() : "none");
    std::fprintf(stderr, "velkor: stats: %.1f%% of one core over %.1f s\n",
                 100.0 * (cpuSeconds() - cpuAtStart) / seconds, seconds);
  }
  return exitCode;
}

}  // namespace velkor
