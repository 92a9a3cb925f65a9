// What a seek costs, from the key to the picture of the moment with its
// sound ready: the run plays to frame `from`, seeks to `to`, and the time
// is taken from the seek asked to the landing frame handed over, with the
// live sound at 48,000 Hz. Forward seeks go on from where the show is; back
// ones show a frame held where the run has one (it holds the last frames
// it showed, as a window wants every picture), else play the show again
// from the start. The seek comes after the first two seconds of a live run
// (the window shows the show's first seconds meanwhile), when the scout has
// played the show ahead where the emulator's chips can be kept.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "app/run/scripted_viewer.h"
#include "app/run/show_run.h"
#include "data/show_timeline.h"

namespace velkor {
namespace {

class SeekingFrontEnd : public FrontEnd {
 public:
  SeekingFrontEnd(std::uint64_t from, std::uint64_t to) : from_(from), to_(to) {}
  std::optional<unsigned> liveSampleRate() const override { return 48'000; }
  // The viewer reaches for the player as the show starts, so that the scout plays ahead.
  void attachPlayer(Player& player) override {
    player_ = &player;
    player_->expectSeeks();
  }
  bool frameDone(const Frame& frame, std::span<const std::int16_t>, std::vector<std::uint8_t>&) override {
    if (asked_ && frame.number == to_) {
      took = std::chrono::steady_clock::now() - asked;
      return false;
    }
    if (!asked_ && frame.number == from_) {
      std::this_thread::sleep_until(started_ + kScoutHeadStart);
      asked_ = true;
      asked = std::chrono::steady_clock::now();
      player_->seek(to_);
    }
    return true;
  }
  std::chrono::steady_clock::duration took{};
  std::chrono::steady_clock::time_point asked;

 private:
  static constexpr std::chrono::seconds kScoutHeadStart{2};
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  std::uint64_t from_;
  std::uint64_t to_;
  bool asked_ = false;
  Player* player_ = nullptr;
};

void Seek(benchmark::State& state, OplEmulator emulator, std::uint64_t from, std::uint64_t to) {
  const RunSettings run;
  SoundSettings sound;
  sound.emulator = emulator;
  for (auto _ : state) {
    ShowRun show(run, sound);
    SeekingFrontEnd frontEnd(from, to);
    show.play(frontEnd);
    state.SetIterationTime(std::chrono::duration<double>(frontEnd.took).count());
  }
}

constexpr std::uint64_t kMidSong = kFirstLoopFrame + 2'000;
const std::uint64_t kCreditLine = wholeShowFrames();

#define SEEKS(emulator, name)                                                                                    \
  BENCHMARK_CAPTURE(Seek, name##_start_to_credit_line, emulator, 2, kCreditLine)->UseManualTime()->Iterations(3);               \
  BENCHMARK_CAPTURE(Seek, name##_credit_line_to_mid_song, emulator, kCreditLine - 1, kMidSong)->UseManualTime()->Iterations(3); \
  BENCHMARK_CAPTURE(Seek, name##_step_back_mid_song, emulator, kMidSong, kMidSong - 1)->UseManualTime()->Iterations(3);        \
  BENCHMARK_CAPTURE(Seek, name##_back_past_frames_held, emulator, kMidSong, kMidSong - 100)->UseManualTime()->Iterations(3);   \
  BENCHMARK_CAPTURE(Seek, name##_back_five_seconds, emulator, kMidSong, kMidSong - 350)->UseManualTime()->Iterations(3);

SEEKS(OplEmulator::Nuked, nuked)
SEEKS(OplEmulator::Woody, woody)
SEEKS(OplEmulator::Ken, ken)
SEEKS(OplEmulator::Satoh, satoh)

}  // namespace
}  // namespace velkor
