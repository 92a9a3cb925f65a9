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
#include "app/sound/opl_synth.h"
#include "app/window/nearest_scaler.h"
#include "frame_loop.h"
#include "hosts.h"

namespace velkor {
namespace {

constexpr PictureSize kSource{320, 400};
constexpr PictureSize kWindow{960, 720};

// Two consecutive pictures of the frame loop, 300 passes in.
struct LoopPictures {
  std::vector<std::uint32_t> previous;
  std::vector<std::uint32_t> latest;
};

LoopPictures runIntoTheLoop() {
  KeepingHost host(2);
  FrameLoop loop(&host);
  loop.passes(300);
  return {host.frames.front().pixels, host.frames.back().pixels};
}

void WindowScaleWholeFrame(benchmark::State& benchmarkState) {
  const LoopPictures pictures = runIntoTheLoop();
  std::vector<std::uint32_t> window(static_cast<std::size_t>(kWindow.width * kWindow.height));
  for (auto _ : benchmarkState) {
    scaleNearest(pictures.latest, kSource, {window.data(), kWindow.width, kWindow}, {0, 0, 960, 720});
    benchmark::DoNotOptimize(window.data());
  }
  benchmarkState.counters["frames/s"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(WindowScaleWholeFrame)->Unit(benchmark::kMicrosecond);

void WindowScaleChangedRows(benchmark::State& benchmarkState) {
  const LoopPictures pictures = runIntoTheLoop();
  std::vector<std::uint32_t> window(static_cast<std::size_t>(kWindow.width * kWindow.height));
  std::vector<std::uint8_t> changed(kSource.height);
  const std::size_t rowBytes = sizeof(std::uint32_t) * kSource.width;
  for (auto _ : benchmarkState) {
    for (std::size_t row = 0; row < changed.size(); ++row) {
      changed[row] =
          std::memcmp(&pictures.latest[row * kSource.width], &pictures.previous[row * kSource.width], rowBytes) != 0;
    }
    scaleNearest(pictures.latest, kSource, {window.data(), kWindow.width, kWindow}, {0, 0, 960, 720}, changed);
    benchmark::DoNotOptimize(window.data());
  }
  benchmarkState.counters["frames/s"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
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
  benchmarkState.counters["frames/s"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(WindowLiveSoundOneFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
