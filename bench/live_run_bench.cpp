// The cost of one frame of a whole run as a front end with live sound sees
// it: the show through ShowRun from the noise screen to the credit line,
// with the live sound rendered at 48,000 Hz. RunWithLiveSound's front end
// does nothing; RunAsPage's does the page's share of each frame, and is the
// native figure the browser's frames are held against (bench/web/web_bench.py).
#include <benchmark/benchmark.h>

#include "app/run/show_run.h"
#include "web/page_work.h"

namespace velkor {
namespace {

class SilentFrontEnd : public FrontEnd {
 public:
  std::optional<unsigned> liveSampleRate() const override { return kPageWorkRate; }
  bool frameDone(const Frame&, std::span<const std::int16_t> liveSound, std::vector<std::uint8_t>&) override {
    benchmark::DoNotOptimize(liveSound.data());
    return true;
  }
};

// Seconds per frame.
void countFrames(benchmark::State& benchmarkState, std::uint64_t frames) {
  benchmarkState.counters["frame"] =
      benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void RunWithLiveSound(benchmark::State& benchmarkState, OplEmulator emulator) {
  RunSettings settings;
  settings.keys = parseKeyScript(kPageWorkViewer);
  SoundSettings sound;
  sound.emulator = emulator;
  std::uint64_t frames = 0;
  for (auto _ : benchmarkState) {
    ShowRun run(settings, sound);
    SilentFrontEnd frontEnd;
    frames += run.play(frontEnd).lastFrame;
  }
  countFrames(benchmarkState, frames);
}
BENCHMARK_CAPTURE(RunWithLiveSound, woody, OplEmulator::Woody)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunWithLiveSound, nuked, OplEmulator::Nuked)->Unit(benchmark::kMillisecond);

void RunAsPage(benchmark::State& benchmarkState, OplEmulator emulator) {
  std::uint64_t frames = 0;
  std::uint32_t seen = 0;
  for (auto _ : benchmarkState) frames += runPageWork(emulator, seen);
  benchmark::DoNotOptimize(seen);
  countFrames(benchmarkState, frames);
}
BENCHMARK_CAPTURE(RunAsPage, woody, OplEmulator::Woody)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunAsPage, nuked, OplEmulator::Nuked)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkor
