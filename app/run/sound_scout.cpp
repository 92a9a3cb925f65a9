#include "app/run/sound_scout.h"

#include <sys/resource.h>
#include <unistd.h>

#include <stdexcept>
#include <system_error>
#include <vector>

#include "app/run/scripted_viewer.h"
#include "intro/intro_sequence.h"
#include "music/music_player.h"
#include "platform/machine.h"

namespace velkor {

namespace {

// The show played ahead: the chip made to each frame's end, its state
// offered every time the live sound keeps one.
class ScoutHost final : public MachineHost {
 public:
  ScoutHost(LiveSound& sound, OplSynth& synth, const std::atomic<bool>& stop)
      : sound_(sound), synth_(synth), stop_(stop) {}
  void frameDone(const Frame& frame) override {
    if (stop_.load(std::memory_order_relaxed)) throw MachineStop{};
    samples_.clear();
    synth_.renderUntil(frame.end, samples_);
    if (frame.number % LiveSound::kKeepEveryFrames == 0) sound_.offer(frame.number, synth_.keep());
  }

 private:
  LiveSound& sound_;
  OplSynth& synth_;
  const std::atomic<bool>& stop_;
  std::vector<std::int16_t> samples_;
};

void scout(LiveSound& sound, OplEmulator emulator, unsigned sampleRate, SoundCard card,
           const std::atomic<bool>& stop) {
  // It gives way to the show itself where cores are short.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 10);
  try {
    OplSynth synth(emulator, sampleRate, card);
    ScoutHost host(sound, synth, stop);
    Machine machine(&host);
    machine.adapter().setPicturesWanted(false);
    machine.opl().addListener(&synth);
    MusicPlayer music(machine);
    for (const KeyEvent& event : keyEventsFor(wholeShowViewer())) machine.scheduleKeyEvent(event);
    try {
      runIntroSequence(machine, music);
    } catch (const ProgramExit&) {
    } catch (const MachineStop&) {
    }
  } catch (const std::runtime_error&) {
    // A scout that cannot run leaves seeks to make their own sound.
  }
}

}  // namespace

SoundScout::SoundScout(LiveSound& sound, OplEmulator emulator, unsigned sampleRate, SoundCard card) {
  if (!sound.canKeep() || std::thread::hardware_concurrency() < 2) return;
  try {
    thread_ = std::thread(scout, std::ref(sound), emulator, sampleRate, card, std::cref(stop_));
  } catch (const std::system_error&) {
  }
}

SoundScout::~SoundScout() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

}  // namespace velkor
