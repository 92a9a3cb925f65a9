// How fast a frame becomes a film picture: scaled to 960 x 720 and turned
// into 4:2:0 YCbCr, as every frame of a recording is.
#include <benchmark/benchmark.h>

#include <optional>
#include <vector>

#include "app/film/film_picture.h"
#include "frame_loop.h"

namespace velkor {
namespace {

// Keeps copies of the frames the machine finishes.
class CopyingHost : public MachineHost {
 public:
  void frameDone(const Frame& frame) override {
    pixels.emplace_back(frame.pixels.begin(), frame.pixels.end());
    frames.push_back(frame);
  }
  std::vector<std::vector<std::uint32_t>> pixels;
  std::vector<Frame> frames;
};

// Converts the frames of the title screen one after another, each after
// the one before as in a recording.
void FilmPictureConversion(benchmark::State& benchmarkState) {
  CopyingHost host;
  FrameLoop loop(&host);
  constexpr int kFrames = 140;
  while (host.frames.size() < kFrames) loop.pass();
  for (std::size_t i = 0; i < host.frames.size(); ++i) host.frames[i].pixels = host.pixels[i];
  FilmPicture picture(filmSizeForScale(3));
  std::size_t next = 0;
  for (auto _ : benchmarkState) {
    benchmark::DoNotOptimize(picture.convert(host.frames[next]).data());
    next = (next + 1) % host.frames.size();
  }
  benchmarkState.counters["frames/s"] = benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FilmPictureConversion)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
