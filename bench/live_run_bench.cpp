// The cost of one frame of a whole run as a front end with live sound sees
// it: the show through ShowRun from the noise screen to the credit line,
// with the live sound rendered at 48,000 Hz. The front end does nothing, so
// this is the native figure the browser page's frames are held against
// (bench/web_bench.py).
#include <benchmark/benchmark.h>

#include "app/cli/values/key_script.h"
#include "app/outputs/output_table.h"
#include "app/run/show_run.h"

namespace velkor {
namespace {

constexpr unsigned kDeviceRate = 48'000;
constexpr const char* kViewer = "700:space,800:enter,900:enter,1000:enter";

class SilentFrontEnd : public FrontEnd {
 public:
  std::optional<unsigned> liveSampleRate() const override { return kDeviceRate; }
  bool frameDone(const Frame&, std::span<const std::int16_t> liveSound, std::vector<std::uint8_t>&) override {
    benchmark::DoNotOptimize(liveSound.data());
    return true;
  }
};

void RunWithLiveSound(benchmark::State& benchmarkState, OplEmulator emulator) {
  Options options;
  options.keys = parseKeyScript(kViewer);
  options.sound.emulator = emulator;
  std::uint64_t frames = 0;
  for (auto _ : benchmarkState) {
    ShowRun run(options, Viewer::Live, outputKinds());
    SilentFrontEnd frontEnd;
    frames += run.play(frontEnd).lastFrame;
  }
  // Seconds per frame.
  benchmarkState.counters["frame"] =
      benchmark::Counter(double(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK_CAPTURE(RunWithLiveSound, woody, OplEmulator::Woody)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RunWithLiveSound, nuked, OplEmulator::Nuked)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkor
