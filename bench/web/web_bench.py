"""The page in headless Chromium: what a frame costs and what playing costs.

  bench/web/web_bench.py [--build-web DIR] [--build DIR] [--rounds N] [--seconds S]

1. One frame of the short show with live sound at 48,000 Hz, the same work
   in both builds (bench/web/page_work.h: the model, the synthesiser, the
   picture into the canvas's bytes and the rows that changed; no script, no
   yield): WebAssembly in build-web/velkor-bench.html (best of 5 runs)
   against native (velkor_bench's RunAsPage, median of 3), taking turns,
   native then WebAssembly, N rounds (default 3). Also the page's own entry
   as the page runs it, each frame handed to a script and a yield, flat out.
2. The browser's processor time while the show plays (velkor.html, opened from
   file:// and clicked), against two floors: a page that only shows a still
   canvas scaled the same way, and one that puts a new picture of the same
   size on it every animation frame and does nothing else. The time of every
   Chromium process, over S seconds (default 20), as a share of one core.
Chromium runs as the test runs it: headless, software rendering, no GPU.
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tests", "web"))
import browsers  # noqa: E402

EMULATORS = ("woody", "nuked")

STILL_PAGE = """<!doctype html><html><head><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
body { display: flex; align-items: center; justify-content: center; }
#screen { width: min(100vw, calc(100vh * 4 / 3)); height: min(100vh, calc(100vw * 3 / 4));
          image-rendering: pixelated; }
</style></head><body><canvas id="screen" width="320" height="400"></canvas><script>
const context = document.getElementById("screen").getContext("2d", { alpha: false });
const pictures = [1, 2].map((step) => {
  const picture = new ImageData(320, 400);
  for (let i = 0; i < picture.data.length; i += 4) picture.data.set([(i * step) & 255, 80, 160, 255], i);
  return picture;
});
context.putImageData(pictures[0], 0, 0);
let shown = 0;
function draw() {
  requestAnimationFrame(draw);
  context.putImageData(pictures[++shown & 1], 0, 0);
}
if (location.search === "?animated") requestAnimationFrame(draw);
</script></body></html>"""


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                fields = open(f"/proc/{entry}/stat").read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            children.setdefault(int(fields[1]), []).append(int(entry))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def cpu_seconds(pids):
    total = 0
    for pid in pids:
        try:
            fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        total += int(fields[11]) + int(fields[12])  # utime, stime
    return total / os.sysconf("SC_CLK_TCK")


def browser_share(driver, seconds):
    """The share of one core all of the browser's processes take over `seconds`."""
    pids = descendants(driver.service.process.pid)
    start_cpu, start = cpu_seconds(pids), time.monotonic()
    time.sleep(seconds)
    pids = set(pids) | set(descendants(driver.service.process.pid))
    return (cpu_seconds(pids) - start_cpu) / (time.monotonic() - start)


def native_frame_us(build):
    out = subprocess.run([os.path.join(build, "bench", "velkor_bench"), "--benchmark_filter=RunAsPage",
                          "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    figures = {}
    for emulator in EMULATORS:
        match = re.search(rf"RunAsPage/{emulator}_median .*frame=([0-9.]+)(u|m)", out)
        figures[emulator] = float(match.group(1)) * (1.0 if match.group(2) == "u" else 1000.0)
    return figures


def wasm_frame_us(driver, build_web):
    driver.get("file://" + os.path.abspath(os.path.join(build_web, "velkor-bench.html")))
    deadline = time.monotonic() + 600
    while not driver.title.startswith("{"):
        if time.monotonic() > deadline:
            raise SystemExit("the benchmark page did not finish")
        time.sleep(0.2)
    return json.loads(driver.title)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build-web", default="build-web")
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=3)
    parser.add_argument("--seconds", type=float, default=20)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        browser = browsers.Chromium(work)
        browser.set_size(1000, 600)  # an 800 x 600 picture, as the browser test plays it
        driver = browser.driver
        try:
            ratios = {emulator: [] for emulator in EMULATORS}
            for round_number in range(1, args.rounds + 1):
                native = native_frame_us(args.build)
                wasm = wasm_frame_us(driver, args.build_web)
                for emulator in EMULATORS:
                    work_us, page_us = wasm[f"{emulator}_work"], wasm[f"{emulator}_page"]
                    ratios[emulator].append(work_us / native[emulator])
                    print(f"round {round_number}, one frame ({emulator}): native {native[emulator]:.1f} us, "
                          f"WebAssembly {work_us:.1f} us ({work_us / native[emulator]:.2f}x); "
                          f"the page's entry with its yield {page_us:.1f} us")
            for emulator in EMULATORS:
                print(f"WebAssembly against native ({emulator}), median of {args.rounds} rounds: "
                      f"{statistics.median(ratios[emulator]):.2f}x")

            driver.get("file://" + os.path.abspath(os.path.join(args.build_web, "velkor.html")))
            driver.find_element("id", "screen").click()
            while driver.execute_script("return window.velkor.state().frame") < 100:
                time.sleep(0.1)
            first = driver.execute_script("return window.velkor.state()")
            share = browser_share(driver, args.seconds)
            last = driver.execute_script("return window.velkor.state()")
            fps = (last["frame"] - first["frame"]) / args.seconds
            print(f"browser while the show plays: {share * 100:.1f} % of one core "
                  f"({fps:.1f} model frames/s, sound {last['audio']})")

            still = os.path.join(work, "still.html")
            open(still, "w").write(STILL_PAGE)
            driver.get("file://" + still)
            time.sleep(1)
            print(f"browser showing a still canvas: {browser_share(driver, args.seconds) * 100:.1f} % of one core")
            driver.get("file://" + still + "?animated")
            time.sleep(1)
            print(f"browser putting a new picture on the canvas every animation frame: "
                  f"{browser_share(driver, args.seconds) * 100:.1f} % of one core")
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
