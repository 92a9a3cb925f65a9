// How fast the synthesiser renders the show's sound: one second of the song
// from its start (the register writes of its first 70 frames, captured from
// the music player), rendered at the chip's own rate by each emulator.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/sound/opl_synth.h"
#include "frame_loop.h"
#include "hosts.h"
#include "platform/vga/video_timing.h"

namespace velkor {
namespace {

constexpr std::uint64_t kFramesPerSecond = 70;

// The writes of the song's first second, timed from the start of the first pass.
std::vector<OplWrite> firstSecondOfTheSong() {
  DiscardingHost host;
  WriteLog log;
  FrameLoop loop(&host, &log);
  const DotTime start = loop.machine().clock().now();
  loop.passes(kFramesPerSecond);
  for (OplWrite& write : log.writes) write.time -= start;
  return log.writes;
}

void OneSecondOfSynthesis(benchmark::State& benchmarkState) {
  const auto emulator = static_cast<OplEmulator>(benchmarkState.range(0));
  const std::vector<OplWrite> writes = firstSecondOfTheSong();
  std::vector<std::int16_t> samples;
  for (auto _ : benchmarkState) {
    OplSynth synth(emulator);
    for (const OplWrite& write : writes) synth.oplWrite(write);
    samples.clear();
    synth.renderUntil(kFramesPerSecond * VideoTiming::kDotsPerFrame, samples);
    benchmark::DoNotOptimize(samples.data());
  }
  benchmarkState.SetLabel(std::string(oplEmulatorName(emulator)));
  benchmarkState.counters["x real time"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(OneSecondOfSynthesis)
    ->Arg(static_cast<int>(OplEmulator::Nuked))
    ->Arg(static_cast<int>(OplEmulator::Woody))
    ->Arg(static_cast<int>(OplEmulator::Ken))
    ->Arg(static_cast<int>(OplEmulator::Satoh))
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkor
