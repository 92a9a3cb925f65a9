"""The page's CRT look in headless Chromium (WebGL 2 through SwiftShader where
there is no GPU), against the processor's reference rendering:

  crt_page_test.py PAGE NATIVE_VELKOR CRT_REFERENCE

With ?crt=1 the show is paused in the title screen and the picture on the
page compared with the reference of the native frame `state().frame` names,
at the canvas's size, within a few levels; C turns the look off and on
again; in a wider window the canvas is the larger picture, compared again.
Without WebGL (--disable-3d-apis) ?crt=1 leaves the sharp picture.
"""

import os
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

DEADLINE_SECONDS = 120
TITLE_SCREEN_FRAME = 450
LIMIT = 3  # levels a channel may differ by


def start_browser(profile, size, flags=()):
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ["--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--force-device-scale-factor=1",
                 f"--user-data-dir={profile}", f"--window-size={size[0]},{size[1]}", *flags]:
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def wait_for(driver, what, condition):
    deadline = time.monotonic() + DEADLINE_SECONDS
    while True:
        state = driver.execute_script("return window.velkor.state()")
        if condition(state):
            return state
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}; state: {state}")
        time.sleep(0.05)


def press(driver, key):
    ActionChains(driver).key_down(key).pause(0.1).key_up(key).perform()


def agreement(driver, velkor, reference, work):
    """Compares the CRT canvas with the reference of the frame shown; returns (passed, report)."""
    state = driver.execute_script("return window.velkor.state()")
    canvas = driver.find_element(By.ID, "crt")
    width, height = driver.execute_script("const c = document.getElementById('crt'); return [c.width, c.height];")
    shot = os.path.join(work, "shot")
    with open(shot + ".png", "wb") as file:
        file.write(canvas.screenshot_as_png)
    subprocess.run(["convert", shot + ".png", "-alpha", "off", shot + ".ppm"], check=True)
    frame = state["frame"]
    frames = tempfile.mkdtemp(dir=work)
    subprocess.run([velkor, "--headless", "--frames", str(frame), "--png", frames, "--png-frames", str(frame)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    raw = os.path.join(work, "frame.ppm")
    subprocess.run(["convert", os.path.join(frames, f"frame-{frame:06d}.png"), raw], check=True)
    compared = subprocess.run([reference, raw, shot + ".ppm", "0", "0", str(width), str(height), str(LIMIT)],
                              capture_output=True, text=True)
    return compared.returncode == 0, f"frame {frame} at {width}x{height}: {compared.stdout.strip()}"


def agrees_within_deadline(driver, velkor, reference, work, what):
    deadline = time.monotonic() + DEADLINE_SECONDS
    while True:
        passed, report = agreement(driver, velkor, reference, work)
        if passed:
            print(f"{what}: {report}")
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"{what}: the page's CRT look is not the reference's: {report}")
        time.sleep(0.2)


def play_paused(driver, url):
    driver.get(url)
    driver.find_element(By.TAG_NAME, "body").click()
    wait_for(driver, "the title screen", lambda s: s["frame"] >= TITLE_SCREEN_FRAME)
    press(driver, "p")
    # Paused: the frame on the page stands still.
    deadline = time.monotonic() + DEADLINE_SECONDS
    last = None
    while True:
        frame = driver.execute_script("return window.velkor.state().frame")
        if frame == last:
            return
        if time.monotonic() > deadline:
            raise AssertionError("the show did not stand still after P")
        last = frame
        time.sleep(0.5)


def main():
    page, velkor, reference = (os.path.abspath(path) for path in sys.argv[1:4])
    url = f"file://{page}?crt=1"
    with tempfile.TemporaryDirectory() as work:
        driver = start_browser(os.path.join(work, "profile"), (1000, 600))
        try:
            play_paused(driver, url)
            wait_for(driver, "the CRT look", lambda s: s["crt"])
            agrees_within_deadline(driver, velkor, reference, work, "at first")
            press(driver, "c")
            wait_for(driver, "C to turn the look off", lambda s: not s["crt"])
            press(driver, "c")
            wait_for(driver, "C to turn the look on again", lambda s: s["crt"])
            agrees_within_deadline(driver, velkor, reference, work, "after C twice")
            # A larger window: the look comes at the canvas's new size once the show goes on.
            driver.set_window_size(1280, 1000)
            press(driver, "p")
            width = driver.execute_script("return Math.round(document.getElementById('crt').getBoundingClientRect().width)")
            wait_for(driver, "the look at the larger size", lambda s: s["crt"] and driver.execute_script(
                "return document.getElementById('crt').width") == width)
            press(driver, "p")
            agrees_within_deadline(driver, velkor, reference, work, "in a larger window")
        finally:
            driver.quit()
        driver = start_browser(os.path.join(work, "profile-bare"), (1000, 600), ["--disable-3d-apis"])
        try:
            driver.get(url)
            driver.find_element(By.TAG_NAME, "body").click()
            state = wait_for(driver, "the title screen", lambda s: s["frame"] >= TITLE_SCREEN_FRAME)
            if state["crt"] or driver.execute_script("return document.getElementById('screen').hidden"):
                raise AssertionError("without WebGL ?crt=1 does not leave the sharp picture")
            print("without WebGL: the sharp picture")
        finally:
            driver.quit()
    print("crt page test: passed")


if __name__ == "__main__":
    main()
