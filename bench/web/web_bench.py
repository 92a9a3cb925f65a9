"""The page in headless Chromium: what a frame costs and what playing costs.

  bench/web/web_bench.py [--build-web DIR] [--build DIR] [--rounds N] [--seconds S]
                         [--against PAGE] [--playing-only] [--window WIDTHxHEIGHT]

1. One frame of the short show with live sound at 48,000 Hz, the same work
   in both builds (bench/web/page_work.h: the model, the synthesiser, the
   picture into the canvas's bytes and the rows that changed; no script, no
   yield): WebAssembly in build-web/velkor-bench.html (best of 5 runs)
   against native (velkor_bench's RunAsPage, median of 3), taking turns,
   native then WebAssembly, N rounds (default 3). Also the page's own entry
   as the page runs it, each frame handed to a script, flat out.
2. The browser's processor time while the show plays (velkor.html, opened from
   file:// and clicked), against two floors: a page that only shows a still
   canvas scaled the same way, and one that puts a new picture of the same
   size on it every animation frame and does nothing else. The time of every
   Chromium process, over S seconds (default 20), as a share of one core,
   and how it divides: by process (the renderer, the GPU process that
   composites in software here, the audio service, the browser) and, in the
   renderer, by thread (its main thread: script, WebAssembly, canvas; its
   compositor; the sound's worklet and output threads). With --against, the
   page and another build of it (today's, say) play in turns, N rounds of
   A B, with the load average beside each; --playing-only leaves out part 1
   and the floors. The window is 1000 x 600 unless --window says otherwise.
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


def process_kind(pid):
    """What a Chromium process is for, from its command line and its threads."""
    try:
        line = open(f"/proc/{pid}/cmdline").read()
        threads = {open(f"/proc/{pid}/task/{task}/comm").read().strip() for task in os.listdir(f"/proc/{pid}/task")}
    except OSError:
        return "gone"
    if "--renderer-client-id" in line:
        return "renderer"
    if "--gpu-preferences" in line:
        return "GPU process"
    if any(name.startswith("Audio") for name in threads):
        return "audio service"
    return "browser" if os.path.basename(line.split("\0")[0]) == "chromium" else "other"


def thread_seconds(pid):
    """The processor time of each of a process's threads, by the thread's name (numbers dropped)."""
    seconds = {}
    try:
        for task in os.listdir(f"/proc/{pid}/task"):
            stat = open(f"/proc/{pid}/task/{task}/stat").read()
            name = re.sub(r"[0-9]+$", "", stat[stat.index("(") + 1:stat.rindex(")")]).strip()
            fields = stat.rsplit(")", 1)[1].split()
            seconds[(task, name)] = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    except OSError:
        pass
    return seconds


def divided_share(driver, seconds):
    """The share of one core all of the browser's processes take over `seconds`, with the
    shares of each kind of process and of the renderer's threads."""
    pids = descendants(driver.service.process.pid)
    kinds = {pid: process_kind(pid) for pid in pids}
    renderers = [pid for pid in pids if kinds[pid] == "renderer"]
    start_cpu = {pid: cpu_seconds([pid]) for pid in pids}
    start_threads = {pid: thread_seconds(pid) for pid in renderers}
    start = time.monotonic()
    time.sleep(seconds)
    elapsed = time.monotonic() - start
    by_kind, by_thread = {}, {}
    for pid in set(pids) | set(descendants(driver.service.process.pid)):
        kind = kinds.get(pid) or process_kind(pid)
        by_kind[kind] = by_kind.get(kind, 0) + (cpu_seconds([pid]) - start_cpu.get(pid, 0)) / elapsed
    for pid in renderers:
        for (task, name), used in thread_seconds(pid).items():
            share = (used - start_threads[pid].get((task, name), 0)) / elapsed
            name = "main" if name == "chromium" else name
            by_thread[name] = by_thread.get(name, 0) + share
    return sum(by_kind.values()), by_kind, by_thread


def shares_text(shares):
    return ", ".join(f"{name} {share * 100:.1f}" for name, share in sorted(shares.items(), key=lambda kv: -kv[1])
                     if share >= 0.002)


def playing(driver, page, seconds):
    """The page plays from frame 100 on: its share, divided, with the load average before and after."""
    driver.get("file://" + os.path.abspath(page))
    driver.find_element("id", "screen").click()
    while driver.execute_script("return window.velkor.state().frame") < 100:
        time.sleep(0.1)
    first = driver.execute_script("return window.velkor.state()")
    load_before = os.getloadavg()[0]
    share, by_kind, by_thread = divided_share(driver, seconds)
    last = driver.execute_script("return window.velkor.state()")
    fps = (last["frame"] - first["frame"]) / seconds
    return (f"{share * 100:.1f} % of one core ({fps:.1f} model frames/s, sound {last['audio']}, load "
            f"{load_before:.0f} to {os.getloadavg()[0]:.0f}); processes: {shares_text(by_kind)}; "
            f"renderer's threads: {shares_text(by_thread)}")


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
    parser.add_argument("--against", help="another build of the page, played in turns with this one")
    parser.add_argument("--playing-only", action="store_true")
    parser.add_argument("--window", default="1000x600")
    args = parser.parse_args()
    page = os.path.join(args.build_web, "velkor.html")
    window = [int(side) for side in args.window.split("x")]
    with tempfile.TemporaryDirectory() as work:
        if args.playing_only or args.against:
            # A browser of its own for each turn: nothing of one page's run stays for the next.
            for round_number in range(1, args.rounds + 1):
                for which in [page] + ([args.against] if args.against else []):
                    browser = browsers.Chromium(work)
                    try:
                        browser.set_size(*window)
                        print(f"round {round_number}, {which}: {playing(browser.driver, which, args.seconds)}",
                              flush=True)
                    finally:
                        browser.quit()
            if args.playing_only:
                return
        browser = browsers.Chromium(work)
        browser.set_size(*window)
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
                          f"the page's entry {page_us:.1f} us")
            for emulator in EMULATORS:
                print(f"WebAssembly against native ({emulator}), median of {args.rounds} rounds: "
                      f"{statistics.median(ratios[emulator]):.2f}x")

            print(f"browser while the show plays: {playing(driver, page, args.seconds)}")

            still = os.path.join(work, "still.html")
            open(still, "w").write(STILL_PAGE)
            driver.get("file://" + still)
            time.sleep(1)
            share, by_kind, _ = divided_share(driver, args.seconds)
            print(f"browser showing a still canvas: {share * 100:.1f} % of one core ({shares_text(by_kind)})")
            driver.get("file://" + still + "?animated")
            time.sleep(1)
            share, by_kind, by_thread = divided_share(driver, args.seconds)
            print(f"browser putting a new picture on the canvas every animation frame: {share * 100:.1f} % of one "
                  f"core ({shares_text(by_kind)}; renderer's threads: {shares_text(by_thread)})")
        finally:
            driver.quit()


if __name__ == "__main__":
    main()
