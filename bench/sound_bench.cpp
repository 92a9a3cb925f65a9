// How fast the synthesiser renders the show's sound: one second of the song
// from its start (the register writes of its first 70 frames, captured from
// the music player), rendered at the chip's own rate by each emulator.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/sound/live_sound.h"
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

// A minute of the song played as a player plays it, a frame's sound at a
// time at 48,000 Hz, with nobody seeking: through LiveSound, which keeps the
// chip's state every half second (range(1) = 1), against the synthesiser
// alone (0). What the keeping costs is the difference.
void LiveSoundWithoutSeeks(benchmark::State& benchmarkState) {
  constexpr std::uint64_t kFrames = 60 * kFramesPerSecond;
  constexpr unsigned kRate = 48'000;
  const auto emulator = static_cast<OplEmulator>(benchmarkState.range(0));
  const bool keeping = benchmarkState.range(1) != 0;
  DiscardingHost host;
  WriteLog log;
  FrameLoop loop(&host, &log);
  std::vector<std::size_t> writesBefore;
  std::vector<DotTime> ends;
  for (std::uint64_t frame = 0; frame < kFrames; ++frame) {
    loop.pass();
    writesBefore.push_back(log.writes.size());
    ends.push_back(loop.machine().clock().now());
  }
  std::vector<std::int16_t> samples;
  for (auto _ : benchmarkState) {
    LiveSound live(emulator, kRate);
    OplSynth alone(emulator, kRate);
    std::size_t write = 0;
    for (std::uint64_t frame = 0; frame < kFrames; ++frame) {
      for (; write < writesBefore[frame]; ++write) {
        if (keeping) {
          live.oplWrite(log.writes[write]);
        } else {
          alone.oplWrite(log.writes[write]);
        }
      }
      samples.clear();
      if (keeping) {
        live.play(frame + 1, ends[frame], samples);
      } else {
        alone.renderUntil(ends[frame], samples);
      }
      benchmark::DoNotOptimize(samples.data());
    }
    if (keeping) benchmarkState.counters["states kept"] = static_cast<double>(live.statesKept());
  }
  benchmarkState.SetLabel(std::string(oplEmulatorName(emulator)) +
                          (keeping ? ", keeping states" : ", synthesiser alone"));
}
BENCHMARK(LiveSoundWithoutSeeks)
    ->Args({static_cast<int>(OplEmulator::Woody), 0})
    ->Args({static_cast<int>(OplEmulator::Woody), 1})
    ->Args({static_cast<int>(OplEmulator::Nuked), 0})
    ->Args({static_cast<int>(OplEmulator::Nuked), 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velkor
