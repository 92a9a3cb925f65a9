// How fast a frame becomes a film picture: scaled sharp to the default
// 1600 x 1200, to 3200 x 2400 and to 1920 x 1080 (letterboxed, blended rows),
// and turned into 4:2:0 YCbCr, as every frame of a recording is; and at
// 1600 x 1200 in the CRT look (the last argument), made on a few threads, so
// the figures are wall-clock time.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/film/film_picture.h"
#include "frame_loop.h"
#include "hosts.h"

namespace velkor {
namespace {

// Converts the frames of the title screen one after another, each after
// the one before as in a recording.
void FilmPictureConversion(benchmark::State& benchmarkState) {
  constexpr std::size_t kFrames = 140;
  KeepingHost host(kFrames);
  FrameLoop loop(&host);
  while (host.frames.size() < kFrames) loop.pass();
  std::vector<Frame> frames;
  for (const KeptFrame& kept : host.frames) frames.push_back(kept.frame());
  const PictureSize size{static_cast<int>(benchmarkState.range(0)), static_cast<int>(benchmarkState.range(1))};
  FilmPicture picture(FilmShape{size, {Scaling::Sharp, false, benchmarkState.range(2) != 0}});
  std::size_t next = 0;
  for (auto _ : benchmarkState) {
    benchmark::DoNotOptimize(picture.convert(frames[next]).data());
    next = (next + 1) % frames.size();
  }
  benchmarkState.counters["frames/s"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FilmPictureConversion)
    ->Args({1600, 1200, 0})
    ->Args({3200, 2400, 0})
    ->Args({1920, 1080, 0})
    ->Args({1600, 1200, 1})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace
}  // namespace velkor
