// How fast the model runs the show's frame loop: one pass draws one complete
// 320 x 400 picture with the raster bar, the scroller and two music ticks;
// with the adapter's record of the palette's writes kept (argument 1), as a
// run keeps it for the inspector, or not.
#include <benchmark/benchmark.h>

#include "frame_loop.h"
#include "hosts.h"

namespace velkor {
namespace {

void FrameLoopPass(benchmark::State& benchmarkState) {
  DiscardingHost host;
  FrameLoop loop(&host);
  loop.machine().adapter().setRecorded(benchmarkState.range(0) != 0);
  for (auto _ : benchmarkState) benchmark::DoNotOptimize(loop.pass());
  benchmarkState.counters["frames/s"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FrameLoopPass)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor

BENCHMARK_MAIN();
