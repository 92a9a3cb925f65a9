// What the CRT look costs on the processor: a film's picture at the default
// 1600 x 1200 and the default window's 960 x 720, for a run of consecutive
// frames of the frame loop (so that, as in a film, only the lines that
// changed are made again), and a whole picture from scratch. A film at 2x
// real time needs 140 frames/s in all, the show and the encoding included.
// The last argument is the number of threads (0: one per core, up to a
// few); the figures are wall-clock time. And the window's share of the short
// show that its cost is measured on, the look alone, frame by frame as the
// window draws it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "app/picture/crt_look.h"
#include "frame_loop.h"
#include "hosts.h"
#include "intro/intro_sequence.h"
#include "platform/clock.h"
#include "platform/dos.h"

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

// Hands every frame of a run to the look, timing the look alone.
class LookingHost : public MachineHost {
 public:
  LookingHost(int width, int height) : look_(width, height, 1) {}

  void frameDone(const Frame& frame) override {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(look_.render(frame).data());
    spent += std::chrono::steady_clock::now() - start;
    ++frames;
  }

  std::chrono::duration<double> spent{0};
  int frames = 0;

 private:
  CrtLook look_;
};

// The run the window's cost is measured on (--keys 700:space,800:enter,
// 900:enter,1000:enter): the noise screen, the title, the dialogue, and the
// credit line in text mode. The time is the look's over the whole run; the
// counter gives its share of one core at 70 frames/s.
void CrtLookWindowShow(benchmark::State& state) {
  const auto press = [](std::uint64_t frame, std::uint8_t code) {
    return KeyEvent{(frame - 1) * VideoTiming::kDotsPerFrame, code};
  };
  std::chrono::duration<double> spent{0};
  int frames = 0;
  for (auto _ : state) {
    LookingHost host(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    Machine pc(&host);
    pc.scheduleKeyEvent(press(700, 0x39));
    pc.scheduleKeyEvent(press(702, 0xB9));
    for (const std::uint64_t answer : {800, 900, 1000}) {
      pc.scheduleKeyEvent(press(answer, 0x1C));
      pc.scheduleKeyEvent(press(answer + 2, 0x9C));
    }
    MusicPlayer music(pc);
    try {
      runIntroSequence(pc, music);
    } catch (const ProgramExit&) {
      pc.finishFrame();
    }
    state.SetIterationTime(host.spent.count());
    spent += host.spent;
    frames += host.frames;
  }
  const double framesPerSecond = static_cast<double>(kDotClockHz) / VideoTiming::kDotsPerFrame;
  state.counters["% of a core"] = 100 * spent.count() / frames * framesPerSecond;
}
BENCHMARK(CrtLookWindowShow)->Args({960, 720})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace
}  // namespace velkor
