// The page's module run flat out in the browser, for bench/web_bench.py: the
// short show (the usual keys) with live sound at 48,000 Hz, through each
// emulator, the best of five runs. Each frame still goes through the
// front end (the canvas's bytes) and yields to the browser as on the real
// page; only the pacing is gone. The milliseconds per frame go to the title.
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
loadVelkor({ page, stdout: () => {} }).then(async (module) => {
  const results = {};
  for (const emulator of ["woody", "nuked"]) {
    let best = Infinity;
    for (let run = 0; run < kRuns; ++run) {
      frames = 0;
      const start = performance.now();
      await module.ccall("velkor_play", "number", ["string", "string", "number"], [emulator, kViewer, 48000],
                         { async: true });
      const perFrame = (performance.now() - start) / frames;
      console.log(`${emulator} run ${run + 1}: ${(perFrame * 1000).toFixed(1)} us a frame`);
      best = Math.min(best, perFrame);
    }
    results[emulator] = best;
  }
  document.title = JSON.stringify(results);
});
