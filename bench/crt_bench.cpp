// What the CRT look costs on the processor: a film's picture at the default
// 1600 x 1200 and the default window's 960 x 720, for a run of consecutive
// frames of the frame loop (so that, as in a film, only the lines that
// changed are made again), and a whole picture from scratch. A film at 2x
// real time needs 140 frames/s in all, the show and the encoding included.
// The last argument is the number of threads (0: one per core, up to a
// few); the figures are wall-clock time.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/front_end/crt_look.h"
#include "frame_loop.h"
#include "hosts.h"

namespace velkor {
namespace {

constexpr int kFrames = 70;

std::deque<KeptFrame> loopFrames() {
  KeepingHost host(kFrames);
  FrameLoop loop(&host);
  loop.passes(300 + kFrames);
  return host.frames;
}

void CrtLookConsecutiveFrames(benchmark::State& state) {
  const std::deque<KeptFrame> frames = loopFrames();
  CrtLook look(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)),
               static_cast<unsigned>(state.range(2)));
  std::size_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(look.render(frames[next].frame()).data());
    next = (next + 1) % frames.size();
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CrtLookConsecutiveFrames)
    ->Args({1600, 1200, 0})
    ->Args({1600, 1200, 1})
    ->Args({960, 720, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void CrtLookWholePicture(benchmark::State& state) {
  const std::deque<KeptFrame> frames = loopFrames();
  for (auto _ : state) {
    CrtLook look(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), 0);
    benchmark::DoNotOptimize(look.render(frames.back().frame()).data());
  }
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(CrtLookWholePicture)->Args({1600, 1200})->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace velkor
