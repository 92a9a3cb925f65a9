// How fast frames become PNG files (--png, screenshots): a title-screen frame
// with the bar and the scroller, 320 x 400, written whole and renamed into place.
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

void PngEncoding(benchmark::State& benchmarkState) {
  KeepingHost host(1);
  FrameLoop loop(&host);
  loop.passes(300);
  const Frame frame = host.frames.back().frame();
  const std::filesystem::path directory =
      std::filesystem::temp_directory_path() / ("velkor-png-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(directory);
  for (auto _ : benchmarkState) writePng(frame, directory / "frame.png");
  benchmarkState.counters["frames/s"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove_all(directory);
}
BENCHMARK(PngEncoding)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
