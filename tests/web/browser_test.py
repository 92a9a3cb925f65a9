"""The page in real browsers: Chromium, Firefox ESR and WebKitGTK, one test
body for all three (browsers.py drives them).

  browser_test.py PAGE NATIVE_VELKOR [ENGINE...]   (chromium firefox webkit; default all)

The page is at most 1 MiB and asks the server for nothing but itself. In each
engine, for the page opened from file:// and from a loopback static server:
the prompt until a click, the show from frame 1 after it, the canvas against
the native frame shown at that moment, the picture's place on the page, a
pause while the page is in the background and one with P, a mouse's double
click asking for full screen (and, where the browser grants it, another
leaving it), the space bar and three answers as keys (from the server: the
space bar a tap on the picture and the first two answers two quick taps,
which must not ask for full screen), the console text against the native
program's, also as the page's log for a screen reader, and the end (ended,
the run holding its last screen with no exit code, the final text screen
against the native one, playing again: from the file by Tab and Enter). Paused, and after the end, a new window size
gets the picture made again at the largest 4:3 that fits. Also: an unknown
?opl= or a bad ?keys= ends at once with exit code 2 and says why, ?opl=nuked
plays, the show plays in silence without Web Audio or with sound that never
starts (which the page says it holds back, where the browser does), with
sound where the context refuses the render quantum the page asks for, and
with sound that starts only seconds after the click it plays at once by the
wall clock and hands over to the sound's clock without a jump in the picture;
going on after a pause does not wait for a context that resumes slowly; a
finger's tap starts the sound where the driver taps.
"""

import base64
import functools
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import time
import zlib

import browsers

DEADLINE_SECONDS = 120
# A double click the page has not seen in this time is sent again, so many times at most.
DOUBLE_CLICK_SECONDS = 10
DOUBLE_CLICK_TRIES = 3
# Taller than 4:3, then wider: the show plays in the last.
WINDOWS = [(600, 900), (1000, 600)]
TITLE_SCREEN_FRAME = 450  # well into the title screen, before any key
FINAL_PAUSE_FRAMES = 140  # from the last answer to the last frame
SCRIPTED_ANSWERS_END = 466  # the native comparison's keys: the third goes up at 466
PAUSE_SECONDS = 2
FRAME_RATE = 70.086
# How far the show's clock may lag the picture on screen as the sound's clock
# takes over: the time the page's word takes to reach the sound, and back.
HANDOVER_SECONDS = 0.5
PAGE_LIMIT_BYTES = 1 << 20


def decode_png(path):
    """The RGB bytes of a PNG as velkor writes it: 8-bit RGB, or 8-bit
    indices into a palette where the frame has few enough colours."""
    data = open(path, "rb").read()
    offset, idat, width, height, colour_type, palette = 8, b"", 0, 0, 2, b""
    while offset < len(data):
        length = int.from_bytes(data[offset:offset + 4], "big")
        kind = data[offset + 4:offset + 8]
        body = data[offset + 8:offset + 8 + length]
        if kind == b"IHDR":
            width, height = int.from_bytes(body[0:4], "big"), int.from_bytes(body[4:8], "big")
            colour_type = body[9]
            if body[8] != 8 or colour_type not in (2, 3):
                raise ValueError(f"{path}: neither 8-bit RGB nor 8-bit palette")
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        offset += 12 + length
    raw = zlib.decompress(idat)
    pixel = 3 if colour_type == 2 else 1
    stride = width * pixel
    samples = bytearray(stride * height)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        row = y * stride
        for x in range(stride):
            left = samples[row + x - pixel] if x >= pixel else 0
            up = samples[row - stride + x] if y else 0
            up_left = samples[row - stride + x - pixel] if x >= pixel and y else 0
            if kind == 0:
                predicted = 0
            elif kind == 1:
                predicted = left
            elif kind == 2:
                predicted = up
            elif kind == 3:
                predicted = (left + up) >> 1
            else:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predicted = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
            samples[row + x] = (line[x] + predicted) & 0xFF
    if colour_type == 2:
        return width, height, bytes(samples)
    return width, height, b"".join(palette[3 * i:3 * i + 3] for i in samples)


def native_frame(velkor, number, work, keys=None):
    """Frame `number` of a native run with `keys` (or none), decoded."""
    directory = tempfile.mkdtemp(dir=work)
    subprocess.run([velkor, "--headless", "--frames", str(number), "--png", directory, "--png-frames",
                    f"{number}-{number}"] + (["--keys", keys] if keys else []),
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return decode_png(os.path.join(directory, f"frame-{number:06d}.png"))


def write_ppm(path, width, height, rgb):
    with open(path, "wb") as out:
        out.write(f"P6\n{width} {height}\n255\n".encode() + rgb)


def line_shares(velkor, work, native, picture, rect):
    """tests/line_shares.cpp on a native frame and a picture of it at `rect`: (passed, its line)."""
    tool = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(velkor))), "tests", "line_shares")
    write_ppm(os.path.join(work, "native.ppm"), *native)
    if isinstance(picture, tuple):
        write_ppm(os.path.join(work, "picture.ppm"), *picture)
    else:
        subprocess.run(["convert", picture, "-alpha", "off", os.path.join(work, "picture.ppm")], check=True)
    measured = subprocess.run([tool, os.path.join(work, "native.ppm"), os.path.join(work, "picture.ppm")] +
                              [str(value) for value in rect] + ["0.15"], capture_output=True, text=True)
    return measured.returncode == 0, (measured.stdout + measured.stderr).strip()


def check_canvas(velkor, work, url, canvas, native):
    """The canvas holds the native frame: as it is (?scaling=nearest), or scaled sharp, every
    scan line and column with the same share of it (tests/line_shares.cpp, within 0.15)."""
    number, width, height, rgb = canvas
    if "scaling=nearest" in url:
        check(native == (width, height, rgb), f"{url}: the canvas differs from the native frame {number}")
        return
    if width < native[0] or height < native[1]:
        # Smaller than the frame a pixel blends more than two lines, which the measure cannot
        # take apart (the scaler's unit tests cover shrinking).
        print(f"{url}: the canvas, {width}x{height}, frame {number}: smaller than the frame")
        return
    passed, shares = line_shares(velkor, work, native, (width, height, rgb), [0, 0, width, height])
    check(passed, f"{url}: the canvas's {width}x{height} lines of frame {number} have unequal shares: {shares}")
    print(f"{url}: the canvas, {width}x{height}, frame {number}: {shares}")


def screenshot_of_standing_frame(browser, page, shot):
    """Saves a screenshot once the paused page stands on one frame (the one on the canvas when the
    pause came may still be drawn): the same frame before and after two screenshots in a row."""
    deadline = time.monotonic() + DEADLINE_SECONDS
    frame = page.state()["frame"]
    steady = 0
    while steady < 2:
        browser.driver.save_screenshot(shot)
        now = page.state()["frame"]
        steady = steady + 1 if now == frame else 0
        frame = now
        check(time.monotonic() < deadline, f"{browser.name}: the paused page never stood on one frame")
    return frame


def check_screen_shares(browser, page, url, velkor, work):
    """Paused with P, a screenshot of the page (Chromium's) shows every scan line and column of
    the frame it shows with the same share of the picture, at several sizes of the window."""
    browser.press("p")
    try:
        for size in [(1000, 600), (1280, 960), (900, 1000), (1500, 1000)]:
            browser.set_size(*size)
            # The picture comes at the new size with the next frame: P, then P again once it is there.
            browser.press("p")
            page.wait_for(f"the picture at {size}", lambda s: browser.script("""
                const canvas = document.getElementById("screen");
                const r = canvas.getBoundingClientRect();
                return Math.abs(r.width * devicePixelRatio - canvas.width) < 0.5 && canvas.width > 320;"""))
            browser.press("p")
            shot = os.path.join(work, "page.png")
            frame = screenshot_of_standing_frame(browser, page, shot)
            left, top, right, bottom = [round(value) for value in browser.script("""
                const r = document.getElementById("screen").getBoundingClientRect();
                return [r.left, r.top, r.right, r.bottom].map((value) => value * devicePixelRatio);""")]
            passed, shares = line_shares(velkor, work, native_frame(velkor, frame, work), shot,
                                         [left, top, right - left, bottom - top])
            check(passed, f"{url}: in {size[0]}x{size[1]} the lines of frame {frame} have unequal shares: {shares}")
            print(f"{url}: window {size[0]}x{size[1]}, frame {frame}: {shares}")
    finally:
        browser.press("p")
        browser.set_size(*WINDOWS[-1])


class Page:
    def __init__(self, browser, url):
        self.browser = browser
        browser.open(url)

    def state(self):
        return self.browser.script("return window.velkor.state()")

    def trace(self):
        """What the run showed when, as the page noted it: [page time, show time, frame, on the sound's
        clock], from the run's start on. The page's pace is judged by it, never by the driver's."""
        return self.browser.script("return window.velkor.trace()")

    def wait_for(self, what, condition):
        deadline = time.monotonic() + DEADLINE_SECONDS
        while True:
            state = self.state()
            if condition(state):
                return state
            if time.monotonic() > deadline:
                raise AssertionError(f"{self.browser.name}: timed out waiting for {what}; state: {state}")
            time.sleep(0.05)

    def canvas(self):
        """The state and the canvas's RGB bytes, read at one moment."""
        frame, width, height, encoded = self.browser.script("""
            const canvas = document.getElementById("screen");
            const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
            let text = "";
            for (let i = 0; i < rgba.length; i += 4) {
                text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
            }
            return [window.velkor.state().frame, canvas.width, canvas.height, btoa(text)];""")
        return frame, width, height, base64.b64decode(encoded)

    def probe(self):
        """What the page asks of full screen, and the double clicks it is sent, noted from now on."""
        self.browser.script(PROBE)

    def probed(self):
        return self.browser.script("return window.probed")


# Notes every request for full screen (and whether the browser granted it),
# every exit from it, and every double click.
PROBE = """
const probed = { requests: [], exits: 0, doubleClicks: 0 };
window.probed = probed;
document.addEventListener("dblclick", () => ++probed.doubleClicks, true);
const request = Element.prototype.requestFullscreen;
Element.prototype.requestFullscreen = function (...options) {
    const asked = { outcome: "pending" };
    probed.requests.push(asked);
    const answer = request.apply(this, options);
    answer.then(() => asked.outcome = "granted", () => asked.outcome = "refused");
    return answer;
};
const exit = Document.prototype.exitFullscreen;
Document.prototype.exitFullscreen = function () {
    ++probed.exits;
    return exit.apply(this);
};
"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    """Serves quietly, noting every path asked for."""
    asked = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        QuietHandler.asked.append(self.path.split("?")[0])
        super().do_GET()


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def check_picture_place(browser, url):
    rect = browser.script("""
        const r = document.getElementById("screen").getBoundingClientRect();
        return [r.left, r.top, r.width, r.height, innerWidth, innerHeight,
                getComputedStyle(document.getElementById("screen")).imageRendering];""")
    left, top, width, height, inner_width, inner_height, rendering = rect
    fit = min(inner_width, inner_height * 4 / 3)
    check(abs(width - fit) < 1 and abs(height - fit * 3 / 4) < 1 and abs(left - (inner_width - width) / 2) < 1 and
          abs(top - (inner_height - height) / 2) < 1 and rendering == "pixelated",
          f"{url}: the picture is at {rect}, not the largest 4:3 in the middle, pixelated")


# The page's time, the frame shown and how long the page has stood still so
# far (hidden, or paused with P), as the page itself saw it.
STANDING = """
if (!window.standing) {
    const standing = { ms: 0, since: null };
    window.standing = standing;
    const stand = (still) => {
        const now = performance.now();
        if (still && standing.since === null) {
            standing.since = now;
        } else if (!still && standing.since !== null) {
            standing.ms += now - standing.since;
            standing.since = null;
        }
    };
    document.addEventListener("visibilitychange", () => stand(document.hidden));
    document.addEventListener("keydown", (event) => {
        if (event.code === "KeyP" && !event.repeat) stand(standing.since === null);
    }, true);
}
return [performance.now() / 1000, window.velkor.state().frame, window.standing.ms / 1000];
"""


def check_started_at_once(page, url):
    """The show starts from frame 1 as the run does: by the page's trace the first frame it showed was
    due by then (a late first draw under load shows a later frame, never one before its time)."""
    (start, _, _, _), (at, _, frame, _) = page.trace()[:2]
    check(frame <= FRAME_RATE * (at - start) + 2,
          f"{url}: the show did not start from frame 1: frame {frame} came {at - start:.2f} s into the run")


def check_standing_still(page, url, what, pause, resume):
    """While paused (`pause`, then `resume`) the show stands still, sound and all, then goes on: by the
    page's own trace its clock moves on no more than for the time the page was not paused."""
    audio = page.state()["audio"]
    started, before, stood_before = page.browser.script(STANDING)
    pause()
    time.sleep(PAUSE_SECONDS)  # long enough to see that nothing moves, not for anything to happen
    resume()
    ended, back, stood = page.browser.script(STANDING)
    stood -= stood_before
    check(stood > 0, f"{url}: the page was never {what}")
    page.wait_for(f"the show to go on after {what}", lambda s: s["frame"] > back + 10 and s["audio"] == audio)
    trace = page.trace()
    around = [entry for entry in trace if entry[0] < started][-1:] + [entry for entry in trace if entry[0] > ended][:1]
    check(len(around) == 2, f"{url}: the trace shows no frame on both sides of the time {what}")
    (at_before, clock_before, frame_before, _), (at_after, clock_after, frame_after, _) = around
    going = at_after - at_before - stood
    check(clock_after - clock_before < going + HANDOVER_SECONDS,
          f"{url}: the show went on {what}: its clock moved {clock_after - clock_before:.2f} s from frame "
          f"{frame_before} to {frame_after}, going for only {going:.2f} s")


# Whether the canvas shows the largest 4:3 that fits, in the middle, and
# (scaled sharp) in the screen's own pixels.
FITS = """
const canvas = document.getElementById("screen");
const r = canvas.getBoundingClientRect();
const fit = Math.min(innerWidth, innerHeight * 4 / 3);
const sharp = !location.search.includes("scaling=nearest");
return Math.abs(r.width - fit) < 1 && Math.abs(r.height - fit * 3 / 4) < 1 &&
    Math.abs(r.left - (innerWidth - r.width) / 2) < 1 && Math.abs(r.top - (innerHeight - r.height) / 2) < 1 &&
    (!sharp || Math.abs(r.width * devicePixelRatio - canvas.width) < 0.5);
"""
# Taller than 4:3: a window size none of the others has.
REFIT_WINDOW = (700, 900)


def check_refit(browser, page, url, velkor, work, native, what):
    """While the show stands (`what`: paused, or ended), a new window size gets the frame shown made
    again at the largest 4:3 that fits, against `native` (the frame shown), and so does the old size."""
    for size in [REFIT_WINDOW, WINDOWS[-1]]:
        browser.set_size(*size)
        page.wait_for(f"the picture {what} to fit {size}", lambda s: browser.script(FITS))
        check_picture_place(browser, url)
        check_canvas(velkor, work, url, page.canvas(), native)


def check_pauses(browser, page, url):
    check_standing_still(page, url, "in the background", browser.hide, browser.show)
    check_standing_still(page, url, "paused with P", lambda: browser.press("p"), lambda: browser.press("p"))


def double_click_seen(browser, page):
    """Double clicks the picture until the page has seen a double click: on a busy machine a
    driver's two clicks can come too far apart to make one, which is no fault of the page's."""
    seen = page.probed()["doubleClicks"]
    for _ in range(DOUBLE_CLICK_TRIES):
        browser.double_click("screen")
        deadline = time.monotonic() + DOUBLE_CLICK_SECONDS
        while time.monotonic() < deadline:
            if page.probed()["doubleClicks"] > seen:
                return
            time.sleep(0.05)
    raise AssertionError(f"{browser.name}: no double click reached the page in {DOUBLE_CLICK_TRIES} tries")


def check_double_click(browser, page, url):
    """A mouse's double click asks for full screen; where the browser grants it, another leaves it."""
    page.probe()
    double_click_seen(browser, page)
    page.wait_for("the request for full screen", lambda s: page.probed()["requests"])
    probed = page.probed()
    check(len(probed["requests"]) == 1, f"{url}: a double click asked for full screen {probed}")
    deadline = time.monotonic() + DEADLINE_SECONDS
    while probed["requests"][0]["outcome"] == "pending" and time.monotonic() < deadline:
        time.sleep(0.05)
        probed = page.probed()
    if probed["requests"][0]["outcome"] != "granted":
        return "refused by the browser"
    double_click_seen(browser, page)
    page.wait_for(f"leaving full screen after {page.probed()}",
                  lambda s: browser.script("return !document.fullscreenElement"))
    check(page.probed()["exits"] == 1, f"{url}: a second double click did not leave full screen {page.probed()}")
    return "granted and left"


def answered(transcript):
    """How many of the questions the transcript shows answered."""
    return transcript.count("\n", transcript.find("UNLIMITED")) if "UNLIMITED" in transcript else 0


def play_whole_show(browser, url, velkor, native_text, work, taps):
    """The whole show; with `taps`, the space bar is a tap on the picture and the
    first two answers two quick taps (a double click to the browser)."""
    page = Page(browser, url)
    state = page.state()
    check(state["frame"] == 0 and not state["ended"], f"{url}: the show started before a click: {state}")
    check(browser.script("return !document.getElementById('notice').hidden"), f"{url}: no prompt before the click")
    check(sorted(state) == ["audio", "crt", "duration", "ended", "exitCode", "frame", "inspector", "mode", "phase",
                            "samples", "time", "transcript"], f"{url}: state() has {sorted(state)}")
    label = browser.script("return document.getElementById('screen').getAttribute('aria-label')")
    check(label and "velkor" in label and "to start the show" in label, f"{url}: the canvas is labelled {label!r}")
    check(browser.script("return Object.keys(window.velkor).join()") == "state,trace,seek" and
          browser.script("window.velkor.state = null; return typeof window.velkor.state") == "function",
          f"{url}: window.velkor is not read-only")
    for size in WINDOWS:
        browser.set_size(*size)
        check_picture_place(browser, url)

    browser.click("screen")
    page.wait_for("the first frame", lambda s: s["frame"] >= 1)
    check_started_at_once(page, url)
    page.wait_for("the title screen", lambda s: s["frame"] >= TITLE_SCREEN_FRAME)
    check_pauses(browser, page, url)
    check(browser.script("return document.getElementById('sound-note').hidden"),
          f"{url}: the page says the sound is held back, with {page.state()['audio']} sound")
    canvas = page.canvas()
    check_canvas(velkor, work, url, canvas, native_frame(velkor, canvas[0], work))
    browser.press("p")
    check_refit(browser, page, url, velkor, work, native_frame(velkor, page.state()["frame"], work), "paused")
    browser.press("p")
    if browser.name == "chromium" and "scaling=nearest" not in url:
        check_screen_shares(browser, page, url, velkor, work)
    full_screen = check_double_click(browser, page, url)

    page.probe()
    taps_made = ""
    if taps:
        browser.tap("screen")
    else:
        browser.press("space")
    page.wait_for("the first question", lambda s: "UNLIMITED" in s["transcript"])
    if taps:
        browser.tap("screen", 2)
        page.wait_for("two answers from two quick taps", lambda s: answered(s["transcript"]) >= 2)
        probed = page.probed()
        check(not probed["requests"], f"{url}: two quick taps asked for full screen {probed}")
        taps_made = f", two quick taps {probed['doubleClicks']} double click(s), no full screen"
    while answered(page.state()["transcript"]) < native_text.count("UNLIMITED"):
        done = answered(page.state()["transcript"])
        browser.press("enter")
        page.wait_for(f"answer {done + 1}", lambda s: answered(s["transcript"]) > done)
    end = page.wait_for("the end", lambda s: s["ended"])
    # The run holds the last screen for a seek, as a player does: it has not ended, and has no exit code.
    check(end["exitCode"] is None, f"{url}: exit code {end['exitCode']}")
    check(end["mode"] == "text", f"{url}: the show ended in {end['mode']} mode")
    check(end["transcript"] == native_text,
          f"{url}: console text {end['transcript']!r}, native {native_text!r}")
    page.wait_for("the console text in the page's log", lambda s: browser.script(CONSOLE_LOG) == native_text)
    check(browser.script("return document.getElementById('console').getAttribute('role')") == "log",
          f"{url}: the console text is in no log")
    check(end["audio"] != "running" or end["samples"] > 0, f"{url}: the sound plays but was handed no samples")
    canvas = page.canvas()
    number = canvas[0]
    check(number == end["frame"] and end["mode"] == "text", f"{url}: the final text screen is not on the canvas")
    # The last screen as the native program shows it when its last answer comes
    # as late: it holds for the final pause, and the cursor blinks by the frame.
    last_answer = number - FINAL_PAUSE_FRAMES
    check(last_answer > SCRIPTED_ANSWERS_END, f"{url}: the show ended at frame {number}, too early to compare")
    native = native_frame(velkor, number, work, f"420:space,440:enter,460:enter,{last_answer}:enter")
    check(native[:2] == (720, 400), f"{url}: the native final screen is {native[:2]}")
    check_canvas(velkor, work, url, canvas, native)
    check_refit(browser, page, url, velkor, work, native, "ended")
    check(browser.script("return !!document.getElementById('again')"), f"{url}: no offer to play again")
    if taps:
        browser.click("again")
    else:
        browser.press("tab")
        focused = browser.script("return document.activeElement.id")
        check(focused == "again", f"{url}: Tab after the end reaches {focused!r}, not Play again")
        if browser.keys_press_buttons:
            browser.press("enter")
        else:
            browser.click("again")
    page.wait_for("the show to start again", lambda s: not s["ended"] and s["frame"] >= 1 and
                  s["transcript"] == "" and s["mode"] == "graphics")
    check_started_at_once(page, f"{url}, played again")
    if browsers.SOUND[browser.name]:
        page.wait_for("the sound to start again", lambda s: s["samples"] > 0)
    if taps:
        taps_made += " (taps from the driver)" if browser.touch else " (taps emulated by script)"
    return end, f"double click: full screen {full_screen}{taps_made}"


# The console text as the page's log holds it, a line to an element.
CONSOLE_LOG = """
return [...document.getElementById("console").children].map((line) => line.textContent).join("\\n");
"""


# The sound's context as a browser makes it, but starting only when `resume`
# lets it: after arguments[0] milliseconds, or never (null).
SOUND_STARTING = """
const Context = window.AudioContext;
const delay = arguments[0];
window.AudioContext = class extends Context {
    constructor(options) {
        super(options);
        super.suspend();
    }
    resume() {
        if (delay === null) return new Promise(() => {});
        return new Promise((resolve) => setTimeout(resolve, delay)).then(() => super.resume());
    }
};
"""
SLOW_SOUND_SECONDS = 3  # past the 1.7 s seen in Firefox ESR
SLOW_RESUME_SECONDS = 1.5  # as Firefox ESR with a sound server takes at worst
# When P went down, noted from now on.
P_PRESSES = """
window.pPresses = [];
document.addEventListener("keydown", (event) => {
    if (event.code === "KeyP" && !event.repeat) window.pPresses.push(performance.now() / 1000);
}, true);
"""


def check_slow_sound(browser, base, sound):
    """Sound that takes SLOW_SOUND_SECONDS to start: the show starts at once by the wall clock, and
    (where the engine has `sound`) hands over to the sound's clock when it starts, without a jump:
    the clock never falls behind the picture on screen. Judged by the page's own trace."""
    page = Page(browser, base)
    browser.script(SOUND_STARTING, SLOW_SOUND_SECONDS * 1000)
    browser.click("screen")
    if sound:
        heard = page.wait_for("the slow sound to start", lambda s: s["samples"] > 0)
        page.wait_for("the show to go on after it", lambda s: s["frame"] > heard["frame"] + 35)
    else:
        page.wait_for("the show on the wall clock", lambda s: s["frame"] >= FRAME_RATE * (SLOW_SOUND_SECONDS + 1.5))
    trace = page.trace()
    start = trace[0][0]
    handover = next((i for i, entry in enumerate(trace) if entry[3]), None)
    if not sound:
        check(handover is None, "the sound's clock took over, where this engine has no sound")
        return "played on the wall clock; no sound in this engine"
    check(handover is not None, "the sound's clock never took over")
    took = trace[handover][0] - start
    check(took > SLOW_SOUND_SECONDS * 0.9, f"the sound's clock took over {took:.2f} s after the click")
    on_the_wall = trace[1:handover]
    check(on_the_wall, "the show stood waiting for the sound: no frame before it started")
    for at, clock, frame, _ in on_the_wall:
        check(abs(clock - (at - start)) < 0.25,
              f"before the sound the show's clock read {clock:.2f} s, {at - start:.2f} s after the click")
    frames = [frame for _, _, frame, _ in trace]
    check(frames == sorted(frames), "the picture went back as the sound started")
    lag = max(frame / FRAME_RATE - clock for _, clock, frame, _ in trace[handover:])
    check(lag < HANDOVER_SECONDS, f"the sound's clock took over {lag:.2f} s behind the picture on screen")
    return (f"started on the wall clock (frame {on_the_wall[-1][2]} when the sound came {took:.2f} s later), "
            f"handed over to the sound's clock without a jump")


# A browser whose rules hold the sound back until the viewer acts, where it says so.
SOUND_HELD = "if (navigator.getAutoplayPolicy) navigator.getAutoplayPolicy = () => 'disallowed';"
SOUND_NOTE = "const note = document.getElementById('sound-note'); return note.hidden ? null : note.textContent;"


def check_slow_resume(browser, base):
    """A context that takes SLOW_RESUME_SECONDS for every resume: going on after P, the show's clock
    goes on at once, by the wall clock, and without a jump as the sound comes back. Judged by the
    page's own trace: before the fix the clock stood until the context had resumed."""
    page = Page(browser, base)
    browser.script(SOUND_STARTING, SLOW_RESUME_SECONDS * 1000)
    browser.script(P_PRESSES)
    browser.click("screen")
    page.wait_for("the show to play", lambda s: s["frame"] >= FRAME_RATE * (SLOW_RESUME_SECONDS + 1))
    browser.press("p")
    time.sleep(PAUSE_SECONDS)  # long enough to see the picture stand, not for anything to happen
    browser.press("p")
    page.wait_for("the sound to have come back", lambda s: browser.script(
        "return performance.now() / 1000 - window.pPresses[1]") > SLOW_RESUME_SECONDS + 1)
    trace = page.trace()
    paused, going_on = browser.script("return window.pPresses")
    before = [entry for entry in trace if entry[0] <= paused]
    check(before, "the trace shows no frame before the pause")
    at, clock, _, _ = before[-1]
    stood_at = clock + (paused - at)  # the show's clock as P held it
    after = [entry for entry in trace if entry[0] > going_on]
    check(after, "the trace shows no frame after going on")
    lag = max((entry[0] - going_on) - (entry[1] - stood_at) for entry in after)
    check(lag < HANDOVER_SECONDS, f"after P went on the show's clock fell {lag:.2f} s behind the wall clock")
    frames = [entry[2] for entry in after]
    check(frames == sorted(frames), "the picture went back as the sound came back")
    return f"the show's clock went on at once after P (at most {max(lag, 0):.2f} s behind), the sound back later"


def check_touch_sound(browser, base):
    """A finger's tap starts the show and its sound: a touch's start is no activation, its end is."""
    page = Page(browser, base)
    browser.tap("screen")
    page.wait_for("the sound after a tap", lambda s: s["audio"] == "running" and s["samples"] > 0)


def check_without_sound(browser, base):
    """No Web Audio at all, or sound that never starts: the show plays in silence by the wall clock.
    Where there is sound to start, the page says that the browser holds it back, and how to start it."""
    for what, script, held in [("no AudioContext", "window.AudioContext = undefined;", False),
                               ("a context that never starts", SOUND_STARTING + SOUND_HELD, True)]:
        page = Page(browser, base)
        browser.script(script, None)
        browser.click("screen")
        state = page.wait_for(f"the show with {what}", lambda s: s["frame"] >= 140)
        check(state["audio"] != "running" and state["samples"] == 0, f"{what}: {state}")
        if held:
            page.wait_for("the page to say the sound is held back", lambda s: browser.script(SOUND_NOTE))
            note = browser.script(SOUND_NOTE)
            check("Start the sound" in note, f"{what}: the page says {note!r}")
        else:
            page.wait_for("the show to go on", lambda s: s["frame"] >= 140 + 70 * 3)
            check(browser.script(SOUND_NOTE) is None, f"{what}: the page says {browser.script(SOUND_NOTE)!r}")


# A browser that knows the render quantum's hint but refuses the page's.
HINT_REFUSED = """
const Context = window.AudioContext;
window.AudioContext = class extends Context {
    constructor(options) {
        if (options && "renderSizeHint" in options) throw new DOMException("no such quantum", "NotSupportedError");
        super(options);
    }
};
"""


def check_refused_hint(browser, base, sound):
    """A context refusing the render quantum asked for: the page takes the default, with sound where there is any."""
    page = Page(browser, base)
    browser.script(HINT_REFUSED)
    browser.click("screen")
    state = page.wait_for("the show with the hint refused", lambda s: s["frame"] >= 140 and (
        not sound or s["samples"] > 0))
    check(not sound or state["audio"] == "running", f"the render quantum's hint refused: {state}")


def check_emulator_choice(browser, base):
    """Refused settings end the run at once with exit code 2, and the page says why."""
    for query, reason in [("?opl=<b>bogus</b>", 'opl: no emulator "<b>bogus</b>" (nuked, woody'),
                          ("?keys=700:spacebar", "keys: ")]:
        page = Page(browser, base + query)
        browser.click("screen")
        end = page.wait_for(f"{query} to end the run", lambda s: s["ended"])
        check(end["exitCode"] == 2 and end["frame"] == 0, f"{query}: {end}")
        notice = browser.script("return document.getElementById('notice').textContent")
        check("exit code 2" in notice and reason in notice, f"{query}: the page says {notice!r}")
    page = Page(browser, base + "?opl=nuked")
    browser.click("screen")
    page.wait_for("the show with Nuked OPL3", lambda s: s["frame"] >= 100)


def test_engine(engine, urls, velkor, native_text, work):
    for index, url in enumerate(urls):
        browser = browsers.start(engine, work)
        try:
            end, notes = play_whole_show(browser, url, velkor, native_text, work, taps=index == 1)
            print(f"{engine}: {url}: frames 1..{end['frame']}, sound {end['audio']} ({end['samples']} samples), "
                  f"held at the end; {notes}")
            sound = browsers.SOUND[engine]
            check(sound is None or sound == (end["samples"] > 0),
                  f"{engine}: {'no' if sound else 'the'} sound in an engine that has {'it' if sound else 'none'}")
            if index == len(urls) - 1:
                check_emulator_choice(browser, url)
                print(f"{engine}: ?opl=bogus and ?keys=700:spacebar end with exit code 2, ?opl=nuked plays")
                check_without_sound(browser, url)
                print(f"{engine}: without Web Audio, or with sound that never starts, the show plays in silence")
                check_refused_hint(browser, url, end["samples"] > 0)
                print(f"{engine}: where the render quantum's hint is refused, the show plays with the default")
                print(f"{engine}: sound that starts slowly: "
                      f"{check_slow_sound(browser, url, end['samples'] > 0)}")
                print(f"{engine}: a context that resumes slowly: {check_slow_resume(browser, url)}")
                if browser.touch and end["samples"] > 0:
                    check_touch_sound(browser, url)
                    print(f"{engine}: a tap starts the sound")
        finally:
            browser.quit()


def main():
    page_path, velkor = sys.argv[1:3]
    engines = sys.argv[3:] or browsers.ENGINES
    page_path = os.path.abspath(page_path)
    size = os.path.getsize(page_path)
    check(size <= PAGE_LIMIT_BYTES, f"the page is {size} bytes, more than {PAGE_LIMIT_BYTES}")
    native_text = subprocess.run([velkor, "--headless", "--quiet", "--keys", "700:space,800:enter,900:enter,1000:enter"],
                                 check=True, capture_output=True, text=True).stdout
    handler = functools.partial(QuietHandler, directory=os.path.dirname(page_path))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    name = os.path.basename(page_path)
    # From the file the frames as they are, scaled by the browser; from the server scaled sharp.
    urls = [f"file://{page_path}?scaling=nearest", f"http://127.0.0.1:{server.server_address[1]}/{name}"]
    with tempfile.TemporaryDirectory() as work:
        for engine in engines:
            test_engine(engine, urls, velkor, native_text, work)
    server.shutdown()
    check(set(QuietHandler.asked) == {f"/{name}"}, f"the page asked the server for {sorted(set(QuietHandler.asked))}")
    print(f"browser: the page played in {', '.join(engines)}")


if __name__ == "__main__":
    main()
