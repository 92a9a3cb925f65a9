"""The page in a real browser: headless Chromium, driven through chromedriver.

  browser_test.py PAGE NATIVE_VELKOR

The page is at most 1 MiB and asks the server for nothing but itself. For the
page opened from file:// and from a loopback static server: the prompt until a
click, the show from frame 1 after it, the canvas against the native frame
shown at that moment, the picture's place on the page, a pause while the tab is
in the background and one with P, the space bar and three answers as keys (from
the server: the space bar and the first answer as taps on the picture), the
console text against the native program's, and the end (ended, exit code 0,
the final text screen against the native one, playing again). Also: an
unknown ?opl= or a bad ?keys= ends at once with exit code 2, ?opl=nuked plays,
and the show plays in silence without Web Audio or with sound that never
starts.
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

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

DEADLINE_SECONDS = 120
# Taller than 4:3, then wider: the show plays in the last.
WINDOWS = [(600, 900), (1000, 600)]
TITLE_SCREEN_FRAME = 450  # well into the title screen, before any key
FINAL_PAUSE_FRAMES = 140  # from the last answer to the last frame
SCRIPTED_ANSWERS_END = 466  # the native comparison's keys: the third goes up at 466
PAUSE_SECONDS = 2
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


def start_browser(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
                      "--disable-component-update", "--disable-sync", f"--user-data-dir={profile}",
                      f"--window-size={WINDOWS[-1][0]},{WINDOWS[-1][1]}"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    for flag in flags:
        options.add_argument(flag)
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class Page:
    def __init__(self, driver, url):
        self.driver = driver
        driver.get(url)

    def state(self):
        return self.driver.execute_script("return window.velkor.state()")

    def wait_for(self, what, condition):
        deadline = time.monotonic() + DEADLINE_SECONDS
        while True:
            state = self.state()
            if condition(state):
                return state
            if time.monotonic() > deadline:
                raise AssertionError(f"timed out waiting for {what}; state: {state}")
            time.sleep(0.05)

    def canvas(self):
        """The state and the canvas's RGB bytes, read at one moment."""
        frame, width, height, encoded = self.driver.execute_script("""
            const canvas = document.getElementById("screen");
            const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
            let text = "";
            for (let i = 0; i < rgba.length; i += 4) {
                text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
            }
            return [window.velkor.state().frame, canvas.width, canvas.height, btoa(text)];""")
        return frame, width, height, base64.b64decode(encoded)

    def press(self, key):
        ActionChains(self.driver).key_down(key).pause(0.1).key_up(key).perform()

    def tap(self):
        """A finger on the picture, as on a touch screen."""
        finger = PointerInput(interaction.POINTER_TOUCH, "finger")
        actions = ActionBuilder(self.driver, mouse=finger)
        actions.pointer_action.move_to(self.driver.find_element(By.ID, "screen")).pointer_down().pause(0.1)
        actions.pointer_action.pointer_up()
        actions.perform()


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


def check_picture_place(driver, url):
    rect = driver.execute_script("""
        const r = document.getElementById("screen").getBoundingClientRect();
        return [r.left, r.top, r.width, r.height, innerWidth, innerHeight,
                getComputedStyle(document.getElementById("screen")).imageRendering];""")
    left, top, width, height, inner_width, inner_height, rendering = rect
    fit = min(inner_width, inner_height * 4 / 3)
    check(abs(width - fit) < 1 and abs(height - fit * 3 / 4) < 1 and abs(left - (inner_width - width) / 2) < 1 and
          abs(top - (inner_height - height) / 2) < 1 and rendering == "pixelated",
          f"{url}: the picture is at {rect}, not the largest 4:3 in the middle, pixelated")


def check_standing_still(page, url, what, pause, resume):
    """While paused (`pause`, then `resume`) the show stands still, sound and all, then goes on."""
    before = page.state()
    pause()
    time.sleep(PAUSE_SECONDS)  # long enough to see that nothing moves, not for anything to happen
    resume()
    back = page.state()
    check(back["frame"] - before["frame"] < PAUSE_SECONDS * 70 / 2,
          f"{url}: the show went on {what}: frame {before['frame']}, then {back['frame']}")
    page.wait_for(f"the show to go on after {what}",
                  lambda s: s["frame"] > back["frame"] + 10 and s["audio"] == before["audio"])


def check_pauses(driver, page, url):
    shown = driver.current_window_handle

    def hide():
        driver.switch_to.new_window("tab")

    def show():
        driver.close()
        driver.switch_to.window(shown)

    check_standing_still(page, url, "in a background tab", hide, show)
    check_standing_still(page, url, "paused with P", lambda: page.press("p"), lambda: page.press("p"))


def play_whole_show(driver, url, velkor, native_text, work, taps):
    """The whole show; with `taps`, the space bar and the first answer are taps on the picture."""
    page = Page(driver, url)
    state = page.state()
    check(state["frame"] == 0 and not state["ended"], f"{url}: the show started before a click: {state}")
    check(driver.find_element(By.ID, "notice").is_displayed(), f"{url}: no prompt before the click")
    check(sorted(state) == ["audio", "crt", "ended", "exitCode", "frame", "mode", "samples", "transcript"],
                f"{url}: state() has {sorted(state)}")
    check(driver.execute_script("return Object.keys(window.velkor).join()") == "state" and
                driver.execute_script("window.velkor.state = null; return typeof window.velkor.state") == "function",
                f"{url}: window.velkor is not read-only")
    for size in WINDOWS:
        driver.set_window_size(*size)
        check_picture_place(driver, url)

    ActionChains(driver).move_to_element(driver.find_element(By.ID, "screen")).click().perform()
    first = page.wait_for("the first frame", lambda s: s["frame"] >= 1)
    check(first["frame"] < 35, f"{url}: the show did not start from frame 1: {first}")
    page.wait_for("the title screen", lambda s: s["frame"] >= TITLE_SCREEN_FRAME)
    check_pauses(driver, page, url)
    number, width, height, rgb = page.canvas()
    check((width, height) == (320, 400), f"{url}: canvas {width}x{height} in the title screen")
    native = native_frame(velkor, number, work)
    check(native == (width, height, rgb), f"{url}: the canvas differs from the native frame {number}")

    if taps:
        page.tap()
    else:
        page.press(Keys.SPACE)
    page.wait_for("the first question", lambda s: "UNLIMITED" in s["transcript"])
    for answer in range(native_text.count("UNLIMITED")):
        shown = page.state()["transcript"]
        if taps and answer == 0:
            page.tap()
        else:
            page.press(Keys.ENTER)
        page.wait_for(f"answer {answer + 1}", lambda s: len(s["transcript"]) > len(shown))
    end = page.wait_for("the end", lambda s: s["ended"])
    check(end["exitCode"] == 0, f"{url}: exit code {end['exitCode']}")
    check(end["mode"] == "text", f"{url}: the show ended in {end['mode']} mode")
    check(end["transcript"] == native_text,
                f"{url}: console text {end['transcript']!r}, native {native_text!r}")
    check(end["audio"] != "running" or end["samples"] > 0, f"{url}: the sound plays but was handed no samples")
    number, width, height, rgb = page.canvas()
    check((number, width, height) == (end["frame"], 720, 400), f"{url}: the final text screen is not on the canvas")
    # The last screen as the native program shows it when its last answer comes
    # as late: it holds for the final pause, and the cursor blinks by the frame.
    last_answer = number - FINAL_PAUSE_FRAMES
    check(last_answer > SCRIPTED_ANSWERS_END, f"{url}: the show ended at frame {number}, too early to compare")
    native = native_frame(velkor, number, work, f"420:space,440:enter,460:enter,{last_answer}:enter")
    check(native == (width, height, rgb), f"{url}: the final text screen differs from the native frame {number}")
    again = driver.find_element(By.ID, "again")
    check(again.is_displayed(), f"{url}: no offer to play again")
    again.click()
    page.wait_for("the show to start again", lambda s: not s["ended"] and 1 <= s["frame"] < 140 and
                  s["transcript"] == "" and s["mode"] == "graphics")
    return end


def check_without_sound(driver, base):
    """No Web Audio at all, or sound that never starts: the show plays in silence by the wall clock."""
    for what, script in [("no AudioContext", "window.AudioContext = undefined;"),
                         ("a context that never starts", "AudioContext.prototype.resume = () => new Promise(() => {});")]:
        added = driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": script})
        try:
            page = Page(driver, base)
            driver.find_element(By.ID, "screen").click()
            state = page.wait_for(f"the show with {what}", lambda s: s["frame"] >= 140)
            check(state["audio"] == "none" and state["samples"] == 0, f"{what}: {state}")
        finally:
            driver.execute_cdp_cmd("Page.removeScriptToEvaluateOnNewDocument", {"identifier": added["identifier"]})


def check_emulator_choice(driver, base):
    page = Page(driver, base + "?opl=bogus")
    driver.find_element(By.ID, "screen").click()
    end = page.wait_for("an unknown emulator to end the run", lambda s: s["ended"])
    check(end["exitCode"] == 2 and end["frame"] == 0, f"?opl=bogus: {end}")
    page = Page(driver, base + "?keys=700:spacebar")
    driver.find_element(By.ID, "screen").click()
    end = page.wait_for("a bad key script to end the run", lambda s: s["ended"])
    check(end["exitCode"] == 2 and end["frame"] == 0, f"?keys=700:spacebar: {end}")
    page = Page(driver, base + "?opl=nuked")
    driver.find_element(By.ID, "screen").click()
    page.wait_for("the show with Nuked OPL3", lambda s: s["frame"] >= 100)


def main():
    page_path, velkor = sys.argv[1:3]
    page_path = os.path.abspath(page_path)
    size = os.path.getsize(page_path)
    check(size <= PAGE_LIMIT_BYTES, f"the page is {size} bytes, more than {PAGE_LIMIT_BYTES}")
    native_text = subprocess.run([velkor, "--headless", "--quiet", "--keys", "700:space,800:enter,900:enter,1000:enter"],
                                                              check=True, capture_output=True, text=True).stdout
    handler = functools.partial(QuietHandler, directory=os.path.dirname(page_path))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    name = os.path.basename(page_path)
    urls = [f"file://{page_path}", f"http://127.0.0.1:{server.server_address[1]}/{name}"]
    with tempfile.TemporaryDirectory() as work:
        for index, url in enumerate(urls):
            driver = start_browser(os.path.join(work, f"profile-{index}"))
            try:
                end = play_whole_show(driver, url, velkor, native_text, work, taps=index == 1)
                print(f"browser: {url}: frames 1..{end['frame']}, sound {end['audio']} ({end['samples']} samples), exit 0")
                if index == len(urls) - 1:
                    check_emulator_choice(driver, url)
                    print("browser: ?opl=bogus and ?keys=700:spacebar end with exit code 2, ?opl=nuked plays")
                    check_without_sound(driver, url)
                    print("browser: without Web Audio, or with sound that never starts, the show plays in silence")
            finally:
                driver.quit()
    server.shutdown()
    check(set(QuietHandler.asked) == {f"/{name}"}, f"the page asked the server for {sorted(set(QuietHandler.asked))}")


if __name__ == "__main__":
    main()
