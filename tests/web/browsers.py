"""The three browser engines that Debian packages, behind one small interface,
so that one test body drives each the same way:

  chromium  Chromium, headless, through chromedriver (Selenium)
  firefox   Firefox ESR, headless, through puppeteer-core over WebDriver BiDi
            (firefox_driver.mjs; the package is installed by npm ci in tests/web)
  webkit    WebKitGTK's MiniBrowser through WebKitWebDriver (Selenium), on a
            virtual X display of its own (Xvfb), since it has no headless mode

No browser is downloaded; scripts/test.sh installs the packages.

A Browser opens a page, runs a script in it (a function body that may
`return` a JSON value, or a promise of one), clicks (in the middle of an
element, or at a place in it), double-clicks, presses keys, taps with a
finger, sizes the page, saves a screenshot of it (PNG, in the screen's
pixels), and hides the page behind another (a background tab,
or a minimised window where tabs do not hide). `touch` tells whether the
engine's driver can tap; where it cannot, `tap` sends the pointer events a
finger sends from a script instead (not trusted, which the page does not ask).
`keys_press_buttons` tells whether the driver's Enter presses the button that
has the focus.
"""

import json
import os
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service as ChromeService
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions import interaction
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.webkitgtk.service import Service as WebKitService

ENGINES = ("chromium", "firefox", "webkit")
HERE = os.path.dirname(os.path.abspath(__file__))
KEY_HELD_SECONDS = 0.1
TAP_HELD_SECONDS = 0.05
BETWEEN_TAPS_SECONDS = 0.12  # two taps this close make a double click

# Key names as the test uses them, for Selenium and for puppeteer.
SELENIUM_KEYS = {"space": Keys.SPACE, "enter": Keys.ENTER, "tab": Keys.TAB, "p": "p", "c": "c", "i": "i", "s": "s",
                 "j": "j", "l": "l", "5": "5", "comma": ",", "period": ".", "left": Keys.LEFT, "right": Keys.RIGHT,
                 "home": Keys.HOME, "end": Keys.END}
PUPPETEER_KEYS = {"space": " ", "enter": "Enter", "tab": "Tab", "p": "KeyP", "c": "KeyC", "i": "KeyI", "s": "KeyS",
                  "j": "KeyJ", "l": "KeyL", "5": "Digit5", "comma": "Comma", "period": "Period", "left": "ArrowLeft",
                  "right": "ArrowRight", "home": "Home", "end": "End"}

# A finger's taps from a script, for engines whose driver cannot tap: the
# events a browser sends for quick taps on an element, the double click of
# two taps included.
EMULATED_TAPS = """
const target = document.getElementById(arguments[0]);
const box = target.getBoundingClientRect();
const at = { bubbles: true, cancelable: true, composed: true, clientX: box.left + box.width / 2,
             clientY: box.top + box.height / 2 };
const finger = { ...at, pointerId: 2, pointerType: "touch", isPrimary: true };
for (let tap = 1; tap <= arguments[1]; ++tap) {
  target.dispatchEvent(new PointerEvent("pointerdown", finger));
  target.dispatchEvent(new PointerEvent("pointerup", finger));
  target.dispatchEvent(new PointerEvent("click", { ...finger, detail: tap }));
  if (tap === 2) target.dispatchEvent(new MouseEvent("dblclick", { ...at, detail: 2 }));
}
"""


class Browser:
    name = ""
    touch = False
    keys_press_buttons = True

    def open(self, url):
        raise NotImplementedError

    def script(self, body, *args):
        raise NotImplementedError

    def click(self, element_id):
        raise NotImplementedError

    def double_click(self, element_id):
        raise NotImplementedError

    def click_at(self, element_id, x, y):
        """Clicks `element_id` at (x, y) CSS pixels from its top left corner."""
        raise NotImplementedError

    def press(self, key):
        raise NotImplementedError

    def tap(self, element_id, times=1):
        self.script(EMULATED_TAPS, element_id, times)

    def set_size(self, width, height):
        raise NotImplementedError

    def screenshot(self, path):
        raise NotImplementedError

    def hide(self):
        raise NotImplementedError

    def show(self):
        raise NotImplementedError

    def quit(self):
        raise NotImplementedError


class SeleniumBrowser(Browser):
    def __init__(self, driver):
        self.driver = driver

    def open(self, url):
        self.driver.get(url)

    def script(self, body, *args):
        return self.driver.execute_script(body, *args)

    def click(self, element_id):
        ActionChains(self.driver).move_to_element(self.driver.find_element(By.ID, element_id)).click().perform()

    def double_click(self, element_id):
        ActionChains(self.driver).move_to_element(self.driver.find_element(By.ID, element_id)).double_click().perform()

    def click_at(self, element_id, x, y):
        element = self.driver.find_element(By.ID, element_id)
        size = element.size
        # Selenium's offsets are from the middle of the element.
        ActionChains(self.driver).move_to_element_with_offset(element, x - size["width"] / 2,
                                                              y - size["height"] / 2).click().perform()

    def press(self, key):
        key = SELENIUM_KEYS[key]
        ActionChains(self.driver).key_down(key).pause(KEY_HELD_SECONDS).key_up(key).perform()

    def set_size(self, width, height):
        self.driver.set_window_size(width, height)

    def screenshot(self, path):
        if not self.driver.save_screenshot(path):
            raise RuntimeError(f"{self.name}: no screenshot")

    def quit(self):
        self.driver.quit()


class Chromium(SeleniumBrowser):
    """`flags` go to Chromium besides the test's own (--disable-3d-apis: no WebGL)."""
    name = "chromium"
    touch = True

    def __init__(self, work, flags=()):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 f"--user-data-dir={tempfile.mkdtemp(dir=work)}", *flags]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
        for flag in flags:
            options.add_argument(flag)
        super().__init__(webdriver.Chrome(service=ChromeService("/usr/bin/chromedriver"), options=options))

    def tap(self, element_id, times=1):
        finger = PointerInput(interaction.POINTER_TOUCH, "finger")
        actions = ActionBuilder(self.driver, mouse=finger)
        actions.pointer_action.move_to(self.driver.find_element(By.ID, element_id))
        for tap in range(times):
            if tap:
                actions.pointer_action.pause(BETWEEN_TAPS_SECONDS)
            actions.pointer_action.pointer_down().pause(TAP_HELD_SECONDS).pointer_up()
        actions.perform()

    def hide(self):
        self.shown = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")

    def show(self):
        self.driver.close()
        self.driver.switch_to.window(self.shown)


class VirtualDisplay:
    """An X server of its own in memory, on the first free display number."""

    def __init__(self):
        read, write = os.pipe()
        self.process = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-nolisten", "tcp", "-screen", "0",
                                         "1280x1024x24"], pass_fds=[write], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as answer:
            number = answer.readline().strip()
        if not number:
            self.process.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = f":{number}"

    def close(self):
        self.process.terminate()
        self.process.wait()


class WebKit(SeleniumBrowser):
    """WebKitGTK's driver has no touch input and its tabs do not hide one another."""
    name = "webkit"

    def __init__(self, work):
        self.screen = VirtualDisplay()
        options = webdriver.WebKitGTKOptions()
        options.binary_location = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
        options.add_argument("--automation")
        environment = dict(os.environ, DISPLAY=self.screen.display)
        service = WebKitService("/usr/bin/WebKitWebDriver", env=environment, log_path=os.devnull)
        service.start()
        try:
            driver = webdriver.Remote(command_executor=service.service_url, options=options)
        except Exception:
            service.stop()
            self.screen.close()
            raise
        self.service = service
        super().__init__(driver)

    def hide(self):
        self.rect = self.driver.get_window_rect()
        self.driver.minimize_window()

    def show(self):
        self.driver.set_window_rect(width=self.rect["width"], height=self.rect["height"])

    def quit(self):
        try:
            super().quit()
        finally:
            self.service.stop()
            self.screen.close()


class Firefox(Browser):
    """puppeteer's keys over WebDriver BiDi reach a focused button but do not press it, on any page."""
    name = "firefox"
    touch = True
    keys_press_buttons = False

    def __init__(self, work):
        self.process = subprocess.Popen(["node", os.path.join(HERE, "firefox_driver.mjs")], cwd=HERE,
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.script("return 1")

    def ask(self, op, *args):
        self.process.stdin.write(json.dumps({"op": op, "args": list(args)}) + "\n")
        self.process.stdin.flush()
        line = self.process.stdout.readline()
        if not line:
            raise RuntimeError(f"firefox: the driver ended (exit code {self.process.wait()})")
        answer = json.loads(line)
        if "error" in answer:
            raise RuntimeError(f"firefox: {answer['error']}")
        return answer["value"]

    def open(self, url):
        self.ask("open", url)

    def script(self, body, *args):
        # The arguments as Selenium passes them: `arguments[N]` in the body.
        return self.ask("evaluate", f"(function () {{\n{body}\n}}).apply(null, {json.dumps(list(args))})")

    def click(self, element_id):
        self.ask("click", element_id)

    def double_click(self, element_id):
        self.ask("doubleClick", element_id)

    def click_at(self, element_id, x, y):
        self.ask("clickAt", element_id, x, y)

    def press(self, key):
        self.ask("press", PUPPETEER_KEYS[key])

    def tap(self, element_id, times=1):
        self.ask("tap", element_id, times)

    def set_size(self, width, height):
        self.ask("windowSize", width, height)

    def screenshot(self, path):
        self.ask("screenshot", os.path.abspath(path))

    def hide(self):
        self.ask("hide")

    def show(self):
        self.ask("show")

    def quit(self):
        try:
            self.ask("quit")
        finally:
            self.process.stdin.close()
            if self.process.wait(timeout=60) != 0:
                raise RuntimeError(f"firefox: the driver ended with exit code {self.process.returncode}")


BROWSERS = {"chromium": Chromium, "firefox": Firefox, "webkit": WebKit}
# Whether each engine plays sound here: Chromium and WebKitGTK make a context
# that runs without a sound card; Firefox's runs only with a sound server
# (PulseAudio), which a machine may or may not have (None).
SOUND = {"chromium": True, "firefox": None, "webkit": True}


def start(engine, work):
    return BROWSERS[engine](work)


# The place of an element on the page's screenshot, in the screen's pixels:
# left, top, width, height.
PLACE = """
const r = document.getElementById(arguments[0]).getBoundingClientRect();
return [r.left, r.top, r.width, r.height].map((value) => Math.round(value * devicePixelRatio));
"""
STAND_STILL_SECONDS = 120


def state(browser):
    return browser.script("return window.velkor.state()")


def stand_still(browser):
    """Waits until the frame on the page stands still after P."""
    deadline = time.monotonic() + STAND_STILL_SECONDS
    last = None
    while True:
        frame = state(browser)["frame"]
        if frame == last:
            return
        if time.monotonic() > deadline:
            raise AssertionError(f"{browser.name}: the show did not stand still after P")
        last = frame
        time.sleep(0.5)
