// How fast the model runs the show's frame loop: one pass draws one complete
// 320 x 400 picture with the raster bar, the scroller and two music ticks.
#include <benchmark/benchmark.h>

#include "data/intro_state.h"
#include "effects/title_screen.h"
#include "intro/intro_sequence.h"
#include "music/music_player.h"
#include "platform/machine.h"
#include "song_module.h"

namespace velkor {
namespace {

class DiscardingHost : public MachineHost {
 public:
  void frameDone(const Frame&) override {}
};

void FrameLoopPass(benchmark::State& benchmarkState) {
  DiscardingHost host;
  Machine pc(&host);
  MusicPlayer music(pc);
  IntroState state;
  pc.bios().setVideoMode(0x13);
  composeTitleScreen(pc);
  music.initialise(SongModule);
  music.startSong(0);
  for (auto _ : benchmarkState) benchmark::DoNotOptimize(runFramePass(pc, state, music));
  benchmarkState.counters["frames/s"] = benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(FrameLoopPass)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor

BENCHMARK_MAIN();
