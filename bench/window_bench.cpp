// What the window costs per frame of the show on a host without a GPU:
// scaling a frame-loop picture into a window whole, and only the rows that
// changed since the frame before (as the window does in the frame loop),
// sharp or nearest, into the default 960 x 720 and into 1440 x 1080 (a
// 1080p screen's 4:3); and making one frame's live sound (Woody at 48 kHz, stretched and
// queued for the device); and the whole window show as the window draws it on
// the processor, every picture built, compared and scaled into the window's
// surface, without sound, with the inspector beside the picture or without
// (its record made, painted and laid over each frame); and the seek bar,
// painted and laid over the picture on the processor each frame while it
// shows. The window's share of a core is 70 / (frames/s); the inspector's,
// 70 / (frames/s with it) - 70 / (frames/s without).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/audio_device/audio_ring.h"
#include "app/audio_device/drift_resampler.h"
#include "app/front_end/inspection.h"
#include "app/picture/changed_rows.h"
#include "app/picture/inspector_view.h"
#include "app/picture/picture_fit.h"
#include "app/picture/picture_scaler.h"
#include "app/run/show_run.h"
#include "app/sound/opl_synth.h"
#include "app/values/key_script.h"
#include "app/window/seek_bar_overlay.h"
#include "frame_loop.h"
#include "hosts.h"

namespace velkor {
namespace {

constexpr PictureSize kSource{320, 400};

// Benchmark arguments: the window's height (4:3), and 1 for nearest scaling.
PictureSize windowOf(const benchmark::State& state) {
  const auto height = static_cast<int>(state.range(0));
  return {height * 4 / 3, height};
}
Scaling scalingOf(const benchmark::State& state) { return state.range(1) != 0 ? Scaling::Nearest : Scaling::Sharp; }
Frame frameOf(const std::vector<std::uint32_t>& pixels) {
  return {1, static_cast<std::uint32_t>(kSource.width), static_cast<std::uint32_t>(kSource.height), pixels, 0, {}, 0};
}

// Two consecutive pictures of the frame loop, 300 passes in.
struct LoopPictures {
  std::vector<std::uint32_t> previous;
  std::vector<std::uint32_t> latest;
};

LoopPictures runIntoTheLoop() {
  KeepingHost host(2);
  FrameLoop loop(&host);
  loop.passes(300);
  return {host.frames.front().pixels, host.frames.back().pixels};
}

void WindowScaleWholeFrame(benchmark::State& benchmarkState) {
  const LoopPictures pictures = runIntoTheLoop();
  const PictureSize window = windowOf(benchmarkState);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(window.width * window.height));
  PictureScaler scaler(scalingOf(benchmarkState));
  for (auto _ : benchmarkState) {
    scaler.scale(pictures.latest, kSource, {pixels.data(), window.width, window}, {0, 0, window.width, window.height});
    benchmark::DoNotOptimize(pixels.data());
  }
  benchmarkState.counters["frames/s"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(WindowScaleWholeFrame)->ArgsProduct({{720, 1080}, {0, 1}})->Unit(benchmark::kMicrosecond);

void WindowScaleChangedRows(benchmark::State& benchmarkState) {
  const LoopPictures pictures = runIntoTheLoop();
  const PictureSize window = windowOf(benchmarkState);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(window.width * window.height));
  const PixelTarget target{pixels.data(), window.width, window};
  const PictureRect to{0, 0, window.width, window.height};
  PictureScaler scaler(scalingOf(benchmarkState));
  ChangedRows changedRows;
  changedRows.compare(frameOf(pictures.previous));
  scaler.scale(pictures.previous, kSource, target, to);
  bool latest = true;
  for (auto _ : benchmarkState) {
    // Back and forth between the two pictures, each time against the other.
    const std::vector<std::uint32_t>& next = latest ? pictures.latest : pictures.previous;
    latest = !latest;
    scaler.scale(next, kSource, target, to, changedRows.compare(frameOf(next)));
    benchmark::DoNotOptimize(pixels.data());
  }
  benchmarkState.counters["frames/s"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(WindowScaleChangedRows)->ArgsProduct({{720, 1080}, {0, 1}})->Unit(benchmark::kMicrosecond);

void WindowLiveSoundOneFrame(benchmark::State& benchmarkState) {
  OplSynth synth(OplEmulator::Woody, 48'000);
  FrameLoop loop(nullptr, &synth);
  DriftResampler resampler;
  AudioRing ring(48'000);
  std::vector<std::int16_t> samples;
  std::vector<std::int16_t> stretched;
  std::vector<std::int16_t> played(2 * 686);
  for (auto _ : benchmarkState) {
    benchmarkState.PauseTiming();
    loop.pass();
    benchmarkState.ResumeTiming();
    samples.clear();
    synth.renderUntil(loop.machine().clock().now(), samples);
    stretched.clear();
    resampler.resample(samples, 1.001, stretched);
    ring.push(stretched);
    ring.pull(played);
  }
  benchmarkState.counters["frames/s"] =
      benchmark::Counter(double(benchmarkState.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(WindowLiveSoundOneFrame)->Unit(benchmark::kMicrosecond);

// What the window does with each frame on a host that draws it on the
// processor: the rows that changed, scaled into the surface, borders painted
// when the picture's place changes.
class SurfaceFrontEnd : public FrontEnd {
 public:
  SurfaceFrontEnd(PictureSize window, bool inspecting)
      : window_(window), surface_(static_cast<std::size_t>(window.width * window.height)), inspecting_(inspecting) {}

  void attachPlayer(Player& player) override { player_ = &player; }

  bool frameDone(const Frame& frame, std::span<const std::int16_t>, std::vector<std::uint8_t>&) override {
    const PictureSize source{static_cast<int>(frame.width), static_cast<int>(frame.height)};
    // Either mode fills the monitor's 4:3.
    const PictureSize unit{int{kMonitorWidth}, int{kMonitorHeight}};
    const InspectorSplit split = splitForInspector(window_, unit, false);
    const PictureRect fit = inspecting_ ? split.picture : fitPicture(window_, unit, false);
    const std::span<const std::uint8_t> changed = changedRows_.compare(frame);
    const bool whole = fit != shownFit_ || changedRows_.all();
    shownFit_ = fit;
    const PixelTarget target{surface_.data(), window_.width, window_};
    if (whole) paintBorders(target, fit);
    for (const RowSpan& span :
         scaler_.scale(frame.pixels, source, target, fit, whole ? std::span<const std::uint8_t>{} : changed)) {
      rowsWritten += static_cast<std::uint64_t>(span.count);
    }
    for (const std::uint8_t row : changed) rowsChanged += row;
    if (inspecting_) {
      inspector_.place = split.inspector;
      inspector_.opaque = true;
      inspector_.pixels.resize(static_cast<std::size_t>(split.inspector.width * split.inspector.height));
      paintInspector(
          player_->inspection(),
          {inspector_.pixels.data(), split.inspector.width, {split.inspector.width, split.inspector.height}});
      blendOverlay(inspector_, target);
    }
    benchmark::DoNotOptimize(surface_.data());
    return true;
  }

  std::uint64_t rowsChanged = 0;
  std::uint64_t rowsWritten = 0;

 private:
  PictureSize window_;
  std::vector<std::uint32_t> surface_;
  ChangedRows changedRows_;
  PictureScaler scaler_;
  PictureRect shownFit_;
  bool inspecting_;
  Player* player_ = nullptr;
  WindowOverlay inspector_;
};

// The window's whole show: the space bar and the three answers as the
// window's measurements press them, the window 1400 x 720 (the default's
// 960 x 720 with the inspector's room beside it), with the inspector (third
// argument 1) or without. Counters: per frame, the source rows that changed
// and the window rows written.
void WindowWholeShowOnProcessor(benchmark::State& benchmarkState) {
  RunSettings settings;
  settings.keys = parseKeyScript("4043:space,4183:enter,4323:enter,4463:enter");
  std::uint64_t frames = 0;
  std::uint64_t rowsChanged = 0;
  std::uint64_t rowsWritten = 0;
  for (auto _ : benchmarkState) {
    ShowRun run(settings, SoundSettings{});
    SurfaceFrontEnd frontEnd({static_cast<int>(benchmarkState.range(0)), static_cast<int>(benchmarkState.range(1))},
                             benchmarkState.range(2) != 0);
    frames += run.play(frontEnd).lastFrame;
    rowsChanged += frontEnd.rowsChanged;
    rowsWritten += frontEnd.rowsWritten;
  }
  benchmarkState.counters["frames/s"] = benchmark::Counter(double(frames), benchmark::Counter::kIsRate);
  benchmarkState.counters["changed/frame"] = double(rowsChanged) / double(frames);
  benchmarkState.counters["written/frame"] = double(rowsWritten) / double(frames);
}
BENCHMARK(WindowWholeShowOnProcessor)
    ->Args({960, 720, 0})
    ->Args({1400, 720, 0})
    ->Args({1400, 720, 1})
    ->Unit(benchmark::kMillisecond);

void WindowSeekBar(benchmark::State& benchmarkState) {
  const PictureSize window = windowOf(benchmarkState);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(window.width * window.height));
  const PictureRect place = seekBarPlace({0, 0, window.width, window.height});
  TimelineView timeline{.frame = 2981,
                        .lastFrame = 4603,
                        .phases = {{ShowPhase::Noise, 1},
                                   {ShowPhase::Hold, 150},
                                   {ShowPhase::TitleScreen, 400},
                                   {ShowPhase::Dialogue, 3000},
                                   {ShowPhase::TextScreen, 4603}}};
  WindowOverlay bar;
  for (auto _ : benchmarkState) {
    paintSeekBar({timeline, true}, place, bar);
    blendOverlay(bar, {pixels.data(), window.width, window});
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(WindowSeekBar)->Args({720, 0})->Args({1080, 0})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velkor
