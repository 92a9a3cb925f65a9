"""The page's inspector in each browser engine (browsers.py):

  inspector_page_test.py PAGE [ENGINE...]   (default all three)

?inspect=1 opens the page with the inspector beside the picture, as high as
it and clear of it, the picture beside it the largest 4:3 the room left
holds; paused in the title screen, the pointer on a scan line of the
picture marks that line in the inspector; I hides it and the picture takes
the whole room again; I while the show plays shows it again.
"""

import os
import subprocess
import sys
import tempfile
import time

import browsers
from browsers import PLACE, stand_still, state

DEADLINE_SECONDS = 120
TITLE_SCREEN_FRAME = 450
WINDOW = (1000, 600)
# The inspector's colours, as app/picture/inspector_view.cpp paints them:
# its ground, and the blank of the scan line under the pointer.
GROUND = bytes.fromhex("101010")
HOVERED_BLANK = bytes.fromhex("6e6e6e")

# The pointer moved onto the picture at `arguments[0]` of its height.
HOVER = """
const screen = document.getElementById("screen");
const r = screen.getBoundingClientRect();
screen.dispatchEvent(new PointerEvent("pointermove", {clientX: r.left + r.width / 2,
                                                      clientY: r.top + r.height * arguments[0], bubbles: true}));
"""


def wait_for(browser, what, condition):
    deadline = time.monotonic() + DEADLINE_SECONDS
    while True:
        if condition():
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"{browser.name}: timed out waiting for {what}; state: {state(browser)}")
        time.sleep(0.05)


def pixels(browser, work, place):
    """The screenshot's RGB rows within `place` (left, top, width, height), as bytes per row."""
    shot = os.path.join(work, "shot")
    browser.screenshot(shot + ".png")
    left, top, width, height = place
    subprocess.run(["convert", shot + ".png", "-alpha", "off", "-crop", f"{width}x{height}+{left}+{top}", "+repage",
                    shot + ".rgb"], check=True)
    data = open(shot + ".rgb", "rb").read()
    return [data[row * width * 3:(row + 1) * width * 3] for row in range(height)]


def count(rows, colour):
    return sum(row[i:i + 3] == colour for row in rows for i in range(0, len(row), 3))


def test_engine(engine, url, work):
    browser = browsers.start(engine, work)
    try:
        browser.set_size(*WINDOW)
        browser.open(url)
        browser.click("screen")
        wait_for(browser, "the title screen with the inspector",
                 lambda: state(browser)["frame"] >= TITLE_SCREEN_FRAME and state(browser)["inspector"] > 0)
        browser.press("p")
        stand_still(browser)
        wait_for(browser, "the inspector of the frame on screen", lambda: state(browser)["inspector"] > 0)
        screen = browser.script(PLACE, "screen")
        inspector = browser.script(PLACE, "inspector")
        # Beside the picture, clear of it, as high as it; the two fit the window.
        if inspector[0] < screen[0] + screen[2] or abs(inspector[3] - screen[3]) > 1 or abs(inspector[1] - screen[1]) > 1:
            raise AssertionError(f"{browser.name}: the inspector at {inspector} is not beside the picture at {screen}")
        ratio = browser.script("return devicePixelRatio")
        if inspector[0] + inspector[2] > WINDOW[0] * ratio + 1 or abs(screen[2] * 3 - screen[3] * 4) > 4:
            raise AssertionError(f"{browser.name}: the picture at {screen} and the inspector at {inspector} "
                                 "do not share the window as 4:3 and the rest")
        rows = pixels(browser, work, inspector)
        if count(rows, GROUND) < inspector[2] * inspector[3] // 4:
            raise AssertionError(f"{browser.name}: the inspector's place does not show it")
        # The pointer half way down the picture: scan line 200, whose blank turns lighter.
        browser.script(HOVER, 0.5)
        wait_for(browser, "the pointer's line marked", lambda: count(pixels(browser, work, inspector), HOVERED_BLANK) > 0)
        browser.press("i")
        wait_for(browser, "I to hide the inspector", lambda: state(browser)["inspector"] == 0)
        room = browser.script("return [innerWidth, innerHeight].map((side) => Math.round(side * devicePixelRatio))")
        whole = min(room[0], room[1] * 4 // 3)
        wait_for(browser, "the picture to take the whole room", lambda: browser.script(PLACE, "screen")[2] == whole)
        browser.press("p")
        browser.press("i")
        wait_for(browser, "I to show the inspector again", lambda: state(browser)["inspector"] > 0)
        print(f"{browser.name}: the inspector beside the picture, the pointer's line marked, I hides and shows it")
    finally:
        browser.quit()


def main():
    page = os.path.abspath(sys.argv[1])
    engines = sys.argv[2:] or browsers.ENGINES
    with tempfile.TemporaryDirectory() as work:
        for engine in engines:
            test_engine(engine, f"file://{page}?inspect=1", work)
    print(f"inspector page test: passed in {', '.join(engines)}")


if __name__ == "__main__":
    main()
