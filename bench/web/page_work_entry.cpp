// The page's run of the short show without the page (page_work.h), built
// into the benchmark's WebAssembly module beside the page's own entry, with
// the same build options, for bench/web/web_bench_page.js.
#include <emscripten.h>

#include <cstdint>

#include "app/sound/opl_emulators.h"
#include "page_work.h"

namespace {
// What the runs made, kept so that none of their work is optimised away.
volatile std::uint32_t pageWorkSeen = 0;
}  // namespace

// Runs the short show through the emulator named; returns its frames.
extern "C" EMSCRIPTEN_KEEPALIVE double velkor_page_work(const char* emulatorName) {
  using namespace velkor;
  std::uint32_t seen = 0;
  const auto frames = static_cast<double>(runPageWork(*oplEmulatorNamed(emulatorName), seen));
  pageWorkSeen = pageWorkSeen + seen;
  return frames;
}
