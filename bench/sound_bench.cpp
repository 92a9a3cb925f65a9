// How fast the synthesiser renders the show's sound: one second of the song
// from its start (the register writes of its first 70 frames, captured from
// the music player), rendered at the chip's own rate by each emulator, and
// at a film's 48 kHz by Nuked OPL3 on each card; and what a card's filter
// and the loudness measure cost alone on a second of that sound.
#include <benchmark/benchmark.h>

#include <vector>

#include "app/loudness/loudness_level.h"
#include "app/sound/live_sound.h"
#include "app/sound/opl_synth.h"
#include "app/sound/sound_cards.h"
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

constexpr unsigned kFilmRate = 48'000;

std::vector<std::int16_t> firstSecondAtFilmRate() {
  OplSynth synth(OplEmulator::Nuked, kFilmRate);
  for (const OplWrite& write : firstSecondOfTheSong()) synth.oplWrite(write);
  std::vector<std::int16_t> samples;
  synth.renderUntil(kFramesPerSecond * VideoTiming::kDotsPerFrame, samples);
  return samples;
}

// The film's sound as a film makes it, on each card.
void OneSecondOnACard(benchmark::State& benchmarkState) {
  const auto card = static_cast<SoundCard>(benchmarkState.range(0));
  const std::vector<OplWrite> writes = firstSecondOfTheSong();
  std::vector<std::int16_t> samples;
  for (auto _ : benchmarkState) {
    OplSynth synth(OplEmulator::Nuked, kFilmRate, card);
    for (const OplWrite& write : writes) synth.oplWrite(write);
    samples.clear();
    synth.renderUntil(kFramesPerSecond * VideoTiming::kDotsPerFrame, samples);
    benchmark::DoNotOptimize(samples.data());
  }
  benchmarkState.SetLabel(std::string(soundCardKind(card).name));
}
BENCHMARK(OneSecondOnACard)
    ->Arg(static_cast<int>(SoundCard::AdLib))
    ->Arg(static_cast<int>(SoundCard::SoundBlaster))
    ->Arg(static_cast<int>(SoundCard::SoundBlasterPro))
    ->Unit(benchmark::kMillisecond);

// A card's filter alone on a second of the film's sound.
void CardFilterOnASecond(benchmark::State& benchmarkState) {
  const std::vector<std::int16_t> sound = firstSecondAtFilmRate();
  std::vector<std::int16_t> samples;
  for (auto _ : benchmarkState) {
    samples = sound;
    CardFilter filter(SoundCard::SoundBlaster, kFilmRate);
    filter.apply(samples);
    benchmark::DoNotOptimize(samples.data());
  }
}
BENCHMARK(CardFilterOnASecond)->Unit(benchmark::kMicrosecond);

// libebur128's integrated loudness and true peak of a second of the film's sound.
void LoudnessOfASecond(benchmark::State& benchmarkState) {
  const std::vector<std::int16_t> sound = firstSecondAtFilmRate();
  for (auto _ : benchmarkState) {
    LoudnessLevel level(-14, kFilmRate, "bench");
    level.hear(sound);
    benchmark::DoNotOptimize(level.measuredLufs());
  }
}
BENCHMARK(LoudnessOfASecond)->Unit(benchmark::kMillisecond);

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
    LiveSound live(emulator, kRate, SoundCard::AdLib);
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
