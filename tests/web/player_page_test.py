"""The page as a player, in each browser engine (browsers.py), against the
native program:

  player_page_test.py PAGE NATIVE_VELKOR [ENGINE...]   (chromium firefox webkit; default all)

From a loopback server with ?scaling=nearest (the frames as they are), in
each engine: a link whose end comes before its start is said to name no
moment, and the show starts at its beginning; a link with an end
(#t=40,50) opens at the frame on screen at 40 s, plays to the one at 50 s
and pauses there; the address's moment changing while open (#t=0:42.5) seeks; window.velkor.seek() at a table of
moments, forward and back (the noise screen, the hold, the title screen, the
dialogue, past the end), resolves once that moment's frame is on the canvas,
byte for byte the native program's frame, with its time, the timeline's end
and the phase; an unreadable moment is refused. After a seek while playing,
the sound takes over the show's clock again (where the engine has sound).
The player keys (a frame on and back, paused; 5 and 10 s either way; Home,
End; 5 for 50 %) land where the timeline says, and never reach the show,
which still takes an answer after them. The seek bar hides when idle, seeks
where it is clicked, tells its label as a slider's value, is reached with
Tab, and a finger's first touch only shows it, a finger's height. S shares
the moment: copied where the clipboard takes it, else shown and selected;
and the link opens at the same frame.
"""

import base64
import functools
import http.server
import os
import re
import sys
import tempfile
import threading
import urllib.parse

import browsers
from browser_test import Page, QuietHandler, check, native_frame

# The show's clock: frame 1 from time 0, each frame 800 x 449 dots of the 25.175 MHz dot clock.
DOT_CLOCK_HZ = 25_175_000
DOTS_PER_FRAME = 800 * 449
MICROSECONDS = 1_000_000
TOUCH_HEIGHT = 48  # CSS pixels: a finger's width
LABEL = re.compile(r"^\d+:\d\d\.\d \u00b7 frame (\d+) \u00b7 (noise|hold|title screen|dialogue|text screen)$")
WINDOW = (1000, 600)

# The canvas's RGB bytes, base64, with the state, once the seek to arguments[0] resolves.
SEEK_AND_READ = """
return window.velkor.seek(arguments[0]).then((state) => {
    const canvas = document.getElementById("screen");
    const rgba = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let text = "";
    for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return [state, canvas.width, canvas.height, btoa(text)];
});
"""
# The seconds, the frame on screen then, and its phase: forward and back, in every phase, and past the end.
SEEKS = [(42.5, "title screen"), (3, "noise"), (5, "hold"), ("0:58.5", "dialogue"), (20.25, "title screen"),
         (99, "text screen")]
BAR = """
const bar = document.getElementById("seek-bar");
const slider = document.getElementById("seek");
const box = slider.getBoundingClientRect();
return { idle: bar.classList.contains("idle"), hidden: bar.hidden, height: bar.getBoundingClientRect().height,
         width: box.width, trackHeight: box.height, role: slider.getAttribute("role"),
         name: slider.getAttribute("aria-label"), value: slider.getAttribute("aria-valuetext"),
         label: document.getElementById("seek-label").textContent, focused: document.activeElement.id };
"""
SHARE_NOTE = """
const note = document.getElementById("share-note");
const address = document.getElementById("share-address");
return { shown: !note.hidden, said: document.getElementById("share-said").textContent, boxShown: !address.hidden,
         address: address.value, focused: document.activeElement.id, from: address.selectionStart,
         to: address.selectionEnd };
"""
# Notes what the page copies and whether the clipboard took it.
WATCH_COPIES = """
window.copies = [];
if (navigator.clipboard) {
    const write = navigator.clipboard.writeText.bind(navigator.clipboard);
    navigator.clipboard.writeText = (text) => write(text).then(
        () => { window.copies.push([text, true]); }, (error) => { window.copies.push([text, false]); throw error; });
}
"""
REFUSE_COPIES = """
if (navigator.clipboard) {
    navigator.clipboard.writeText = () => Promise.reject(new DOMException("refused", "NotAllowedError"));
}
"""


def last_frame(state):
    """The frame where the timeline ends, from the state's time of it."""
    return frame_at(round(state["duration"] * MICROSECONDS))


def frame_at(microseconds):
    return microseconds * DOT_CLOCK_HZ // (MICROSECONDS * DOTS_PER_FRAME) + 1


def frame_start(frame):
    return -(-(frame - 1) * DOTS_PER_FRAME * MICROSECONDS // DOT_CLOCK_HZ)


def seconds_frame(seconds):
    if isinstance(seconds, str):
        minutes, rest = seconds.split(":")
        seconds = int(minutes) * 60 + float(rest)
    return frame_at(round(seconds * MICROSECONDS))


def check_native(velkor, work, what, frame, width, height, rgb):
    native = native_frame(velkor, frame, work)
    check(native == (width, height, rgb), f"{what}: the canvas differs from the native frame {frame}")


def check_links(browser, base, velkor, work):
    """A link's moment that is none is said, and the show starts at its beginning; #t=40,50 opens at
    40 s and pauses at 50 s; #t=0:42.5 while open seeks, paused still."""
    page = Page(browser, base + "#t=50,40")
    browser.click("screen")
    page.wait_for("the show from its start", lambda s: s["frame"] >= 1)
    first = page.trace()[1][2]
    said = browser.script(SHARE_NOTE)["said"]
    check(first < seconds_frame(1) and "#t=50,40 names no moment" in said,
          f"#t=50,40: the first frame shown was {first}, the page says {said!r}")
    start, end = seconds_frame(40), seconds_frame(50)
    browser.open("about:blank")  # the page opened afresh, not its moment changed
    page = Page(browser, base + "#t=40,50")
    browser.click("screen")
    page.wait_for(f"the pause at frame {end}", lambda s: s["frame"] == end)
    first = page.trace()[1][2]
    check(first == start, f"#t=40,50: the first frame shown was {first}, not {start}")
    check_native(velkor, work, "#t=40,50", *page.canvas())
    browser.script("location.hash = 't=0:42.5'")
    target = seconds_frame("0:42.5")
    page.wait_for(f"#t=0:42.5 to land on frame {target}", lambda s: s["frame"] == target)
    check_native(velkor, work, "#t=0:42.5", *page.canvas())
    return page


def check_seeks(browser, velkor, work):
    """seek() at each moment of SEEKS resolves with its frame on the canvas, as the native frame; past
    the end, with the timeline's last."""
    for moment, phase in SEEKS:
        state, width, height, encoded = browser.script(SEEK_AND_READ, moment)
        expected = min(seconds_frame(moment), last_frame(state))
        check(state["frame"] == expected and state["phase"] == phase,
              f"seek({moment!r}) resolved at frame {state['frame']} ({state['phase']}), not {expected} ({phase})")
        check(abs(state["time"] - frame_start(state["frame"]) / MICROSECONDS) < 1e-6 and
              state["duration"] >= state["time"], f"seek({moment!r}): the state's times are {state}")
        check_native(velkor, work, f"seek({moment!r})", state["frame"], width, height, base64.b64decode(encoded))
    refused = browser.script("return window.velkor.seek('0:61').then(() => 'taken', (error) => error.name)")
    check(refused == "RangeError", f"seek('0:61') was {refused}")


def check_sound_after_seek(browser, page):
    """Playing, a seek has the sound begin again at the frame sought: its clock takes over again."""
    browser.press("p")
    before = len(page.trace())
    landed = browser.script("return window.velkor.seek(30)")["frame"]
    page.wait_for("the sound's clock after the seek", lambda s: any(entry[3] for entry in page.trace()[before:]))
    frames = [entry[2] for entry in page.trace()[before:]]
    check(frames[0] == landed and frames == sorted(frames), f"after the seek to {landed} the picture showed {frames}")
    browser.press("p")


def check_keys(browser, page):
    """Each player key lands on the frame the timeline gives it; none reaches the show."""
    last = last_frame(browser.script("return window.velkor.seek(20)"))
    steps = [
        ("period", lambda f: f + 1), ("comma", lambda f: f - 1),
        ("right", lambda f: frame_at(frame_start(f) + 5 * MICROSECONDS)),
        ("left", lambda f: frame_at(frame_start(f) - 5 * MICROSECONDS)),
        ("l", lambda f: frame_at(frame_start(f) + 10 * MICROSECONDS)),
        ("j", lambda f: frame_at(frame_start(f) - 10 * MICROSECONDS)),
        ("end", lambda f: last), ("home", lambda f: 1), ("5", lambda f: 1 + (last - 1) * 5 // 10),
    ]
    for key, target in steps:
        frame = page.state()["frame"]
        expected = target(frame)
        browser.press(key)
        page.wait_for(f"{key} from frame {frame} to land on {expected}", lambda s: s["frame"] == expected)
    # In the dialogue, waiting for an answer: player keys seek, and the show still waits.
    waiting = browser.script("return window.velkor.seek(58.5)")["frame"]
    for key in ["period", "comma"]:
        browser.press(key)
    page.wait_for("the step back", lambda s: s["frame"] == waiting)
    browser.press("p")
    page.wait_for("the show to go on", lambda s: s["frame"] > waiting + 70)
    check(page.state()["transcript"] == "", f"a player key answered a question: {page.state()['transcript']!r}")
    browser.press("enter")
    page.wait_for("the answer to bring the next question", lambda s: "UNLIMITED" in s["transcript"])
    browser.press("p")


def check_bar(browser, page):
    """The bar: idle it hides; clicked, it seeks there; its label is the slider's value; Tab reaches it;
    a finger's first touch of it only shows it, a finger's height."""
    page.wait_for("the bar to hide", lambda s: browser.script(BAR)["idle"])
    bar = browser.script(BAR)
    check(not bar["hidden"] and bar["role"] == "slider" and bar["name"], f"the bar is {bar}")
    last = last_frame(page.state())
    x = round(bar["width"] / 4)
    browser.click_at("seek", x, round(bar["trackHeight"] / 2))
    expected = 1 + round(x / bar["width"] * (last - 1))
    per_pixel = (last - 1) / bar["width"] + 1
    state = page.wait_for(f"the click at a quarter to land near frame {expected}",
                          lambda s: abs(s["frame"] - expected) <= per_pixel)
    bar = browser.script(BAR)
    check(not bar["idle"], "the bar hid as it was clicked")
    shown = LABEL.match(bar["label"])
    check(shown and bar["value"] == bar["label"] and int(shown[1]) == state["frame"] and shown[2] == state["phase"],
          f"the bar's label {bar['label']!r}, the slider's value {bar['value']!r}, at {state}")
    page.wait_for("the bar to hide after the click", lambda s: browser.script(BAR)["idle"])
    # Tab goes on from the place last clicked: the picture, before the bar.
    browser.click("screen")
    page.wait_for("the bar to hide after the click on the picture", lambda s: browser.script(BAR)["idle"])
    browser.press("tab")
    bar = browser.script(BAR)
    check(bar["focused"] == "seek" and not bar["idle"], f"Tab reached {bar['focused']!r}, the bar {bar}")
    frame = page.state()["frame"]
    browser.press("right")
    page.wait_for("Right on the slider", lambda s: s["frame"] == frame_at(frame_start(frame) + 5 * MICROSECONDS))
    browser.script("document.activeElement.blur()")
    page.wait_for("the bar to hide after Tab", lambda s: browser.script(BAR)["idle"])
    frame = page.state()["frame"]
    browser.tap("seek")
    page.wait_for("a touch to show the bar", lambda s: not browser.script(BAR)["idle"])
    bar = browser.script(BAR)
    check(page.state()["frame"] == frame, "a finger's first touch of the hidden bar sought")
    check(bar["height"] >= TOUCH_HEIGHT, f"the touched bar is {bar['height']} pixels high")


def check_share(browser, page):
    """S copies the page's address at the moment on screen, or shows it selected where the clipboard
    is refused; the address opens at the same frame."""
    frame = page.state()["frame"]
    base = browser.script("return location.href.split('#')[0]")
    if browser.name == "chromium":
        origin = urllib.parse.urlsplit(base)
        browser.driver.execute_cdp_cmd("Browser.grantPermissions", {
            "origin": f"{origin.scheme}://{origin.netloc}",
            "permissions": ["clipboardReadWrite", "clipboardSanitizedWrite"]})
    browser.script(WATCH_COPIES)
    browser.press("s")
    page.wait_for("the share to be said", lambda s: browser.script(SHARE_NOTE)["shown"])
    note = browser.script(SHARE_NOTE)
    copies = browser.script("return window.copies")
    if browser.name == "chromium":
        check(copies and copies[0][1], f"chromium with the clipboard's permission: {copies}, {note}")
        check(browser.script("return navigator.clipboard.readText()") == copies[0][0], "the clipboard holds else")
    if copies and copies[0][1]:
        address = copies[0][0]
        check(note["said"].startswith("Copied") and address in note["said"] and not note["boxShown"],
              f"copied, the page says {note}")
        outcome = "copied"
    else:
        address = note["address"]
        check(note["boxShown"] and note["focused"] == "share-address", f"not copied, the page shows {note}")
        outcome = "refused by the browser, shown"
    browser.script(REFUSE_COPIES)
    browser.press("s")
    page.wait_for("the address shown", lambda s: browser.script(SHARE_NOTE)["boxShown"])
    note = browser.script(SHARE_NOTE)
    check(note["focused"] == "share-address" and note["from"] == 0 and note["to"] == len(note["address"]) and
          note["address"] == address, f"the clipboard refused, the page shows {note}, copied before {address!r}")
    check(address.startswith(base + "#t="), f"the address shared is {address!r}")
    browser.script("document.activeElement.blur()")
    elsewhere = browser.script("return window.velkor.seek(10)")["frame"]
    check(elsewhere != frame, f"frame {frame} is the frame at 10 s")
    browser.script("location.hash = arguments[0]", address[len(base):])
    page.wait_for(f"the shared link to open at frame {frame}", lambda s: s["frame"] == frame)
    return outcome


def test_engine(engine, base, velkor, work):
    browser = browsers.start(engine, work)
    try:
        browser.set_size(*WINDOW)
        page = check_links(browser, base, velkor, work)
        print(f"{engine}: #t=50,40 refused; #t=40,50 opened at 40 s and paused at 50 s; #t=0:42.5 sought; "
              "both as native")
        check_seeks(browser, velkor, work)
        print(f"{engine}: seek() at {', '.join(str(moment) for moment, _ in SEEKS)}: the native frames")
        if browsers.SOUND[engine]:
            check_sound_after_seek(browser, page)
            print(f"{engine}: the sound's clock takes over again after a seek")
        check_keys(browser, page)
        print(f"{engine}: the player keys land where the timeline says and reach no show")
        check_bar(browser, page)
        print(f"{engine}: the seek bar hides, seeks where clicked, is a slider with its label, a finger's height")
        print(f"{engine}: share: {check_share(browser, page)}; refused: shown, selected; the link opens there")
    finally:
        browser.quit()


def main():
    page_path, velkor = sys.argv[1:3]
    engines = sys.argv[3:] or browsers.ENGINES
    page_path = os.path.abspath(page_path)
    handler = functools.partial(QuietHandler, directory=os.path.dirname(page_path))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    base = f"http://127.0.0.1:{server.server_address[1]}/{os.path.basename(page_path)}?scaling=nearest"
    with tempfile.TemporaryDirectory() as work:
        for engine in engines:
            test_engine(engine, base, velkor, work)
    server.shutdown()
    print(f"player page test: passed in {', '.join(engines)}")


if __name__ == "__main__":
    main()
