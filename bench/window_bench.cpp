// What the window costs per frame of the show on a host without a GPU:
// scaling a frame-loop picture into a 960 x 720 window whole, and only the
// rows that changed since the frame before (as the window does in the frame
// loop); and making one frame's live sound (Woody at 48 kHz, stretched and
// queued for the device). The window's share of a core is 70 / (frames/s).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/audio_device/audio_ring.h"
#include "app/audio_device/drift_resampler.h"
#include "app/window/nearest_scaler.h"
#include "frame_loop.h"
#include "app/sound/opl_synth.h"

namespace velkor {
namespace {

constexpr PictureSize kSource{320, 400};
constexpr PictureSize kWindow{960, 720};

class KeepingHost : public MachineHost {
 public:
  void frameDone(const Frame& frame) override {
    previous = std::move(latest);
    latest.assign(frame.pixels.begin(), frame.pixels.end());
  }
  std::vector<std::uint32_t> previous;
  std::vector<std::uint32_t> latest;
};

// Runs 300 passes of the frame loop, so that the host holds two consecutive frames of it.
void runIntoTheLoop(KeepingHost& host) {
  FrameLoop loop(&host);
  loop.passes(300);
}

void WindowScaleWholeFrame(benchmark::State& benchmarkState) {
  KeepingHost host;
  runIntoTheLoop(host);
  std::vector<std::uint32_t> window(static_cast<std::size_t>(kWindow.width * kWindow.height));
  for (auto _ : benchmarkState) {
    scaleNearest(host.latest, kSource, {window.data(), kWindow.width, kWindow}, {0, 0, 960, 720});
    benchmark::DoNotOptimize(window.data());
  }
  benchmarkState.counters["frames/s"] = benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(WindowScaleWholeFrame)->Unit(benchmark::kMicrosecond);

void WindowScaleChangedRows(benchmark::State& benchmarkState) {
  KeepingHost host;
  runIntoTheLoop(host);
  std::vector<std::uint32_t> window(static_cast<std::size_t>(kWindow.width * kWindow.height));
  std::vector<std::uint8_t> changed(kSource.height);
  const std::size_t rowBytes = sizeof(std::uint32_t) * kSource.width;
  for (auto _ : benchmarkState) {
    for (std::size_t row = 0; row < changed.size(); ++row) {
      changed[row] = std::memcmp(&host.latest[row * kSource.width], &host.previous[row * kSource.width], rowBytes) != 0;
    }
    scaleNearest(host.latest, kSource, {window.data(), kWindow.width, kWindow}, {0, 0, 960, 720}, changed);
    benchmark::DoNotOptimize(window.data());
  }
  benchmarkState.counters["frames/s"] = benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(WindowScaleChangedRows)->Unit(benchmark::kMicrosecond);

void WindowLiveSoundOneFrame(benchmark::State& benchmarkState) {
  OplSynth synth(OplEmulator::Woody, 48'000);
  FrameLoop loop(nullptr, &synth);
  DriftResampler resampler;
  AudioRing ring(48'000);
  std::vector<std::int16_t> samples;
  std::vector<std::int16_t> stretched;
  std::vector<std::int16_t> played(2 * 686);
  for (auto _ : benchmarkState) {
    benchmarkState.PauseTiming();
    loop.pass();
    benchmarkState.ResumeTiming();
    samples.clear();
    synth.renderUntil(loop.machine().clock().now(), samples);
    stretched.clear();
    resampler.resample(samples, 1.001, stretched);
    ring.push(stretched);
    ring.pull(played);
  }
  benchmarkState.counters["frames/s"] = benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(WindowLiveSoundOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
