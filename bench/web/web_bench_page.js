// The page's module run flat out in the browser, for bench/web/web_bench.py: the
// short show (the usual keys) with live sound at 48,000 Hz, through each
// emulator, the best of five runs, taking turns. "work" is the page's work
// without the page (bench/web/page_work.h), the same code as the native figure;
// "page" is the page's own entry, each frame handed to this script, as on
// the real page but with no pacing (and so never a wait for room). The
// microseconds per frame go to the title.
const kViewer = "700:space,800:enter,900:enter,1000:enter";
const kRuns = 5;
let frames = 0;
const page = {
  frame() {
    ++frames;
  },
  takeKeys() {
    return [];
  },
};
const ways = {
  work: (module, emulator) => module.ccall("velkor_page_work", "number", ["string"], [emulator]),
  page: async (module, emulator) => {
    frames = 0;
    await module.ccall("velkor_play", "number", ["string", "string", "number", "string"],
                       [emulator, kViewer, 48000, ""], { async: true });
    return frames;
  },
};
loadVelkor({ page, stdout: () => {} }).then(async (module) => {
  const results = {};
  for (const emulator of ["woody", "nuked"]) {
    for (let run = 0; run < kRuns; ++run) {
      for (const [way, play] of Object.entries(ways)) {
        const start = performance.now();
        const count = await play(module, emulator);
        const perFrame = ((performance.now() - start) * 1000) / count;
        console.log(`${emulator} ${way} run ${run + 1}: ${perFrame.toFixed(1)} us a frame`);
        const key = `${emulator}_${way}`;
        results[key] = Math.min(results[key] ?? Infinity, perFrame);
      }
    }
  }
  document.title = JSON.stringify(results);
});
