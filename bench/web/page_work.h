// The page's run of the short show without the page, for weighing a frame in
// WebAssembly against a native one: the show through ShowRun with live sound
// at 48,000 Hz, each frame's picture put into the canvas's bytes with the
// rows that changed, as the page's front end does, but nothing handed to a
// script and no yield to the browser. The same code runs natively
// (bench/live_run_bench.cpp) and in the browser (page_work_entry.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "app/values/key_script.h"
#include "app/run/show_run.h"
#include "app/sound/opl_emulators.h"
#include "app/web/canvas_picture.h"

namespace velkor {

inline constexpr unsigned kPageWorkRate = 48'000;
inline constexpr const char* kPageWorkViewer = "700:space,800:enter,900:enter,1000:enter";

class PageWorkFrontEnd : public FrontEnd {
 public:
  std::optional<unsigned> liveSampleRate() const override { return kPageWorkRate; }
  bool frameDone(const Frame& frame, std::span<const std::int16_t> liveSound, std::vector<std::uint8_t>&) override {
    const CanvasRows changed = canvas_.take(frame);
    // What the page hands on, so that none of it is optimised away.
    seen_ += static_cast<std::uint32_t>(changed.top + changed.bottom) + canvas_.bytes()[0] +
             (liveSound.empty() ? 0u : static_cast<std::uint16_t>(liveSound.back()));
    return true;
  }
  std::uint32_t seen() const { return seen_; }

 private:
  CanvasPicture canvas_;
  std::uint32_t seen_ = 0;
};

// One run; returns the number of frames.
inline std::uint64_t runPageWork(OplEmulator emulator, std::uint32_t& seen) {
  RunSettings settings;
  settings.keys = parseKeyScript(kPageWorkViewer);
  SoundSettings sound;
  sound.emulator = emulator;
  ShowRun run(settings, sound);  // the page makes no files
  PageWorkFrontEnd frontEnd;
  const std::uint64_t frames = run.play(frontEnd).lastFrame;
  seen += frontEnd.seen();
  return frames;
}

}  // namespace velkor
