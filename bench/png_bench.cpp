// How fast frames become PNG files (--png, screenshots): a title-screen frame
// with the bar and the scroller, 320 x 400, made in memory as --png makes each
// frame, and written whole and renamed into place as a screenshot is.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/files/png_writer.h"
#include "frame_loop.h"
#include "hosts.h"

namespace velkor {
namespace {

KeptFrame titleScreenFrame() {
  KeepingHost host(1);
  FrameLoop loop(&host);
  loop.passes(300);
  return host.frames.back();
}

void PngEncoding(benchmark::State& benchmarkState) {
  const KeptFrame kept = titleScreenFrame();
  PngEncoder encoder;
  for (auto _ : benchmarkState) benchmark::DoNotOptimize(encoder.encode(kept.frame()).data());
  benchmarkState.counters["frames/s"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(PngEncoding)->Unit(benchmark::kMicrosecond);

void PngFile(benchmark::State& benchmarkState) {
  const KeptFrame kept = titleScreenFrame();
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("velkor-png-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  for (auto _ : benchmarkState) writePng(kept.frame(), directory / "frame.png");
  benchmarkState.counters["frames/s"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(directory);
}
BENCHMARK(PngFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
