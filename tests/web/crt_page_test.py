"""The page's CRT look in each browser engine (browsers.py), against the
processor's reference rendering:

  crt_page_test.py PAGE NATIVE_VELKOR CRT_REFERENCE [ENGINE...]   (default all three)

Where the engine offers WebGL 2 with float targets (Chromium through
SwiftShader, WebKitGTK through Mesa on its virtual display), ?crt=1 shows the
look: the show is paused in the title screen and the page's screenshot
compared with the reference of the native frame `state().frame` names, at the
canvas's size, within a few levels; C turns the look off and on again; in a
larger window, still paused, the canvas is the larger picture, compared again. Where it
offers none (headless Firefox ESR; Chromium with --disable-3d-apis, tried in
every run), ?crt=1 leaves the sharp picture: the look's canvas stays hidden
and the screenshot shows every scan line and column of the frame with the
same share (tests/line_shares.cpp, within 0.15).
"""

import os
import subprocess
import sys
import tempfile
import time

import browsers
from browsers import PLACE, stand_still, state
from browser_test import line_shares, native_frame

DEADLINE_SECONDS = 120
TITLE_SCREEN_FRAME = 450
LIMIT = 3  # levels a channel may differ by
WINDOW = (1000, 600)
LARGER_WINDOW = (1280, 1000)

# Whether the engine gives the look what it needs (crt_webgl.js asks the same).
HAS_LOOK = """
const gl = document.createElement("canvas").getContext("webgl2");
return !!gl && !!gl.getExtension("EXT_color_buffer_float");
"""


def wait_for(browser, what, condition):
    deadline = time.monotonic() + DEADLINE_SECONDS
    while True:
        shown = state(browser)
        if condition(shown):
            return shown
        if time.monotonic() > deadline:
            raise AssertionError(f"{browser.name}: timed out waiting for {what}; state: {shown}")
        time.sleep(0.05)


def agreement(browser, velkor, reference, work):
    """Compares the look on the page with the reference of the frame shown; returns (passed, report)."""
    frame = state(browser)["frame"]
    width, height = browser.script("const c = document.getElementById('crt'); return [c.width, c.height];")
    left, top = browser.script(PLACE, "crt")[:2]
    shot = os.path.join(work, "shot")
    browser.screenshot(shot + ".png")
    subprocess.run(["convert", shot + ".png", "-alpha", "off", shot + ".ppm"], check=True)
    frames = tempfile.mkdtemp(dir=work)
    subprocess.run([velkor, "--headless", "--frames", str(frame), "--png", frames, "--png-frames", str(frame)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    raw = os.path.join(work, "frame.ppm")
    subprocess.run(["convert", os.path.join(frames, f"frame-{frame:06d}.png"), raw], check=True)
    compared = subprocess.run([reference, raw, shot + ".ppm", str(left), str(top), str(width), str(height), str(LIMIT)],
                              capture_output=True, text=True)
    return compared.returncode == 0, f"frame {frame} at {width}x{height}: {(compared.stdout + compared.stderr).strip()}"


def agrees_within_deadline(browser, velkor, reference, work, what):
    deadline = time.monotonic() + DEADLINE_SECONDS
    while True:
        passed, report = agreement(browser, velkor, reference, work)
        if passed:
            print(f"{browser.name}: {what}: {report}")
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"{browser.name}: {what}: the page's CRT look is not the reference's: {report}")
        time.sleep(0.2)


def play_paused(browser, url):
    browser.open(url)
    browser.click("screen")
    wait_for(browser, "the title screen", lambda s: s["frame"] >= TITLE_SCREEN_FRAME)
    browser.press("p")
    stand_still(browser)


def check_look(browser, url, velkor, reference, work):
    play_paused(browser, url)
    wait_for(browser, "the CRT look", lambda s: s["crt"])
    agrees_within_deadline(browser, velkor, reference, work, "at first")
    browser.press("c")
    wait_for(browser, "C to turn the look off", lambda s: not s["crt"])
    browser.press("c")
    wait_for(browser, "C to turn the look on again", lambda s: s["crt"])
    agrees_within_deadline(browser, velkor, reference, work, "after C twice")
    # A larger window, still paused: the look comes at the canvas's new size.
    browser.set_size(*LARGER_WINDOW)
    wait_for(browser, "the look at the larger size", lambda s: s["crt"] and browser.script(
        "const c = document.getElementById('crt');"
        "return c.width === Math.round(c.getBoundingClientRect().width * devicePixelRatio) && c.width > 900"))
    agrees_within_deadline(browser, velkor, reference, work, "in a larger window")


def check_sharp_instead(browser, url, velkor, work, why):
    """?crt=1 where the look cannot be had: the sharp picture, every line with its share."""
    play_paused(browser, url)
    shown = state(browser)
    hidden = browser.script("return [document.getElementById('crt').hidden, document.getElementById('screen').hidden]")
    if shown["crt"] or hidden != [True, False]:
        raise AssertionError(f"{browser.name} {why}: ?crt=1 does not leave the sharp picture "
                             f"(crt {shown['crt']}, look's canvas hidden {hidden[0]}, picture's hidden {hidden[1]})")
    shot = os.path.join(work, "sharp.png")
    browser.screenshot(shot)
    frame = state(browser)["frame"]
    passed, shares = line_shares(velkor, work, native_frame(velkor, frame, work), shot, browser.script(PLACE, "screen"))
    if not passed:
        raise AssertionError(f"{browser.name} {why}: ?crt=1 left a picture whose lines of frame {frame} "
                             f"have unequal shares: {shares}")
    print(f"{browser.name} {why}: ?crt=1 leaves the sharp picture; frame {frame}: {shares}")


def test_engine(engine, url, velkor, reference, work):
    browser = browsers.start(engine, work)
    try:
        browser.set_size(*WINDOW)
        browser.open(url)
        if browser.script(HAS_LOOK):
            check_look(browser, url, velkor, reference, work)
        else:
            check_sharp_instead(browser, url, velkor, work, "without WebGL 2 and float targets")
    finally:
        browser.quit()


def main():
    page, velkor, reference = (os.path.abspath(path) for path in sys.argv[1:4])
    engines = sys.argv[4:] or browsers.ENGINES
    url = f"file://{page}?crt=1"
    with tempfile.TemporaryDirectory() as work:
        for engine in engines:
            test_engine(engine, url, velkor, reference, work)
        bare = browsers.Chromium(work, ["--disable-3d-apis"])
        try:
            bare.set_size(*WINDOW)
            check_sharp_instead(bare, url, velkor, work, "with WebGL turned off")
        finally:
            bare.quit()
    print(f"crt page test: passed in {', '.join(engines)}")


if __name__ == "__main__":
    main()
