#!/usr/bin/python3
"""Each mode of velkor against its floor: the cheapest program that does only
the work the mode cannot avoid, on the same frames, sizes, encoder settings,
emulator and rate.

  bench/floors/floors.py [--build DIR] [--rounds N] [--modes M,M...] [--display :N]

Modes (all unless --modes names some):
  sound         --wav of the whole show   / the emulator alone on its register writes
  png           --png of frames 1-1000    / libpng alone on their indices and palettes
  film          --record of frames 1-700  / ffmpeg alone on the same raw frames and sound,
                                            with the same command line
  window        the short show, sharp     / a small SDL program that puts the same
                                            pictures' changed rows and plays the same sound
  window-crt    the same with --crt       / the same floor with the CRT look's pictures,
                                            and the sharp window's floor
  window-nuked  the sharp window, Nuked   / the floor with Nuked
  page          the page playing in headless Chromium, from frame 100 on, Woody
                                          / a page that puts a new picture on its canvas
                                            every animation frame and plays the same
                                            sound (velkor's own WAV of the short show at the
                                            context's rate) a frame's floats at a time
                                            through an AudioWorklet

Each floor is first checked to do the same work: the same WAV data, PNG
files and film byte for byte, and the window floor's sound the same sample
for sample as velkor's live sound, over as many frames as velkor presents.
Then N rounds (default 5) in turns, A B A B, each the processor time of all
threads and children: velkor's whole process against the floor's (floors
print their own, their whole process but for loading their work; ffmpeg's
is its whole process). Printed: velkor / floor per round as min, median, max,
and each side's median.

The window modes run on the display given, or on an Xvfb of their own, with
SDL's dummy sound driver, drawing on the processor as on any display with
OpenGL in software only. The page mode needs scripts/web.sh's build-web/ and
takes the share of one core of all of Chromium's processes over --seconds
(default 12), each turn in a browser of its own.
"""

import argparse
import filecmp
import os
import re
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

WHOLE_SHOW = "4043:space,4183:enter,4323:enter,4463:enter"
SHORT_SHOW = "700:space,800:enter,900:enter,1000:enter"
PNG_FRAMES = 1000
FILM_FRAMES = 700
WINDOW_SIZE = "960x720"
MODES = ("sound", "png", "film", "window", "window-crt", "window-nuked", "page")


# The page's floor: a new 320 x 400 picture on the canvas every animation
# frame, as the page's style shows it, and the sound handed to a worklet a
# frame's floats at a time, as the page hands its own.
FLOOR_PAGE = """<!doctype html><html><head><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
body { display: flex; align-items: center; justify-content: center; }
#screen { width: min(100vw, calc(100vh * 4 / 3)); height: min(100vh, calc(100vw * 3 / 4));
          image-rendering: pixelated; }
</style></head><body><canvas id="screen" width="320" height="400"></canvas><script>
const sound = Uint8Array.from(atob("SOUND"), (c) => c.charCodeAt(0));
const samples = new Int16Array(sound.buffer, 0, sound.length >> 1);
const feed = `class Feed extends AudioWorkletProcessor {
  constructor() { super(); this.chunks = []; this.port.onmessage = (e) => this.chunks.push(e.data); }
  process(inputs, outputs) {
    const [left, right] = outputs[0];
    let written = 0;
    while (written < left.length && this.chunks.length) {
      const chunk = this.chunks[0];
      const frames = Math.min(left.length - written, chunk.left.length - chunk.at);
      left.set(chunk.left.subarray(chunk.at, chunk.at + frames), written);
      right.set(chunk.right.subarray(chunk.at, chunk.at + frames), written);
      written += frames;
      chunk.at += frames;
      if (chunk.at === chunk.left.length) this.chunks.shift();
    }
    left.fill(0, written);
    right.fill(0, written);
    return true;
  }
}
registerProcessor("feed", Feed);`;
const context2d = document.getElementById("screen").getContext("2d", { alpha: false });
const pictures = [1, 2].map((step) => {
  const picture = new ImageData(320, 400);
  for (let i = 0; i < picture.data.length; i += 4) picture.data.set([(i * step) & 255, 80, 160, 255], i);
  return picture;
});
let shown = 0;
let node = null;
let audio = null;
let queued = 0;
window.floor = { frames: 0 };
function draw() {
  requestAnimationFrame(draw);
  context2d.putImageData(pictures[++shown & 1], 0, 0);
  ++window.floor.frames;
  if (!node) return;
  // The sound up to a little ahead of the context's clock, a frame's at a time.
  const due = Math.min(samples.length / 2, Math.round((audio.currentTime + 0.05) * audio.sampleRate));
  if (queued >= due) return;
  const frames = due - queued;
  const chunk = { left: new Float32Array(frames), right: new Float32Array(frames), at: 0 };
  for (let i = 0; i < frames; ++i) {
    chunk.left[i] = samples[2 * (queued + i)] / 32768;
    chunk.right[i] = samples[2 * (queued + i) + 1] / 32768;
  }
  queued = due;
  node.port.postMessage(chunk, [chunk.left.buffer, chunk.right.buffer]);
}
document.getElementById("screen").addEventListener("click", async () => {
  audio = new AudioContext({ latencyHint: "interactive", sampleRate: RATE });
  await audio.audioWorklet.addModule(`data:text/javascript,${encodeURIComponent(feed)}`);
  node = new AudioWorkletNode(audio, "feed", { numberOfInputs: 0, outputChannelCount: [2] });
  node.connect(audio.destination);
  await audio.resume();
});
requestAnimationFrame(draw);
</script></body></html>"""


def fail(message):
    sys.exit(f"floors.py: {message}")


def placer(fds):
    """What puts descriptors at the numbers a command expects, in the child."""
    if not fds:
        return None

    def place():
        moved = {target: os.dup(source) for target, source in fds.items()}
        for target, source in moved.items():
            os.dup2(source, target)  # inheritable
            os.close(source)
    return place


def run(command, *, env=None, fds=None, capture=False):
    """Runs a command of the preparation; its standard output and error."""
    result = subprocess.run(command, stdout=subprocess.PIPE if capture else subprocess.DEVNULL,
                            stderr=subprocess.PIPE, env=env, preexec_fn=placer(fds),
                            close_fds=not fds)
    if result.returncode != 0:
        fail(f"{' '.join(command)} failed:\n{result.stderr.decode(errors='replace')[-2000:]}")
    return (result.stdout or b"").decode(errors="replace"), result.stderr.decode(errors="replace")


def timed(command, *, env=None, fds=None):
    """Processor seconds of a run: the floor's own word where it gives one, else the process's."""
    with open(os.devnull, "wb") as nowhere:
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=nowhere, env=env,
                                   preexec_fn=placer(fds), close_fds=not fds)
        said = process.stdout.read().decode(errors="replace")
        _, status, usage = os.wait4(process.pid, 0)
    if status != 0:
        fail(f"{' '.join(command)} failed with status {status}")
    own = re.search(r"^cpu ([0-9.]+)$", said, re.M)
    return float(own.group(1)) if own else usage.ru_utime + usage.ru_stime


def wav_data(path):
    with open(path, "rb") as wav:
        riff = wav.read()
    at = 12
    while at + 8 <= len(riff):
        name, size = struct.unpack_from("<4sI", riff, at)
        if name == b"data":
            return riff[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    fail(f"{path}: no data chunk")


class Mode:
    """A pair of commands, checked once, then timed in turns."""

    def __init__(self, name, velkor, floors, env=None):
        self.name = name
        self.velkor = velkor  # a function of the round's scratch folder: (command, descriptors)
        self.floors = floors  # [(label, function of scratch: (command, descriptors))]
        self.env = env


def prepare(options, work):
    build = options.build
    velkor = os.path.abspath(os.path.join(build, "app", "velkor"))
    make_work = os.path.abspath(os.path.join(build, "bench", "velkor_floor_work"))
    floor = os.path.abspath(os.path.join(build, "bench", "velkor_floor"))
    for program in (velkor, make_work, floor):
        if not os.access(program, os.X_OK):
            fail(f"no {program}; build first (cmake --build {build})")
    modes = []
    window_env = None
    if any(name.startswith("window") for name in options.modes):
        window_env = dict(os.environ, DISPLAY=options.display, SDL_AUDIODRIVER="dummy")

    def scratch(name):
        folder = os.path.join(work, name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        return folder

    for name in options.modes:
        print(f"{name}: making the floor's work and checking it", flush=True)
        if name == "sound":
            work_file = os.path.join(work, "sound.work")
            run([make_work, "sound", WHOLE_SHOW, work_file], capture=True)
            velkor_command = [velkor, "--headless", "--quiet", "--keys", WHOLE_SHOW, "--wav"]
            a = os.path.join(scratch("check"), "velkor.wav")
            b = os.path.join(work, "check", "floor.wav")
            run(velkor_command + [a])
            run([floor, "sound", work_file, b], capture=True)
            if wav_data(a) != wav_data(b):
                fail("sound: the floor's samples are not velkor's")
            print("   the same samples, byte for byte")
            modes.append(Mode(name, lambda s, c=velkor_command: (c + [os.path.join(s, "show.wav")], None),
                              [("emulator alone", lambda s, w=work_file: ([floor, "sound", w, os.path.join(s, "show.wav")], None))]))
        elif name == "png":
            work_file = os.path.join(work, "frames.work")
            run([make_work, "frames", str(PNG_FRAMES), work_file], capture=True)
            velkor_command = [velkor, "--headless", "--quiet", "--frames", str(PNG_FRAMES), "--png"]
            check = scratch("check")
            os.makedirs(os.path.join(check, "floor"))
            run(velkor_command + [os.path.join(check, "velkor")])
            run([floor, "png", work_file, os.path.join(check, "floor")], capture=True)
            names = sorted(os.listdir(os.path.join(check, "velkor")))
            if names != sorted(os.listdir(os.path.join(check, "floor"))) or len(names) != PNG_FRAMES:
                fail("png: the floor wrote other files")
            _, mismatch, errors = filecmp.cmpfiles(os.path.join(check, "velkor"), os.path.join(check, "floor"),
                                                   names, shallow=False)
            if mismatch or errors:
                fail(f"png: {len(mismatch + errors)} files differ, {(mismatch + errors)[0]} first")
            print(f"   the same {len(names)} files, byte for byte")

            def floor_png(s, w=work_file):
                os.makedirs(os.path.join(s, "f"))
                return [floor, "png", w, os.path.join(s, "f")], None
            modes.append(Mode(name, lambda s, c=velkor_command: (c + [os.path.join(s, "f")], None),
                              [("libpng alone", floor_png)]))
        elif name == "film":
            modes.append(prepare_film(velkor, work, scratch))
        elif name == "page":
            modes.append(prepare_page(options, velkor, work))
        else:
            emulator = "nuked" if name == "window-nuked" else "woody"
            look_names = ["crt", "sharp"] if name == "window-crt" else ["sharp"]
            extra = ["--crt"] if name == "window-crt" else []
            if name == "window-nuked":
                extra = ["--opl", "nuked"]
            velkor_command = [velkor, "--keys", SHORT_SHOW] + extra  # the window is WINDOW_SIZE by default
            floors_of_mode = []
            for look in look_names:
                work_file = os.path.join(work, f"window-{look}-{emulator}.work")
                said, _ = run([make_work, "window", SHORT_SHOW, WINDOW_SIZE, look, emulator, work_file], capture=True)
                digest = re.search(r"^sound ([0-9a-f]+)$", said, re.M).group(1)
                frames = int(re.search(r"^(\d+) frames, ", said, re.M).group(1))
                if look == look_names[0]:
                    _, stats = run(velkor_command + ["--stats"], env=window_env)
                    presented = re.search(r"(\d+) frames presented", stats)
                    if not presented or int(presented.group(1)) != frames:
                        fail(f"{name}: velkor presented {presented and presented.group(1)} frames, the floor's work has {frames}")
                floor_said, _ = run([floor, "window", work_file], env=window_env, capture=True)
                if f"sound {digest}" not in floor_said:
                    fail(f"{name}: the floor's sound is not velkor's live sound")
                print(f"   {look} floor: the same {frames} frames, the same live sound sample for sample")
                floors_of_mode.append((f"{look} window floor", lambda s, w=work_file: ([floor, "window", w], None)))
            modes.append(Mode(name, lambda s, c=velkor_command: (c, None), floors_of_mode, env=window_env))
    return modes


def prepare_film(velkor, work, scratch):
    """The film's floor: ffmpeg with velkor's own command line on the frames and sound velkor sent it."""
    real = shutil.which("ffmpeg")
    if real is None:
        fail("film: no ffmpeg")
    capture = os.path.join(work, "capture")
    os.makedirs(capture, exist_ok=True)
    # An ffmpeg first on PATH that keeps its inputs and its arguments, then
    # runs the real one on them.
    with open(os.path.join(capture, "ffmpeg"), "w") as wrapper:
        wrapper.write(f"""#!/bin/sh
printf '%s\\0' "$@" > {capture}/arguments
cat <&3 > {capture}/video & cat <&4 > {capture}/sound; wait
exec {real} "$@" 3<{capture}/video 4<{capture}/sound
""")
    os.chmod(os.path.join(capture, "ffmpeg"), 0o755)
    velkor_command = [velkor, "--headless", "--quiet", "--frames", str(FILM_FRAMES), "--record"]
    check = scratch("check")
    run(velkor_command + [os.path.join(check, "velkor.mp4")],
        env=dict(os.environ, PATH=capture + os.pathsep + os.environ.get("PATH", "")))
    with open(os.path.join(capture, "arguments"), "rb") as kept:
        arguments = kept.read().decode().split("\0")[:-1]
    arguments = [real] + arguments

    def floor_film(s):
        video = os.open(os.path.join(capture, "video"), os.O_RDONLY)
        sound = os.open(os.path.join(capture, "sound"), os.O_RDONLY)
        film = os.open(os.path.join(s, "floor.mp4"), os.O_RDWR | os.O_CREAT | os.O_TRUNC, 0o644)
        return arguments, {3: video, 4: sound, 5: film}

    command, fds = floor_film(check)
    run(command, fds=fds)
    for fd in fds.values():
        os.close(fd)
    if not filecmp.cmp(os.path.join(check, "velkor.mp4"), os.path.join(check, "floor.mp4"), shallow=False):
        fail("film: the floor's film is not velkor's")
    size = os.path.getsize(os.path.join(capture, "video")) >> 20
    print(f"   the same film byte for byte, from {size} MB of raw frames")
    return Mode("film", lambda s, c=velkor_command: (c + [os.path.join(s, "f.mp4")], None),
                [("ffmpeg alone", floor_film)])


class PageMode:
    """The page and its floor, each played in a browser of its own, its share of one core measured."""

    def __init__(self, options, page, floor, rate):
        self.name = "page"
        self.options = options
        self.page = page
        self.floor = floor
        self.rate = rate
        self.floors = [("picture and sound page", None)]

    def share(self, which, work):
        sys.path.insert(0, os.path.join(HERE, "..", "web"))
        sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
        import browsers  # noqa: E402
        import web_bench  # noqa: E402
        browser = browsers.Chromium(work, ["--autoplay-policy=no-user-gesture-required"])
        try:
            browser.set_size(1000, 600)
            driver = browser.driver
            if which == "velkor":
                driver.get("file://" + os.path.abspath(self.page))
                browser.click("screen")
                deadline = time.monotonic() + 60
                while driver.execute_script("return window.velkor.state().frame") < 100:
                    if time.monotonic() > deadline:
                        fail("page: the page did not play")
                    time.sleep(0.1)
                state = driver.execute_script("return window.velkor.state()")
                if state.get("audio") != "running":
                    fail(f"page: the page's sound is {state.get('audio')}, not running")
            else:
                driver.get("file://" + self.floor)
                browser.click("screen")
                deadline = time.monotonic() + 60
                while not driver.execute_script("return window.floor.frames > 100 && audio && audio.state === 'running'"):
                    if time.monotonic() > deadline:
                        fail("page: the floor page did not play its sound")
                    time.sleep(0.1)
            share, _, _ = web_bench.divided_share(driver, self.options.seconds)
            return share
        finally:
            browser.quit()


def prepare_page(options, velkor, work):
    page = os.path.join(options.build_web, "velkor.html")
    if not os.path.exists(page):
        fail(f"page: no {page}; build it first (scripts/web.sh)")
    # The page's live sound as the native program makes it, at the rate the
    # page plays at here: the rate of this Chromium's sound.
    sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))
    import browsers  # noqa: E402
    browser = browsers.Chromium(work)
    try:
        rate = int(browser.script("return new AudioContext().sampleRate;"))
    finally:
        browser.quit()
    wav = os.path.join(work, "page.wav")
    run([velkor, "--headless", "--quiet", "--keys", SHORT_SHOW, "--opl", "woody", "--rate", str(rate), "--wav", wav])
    # The same sound as the page's, sample for sample: velkor's live sound of
    # the short show at that rate.
    said, _ = run([os.path.join(options.build, "bench", "velkor_floor_work"), "window", SHORT_SHOW, "320x240", "sharp",
                   "woody", os.path.join(work, "page.work"), str(rate)], capture=True)
    digest = 0xCBF29CE484222325  # FNV-1a, as floor_work.h's
    for byte in wav_data(wav):
        digest = ((digest ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    if f"sound {digest:016x}" not in said:
        fail("page: the WAV is not the page's live sound")
    import base64
    floor = os.path.join(work, "floor-page.html")
    with open(floor, "w") as out:
        out.write(FLOOR_PAGE.replace("SOUND", base64.b64encode(wav_data(wav)).decode()).replace("RATE", str(rate)))
    print(f"   the floor plays velkor's WAV of the short show (Woody at {rate} Hz), its live sound sample for sample")
    return PageMode(options, page, floor, rate)


def start_display():
    for number in range(90, 140):
        if not os.path.exists(f"/tmp/.X11-unix/X{number}") and not os.path.exists(f"/tmp/.X{number}-lock"):
            server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            deadline = time.monotonic() + 20
            while not os.path.exists(f"/tmp/.X11-unix/X{number}"):
                if server.poll() is not None or time.monotonic() > deadline:
                    fail("Xvfb did not start")
                time.sleep(0.05)
            return server, f":{number}"
    fail("no free display for Xvfb")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build")
    parser.add_argument("--rounds", type=int, default=5)
    parser.add_argument("--modes", default=",".join(MODES))
    parser.add_argument("--display", help="an X display for the window modes (default: an Xvfb of its own)")
    parser.add_argument("--build-web", default="build-web")
    parser.add_argument("--seconds", type=float, default=12, help="the page's time measured in each turn")
    options = parser.parse_args()
    options.modes = [name for name in options.modes.split(",") if name]
    for name in options.modes:
        if name not in MODES:
            fail(f"no mode {name}: {', '.join(MODES)}")
    if options.rounds < 1:
        fail("--rounds wants a positive number")
    server = None
    if any(name.startswith("window") for name in options.modes) and not options.display:
        if shutil.which("Xvfb") is None:
            fail("the window modes need Xvfb, or --display")
        server, options.display = start_display()
    try:
        with tempfile.TemporaryDirectory(prefix="velkor-floors-") as work:
            modes = prepare(options, work)
            results = []
            for mode in modes:
                print(f"{mode.name}: {options.rounds} rounds in turns, load {os.getloadavg()[0]:.1f}", flush=True)
                costs = {"velkor": []}
                for label, _ in mode.floors:
                    costs[label] = []
                for _ in range(options.rounds):
                    if isinstance(mode, PageMode):
                        costs["velkor"].append(mode.share("velkor", work))
                        costs[mode.floors[0][0]].append(mode.share("floor", work))
                        continue
                    for label, make in [("velkor", mode.velkor)] + mode.floors:
                        folder = os.path.join(work, "round")
                        shutil.rmtree(folder, ignore_errors=True)
                        os.makedirs(folder)
                        command, fds = make(folder)
                        costs[label].append(timed(command, env=mode.env, fds=fds))
                        for fd in (fds or {}).values():
                            os.close(fd)
                results.append((mode, costs))
                report(mode, costs)
            print()
            print(f"{os.cpu_count()} cores, load {os.getloadavg()[0]:.1f}, {options.rounds} rounds")
            print(f"{'mode':<14} {'floor':<22} {'velkor':>9} {'floor':>9}   velkor / floor: min median max")
            print("(seconds of processor; for the page, shares of one core)")
            for mode, costs in results:
                for label, _ in mode.floors:
                    ratios = [a / b for a, b in zip(costs["velkor"], costs[label])]
                    print(f"{mode.name:<14} {label:<20} {statistics.median(costs['velkor']):9.3f} "
                          f"{statistics.median(costs[label]):9.3f}   "
                          f"{min(ratios):.2f}x {statistics.median(ratios):.2f}x {max(ratios):.2f}x")
    finally:
        if server is not None:
            server.terminate()
            server.wait()


def report(mode, costs):
    for label, _ in mode.floors:
        ratios = [a / b for a, b in zip(costs["velkor"], costs[label])]
        print(f"   against {label}: {' '.join(f'{r:.2f}' for r in ratios)}", flush=True)


if __name__ == "__main__":
    main()
