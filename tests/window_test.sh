#!/usr/bin/env bash
# Plays the show in a real window on a virtual X display: looks at
# screenshots taken during the frame loop, at the starting size, made wider
# and in fullscreen, takes one with F12, pauses, mutes, ends the show with
# the space bar and answers the dialogue with three more keys, all as a
# viewer would; shows the show on displays that will not share the window's
# images; then closes the window of another run and ends a third with
# Escape. Also checks the message when there is no display.
# With LINE_SHARES (tests/line_shares.cpp) it also measures, paused, how
# equally the window shows every scan line and column of the frame F12 saves,
# at several sizes, both ways of drawing; and text mode's columns on the
# credit line the window holds at the end.
# Usage: window_test.sh VELKOR_BINARY [LINE_SHARES]. Exits 77 (skipped)
# without Xvfb, xdotool or ImageMagick.
set -euo pipefail

velkor=$1
line_shares=${2:-}
velkor_err=""
# shellcheck source=tests/window_support.sh
. "$(dirname "$0")/window_support.sh"

# Without a display: one line that points to the headless run, exit code 1.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$velkor" >"$work/out" 2>"$work/err" || status=$?
[ "$status" -eq 1 ] || fail "without a display the exit code is $status, not 1"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "without a display stderr is not one line: $(cat "$work/err")"
grep -q -- "--headless" "$work/err" && grep -q -- "--record" "$work/err" ||
  fail "without a display the message suggests neither --headless nor --record: $(cat "$work/err")"

skip_without_window_tools
virtual_display main 1280x1024x24
show_windows_on_display

# The reference: a frame of the loop rendered headless (320 x 400).
limited 120 "$velkor" --headless --frames 700 --png "$work/reference" --png-frames 700 2>/dev/null
convert "$work/reference/frame-000700.png" "$work/reference.ppm"

# What the screenshot must show, checked against the reference.
cat >"$work/check_shot.py" <<'PYTHON'
import sys
from ppm_image import read_ppm

width, height, shot = read_ppm(sys.argv[1])
ref_width, ref_height, ref = read_ppm(sys.argv[2])
expected_width, expected_height = map(int, sys.argv[3].split("x"))
assert (width, height) == (expected_width, expected_height), f"window is {width}x{height}, not {sys.argv[3]}"
assert (ref_width, ref_height) == (320, 400)

# The picture at 4:3, as large as fits and centred; black around it.
if width * 3 > height * 4:
    fit_w, fit_h = round(height * 4 / 3), height
else:
    fit_w, fit_h = width, round(width * 3 / 4)
fit_x, fit_y = (width - fit_w) // 2, (height - fit_h) // 2
border = [(x, y) for y in range(0, height, 7) for x in range(0, width, 7)
          if not (fit_x <= x < fit_x + fit_w and fit_y <= y < fit_y + fit_h)]
assert all(shot[3 * (y * width + x):3 * (y * width + x) + 3] == bytes(3) for x, y in border), "the border is not black"

def shot_pixel(x, row):
    # The middle of mode 13h pixel (x, row), on the lower of its two scan lines.
    wx = fit_x + int((x + 0.5) * fit_w / 320)
    wy = fit_y + int((2 * row + 1.5) * fit_h / 400)
    at = 3 * (wy * width + wx)
    return tuple(shot[at:at + 3])

def ref_pixel(x, row):
    at = 3 * ((2 * row + 1) * ref_width + x)
    return tuple(ref[at:at + 3])

def shot_row(row): return [shot_pixel(x, row) for x in range(320)]
def ref_row(row): return [ref_pixel(x, row) for x in range(320)]

# Below the bar's reach (row 102) only the scroller band moves: the title
# lines and both striped bands must be there pixel for pixel.
static = [r for r in range(103, 200) if not 160 <= r <= 167]
wrong = [r for r in static if shot_row(r) != ref_row(r)]
assert not wrong, f"rows {wrong[:10]} differ from the headless picture"
assert any(p != (0, 0, 0) for r in static for p in ref_row(r))

# The raster bar: 21 pixel rows in shades of green and white across the
# width, found by its greens at the left edge, where the title screen is black
# but for the logo's red and white stripes (rows 32..39), which hide up to 8
# of its rows when it passes behind the logo.
def bar_span(pixel):
    greens = [r for r in range(0, 103) if pixel(0, r)[1] > pixel(0, r)[0]]
    assert greens, "no raster bar"
    return range(min(greens), max(greens) + 1)
bar = bar_span(shot_pixel)
shaded = [r for r in bar if not 32 <= r <= 39]
assert 13 <= len(bar) <= 22, f"the bar covers rows {bar.start}..{bar.stop - 1}"
assert all(shot_pixel(0, r)[1] >= shot_pixel(0, r)[0] and shot_pixel(0, r)[1] > 0 for r in shaded), \
    f"rows {bar.start}..{bar.stop - 1} are not all green and white"
assert all(shot_pixel(0, r) == shot_pixel(319, r) for r in shaded), "the bar does not span the width"

# The logo (rows 32..63): wherever neither picture's bar lies, exactly as in the reference.
ref_bar = bar_span(ref_pixel)
logo = [r for r in range(32, 64) if not bar.start - 1 <= r <= bar.stop and not ref_bar.start - 1 <= r <= ref_bar.stop]
assert len(logo) >= 6, "the logo is hidden"
wrong = [r for r in logo if shot_row(r) != ref_row(r)]
assert not wrong, f"logo rows {wrong} differ from the headless picture"
assert sum(p != (0, 0, 0) for r in logo for p in shot_row(r)) > 200, "the logo is missing"

# The scroller: letters in greys in the band at rows 160..167.
band = [p for r in range(160, 168) for p in shot_row(r) if p != (0, 0, 0)]
assert len(band) > 100, "the scroller band is empty"
assert all(p[0] == p[1] == p[2] for p in band), "the scroller is not in greys"
PYTHON

# Asks a window to close, as a window manager's close button does.
cat >"$work/close_window.py" <<'PYTHON'
# Asks an X window to close, as a window manager's close button does:
# a WM_DELETE_WINDOW message of the WM_PROTOCOLS kind.
import ctypes
import sys

xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XInternAtom.restype = ctypes.c_ulong
xlib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
xlib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
xlib.XFlush.argtypes = [ctypes.c_void_p]
xlib.XCloseDisplay.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


display = xlib.XOpenDisplay(None)
assert display, "no X display"
window = int(sys.argv[1])
event = XEvent()
event.client.type = 33  # ClientMessage
event.client.window = window
event.client.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.client.format = 32
event.client.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.client.data[1] = 0  # CurrentTime
assert xlib.XSendEvent(display, window, 0, 0, ctypes.byref(event)), "XSendEvent failed"
xlib.XFlush(display)
xlib.XCloseDisplay(display)
PYTHON

# The shown window of the running velkor ($velkor_pid, its stderr in
# $velkor_err), focused, as "$window". Only the final window is ever mapped,
# yet a window found may be gone or not yet mapped by the time it is named
# (X then answers BadWindow or BadMatch), so every step that names the window
# finds it again first and is retried together with the search until a
# deadline (see on_window); each xdotool call's exit status counts.
find_window() {
  ended "$velkor_pid" && fail "velkor ended while its window was wanted: $(cat "$velkor_err")"
  focus_window
}
search_window() {
  window=$(xdotool search --all --onlyvisible --pid "$velkor_pid" --name '^velkor( |$)' 2>/dev/null | head -1) &&
    [ -n "$window" ]
}
focus_window() {
  search_window && timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null &&
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$window" ]
}

# Finds and focuses the window, then runs a command that names "$window";
# fails if either fails, for the caller's poll to try both again.
on_window() { find_window && "$@"; }
quietly() { "$@" 2>/dev/null; }

# Presses one key in the focused window of velkor.
press() { poll 60 on_window quietly timeout 10 xdotool key "$1" || fail "could not press $1 in velkor's window"; }

# The window's title, or a note that there is none just now, for messages.
window_name() { xdotool getwindowname "$window" 2>/dev/null || echo "(no window $window)"; }

# Whether a screenshot of "$window" shows the show as in the reference at size $2; keeps it as $1.png.
shows_the_show() {
  on_window quietly import -window "$window" "$1.png" && convert "$1.png" "$1.ppm" &&
    python3 "$work/check_shot.py" "$1.ppm" "$work/reference.ppm" "$2" 2>"$1.why"
}

# Presses F12, and again every 5 s until a screenshot is saved in directory
# $1 and named on stderr $2.
saved_screenshot() {
  screenshot=$(cd "$1" && ls velkor-frame-*.png 2>/dev/null | grep -v '[.]part-' | head -1)
  if [ -n "$screenshot" ] && grep -q "$screenshot" "$2"; then return 0; fi
  if [ "$SECONDS" -ge "$next_f12" ] && on_window quietly timeout 10 xdotool key F12; then next_f12=$((SECONDS + 5)); fi
  return 1
}

ended() { ! kill -0 "$1" 2>/dev/null; }

# Whether velkor has ended, or key $1 is pressed in its window meanwhile.
ended_or_pressed() { ended "$velkor_pid" || { focus_window && quietly timeout 10 xdotool key "$1"; }; }

# Whether velkor has ended, or its window is asked to close meanwhile.
ended_or_closed() { ended "$velkor_pid" || { search_window && python3 "$work/close_window.py" "$window" 2>/dev/null; }; }

# Whether the window's title names $1, or lacks it; neither holds while the window cannot be asked.
title_says() {
  local name
  on_window true && name=$(xdotool getwindowname "$window" 2>/dev/null) && [[ $name == *"$1"* ]]
}
title_lacks() {
  local name
  on_window true && name=$(xdotool getwindowname "$window" 2>/dev/null) && [[ $name != *"$1"* ]]
}

# Whether the picture in "$window" moves ($1 "moving": a later screenshot
# differs from a first one, however long the show takes to draw its next
# frame) or stands ($1 "still": it does not change over a third of a second,
# some 23 frames of a show that is running). The scroller moves a pixel every frame.
screenshot() { on_window quietly import -window "$window" "$1"; }
differs_from_first() {
  screenshot "$work/second.png" && ! cmp -s <(convert "$work/first.png" ppm:-) <(convert "$work/second.png" ppm:-)
}
picture_is() {
  screenshot "$work/first.png" || return 1
  if [ "$1" = moving ]; then
    poll 10 differs_from_first
  else
    sleep 0.3
    screenshot "$work/second.png" && cmp -s <(convert "$work/first.png" ppm:-) <(convert "$work/second.png" ppm:-)
  fi
}

# One viewing: the window, a screenshot in the frame loop, F12, the keys, the
# end. F12 saves into the current directory, or with a second argument into
# that directory below it, given with --screenshots.
watch_the_show() {
  local run="$work/run-$1"
  local shots="$run${2:+/$2}"
  mkdir "$run"
  (cd "$run" && exec "$velkor" ${2:+--screenshots "$2"}) >"$run.stdout" 2>"$run.stderr" &
  velkor_pid=$!
  velkor_err="$run.stderr"
  window=""
  poll 60 find_window || fail "$1: no window appeared: $(cat "$run.stderr")"

  # The frame loop starts after 400 frames (5.7 s of show).
  poll 120 shows_the_show "$run" 960x720 ||
    fail "$1: the screenshot does not show the show at 4:3 in 960 x 720: $(cat "$run.why")"

  # Made wider, the window shows the same picture letterboxed.
  poll 60 on_window quietly xdotool windowsize "$window" 1000 600 || fail "$1: the window could not be resized"
  poll 60 shows_the_show "$run-wide" 1000x600 ||
    fail "$1: the screenshot does not show the show letterboxed in 1000 x 600: $(cat "$run-wide.why")"

  # F12 saves the frame on screen and names it.
  screenshot=""
  next_f12=0
  poll 60 saved_screenshot "$shots" "$run.stderr" || fail "$1: F12 saved no screenshot: $(cat "$run.stderr")"
  [ "$(identify -format %wx%h "$shots/$screenshot")" = 320x400 ] || fail "$1: the screenshot is not 320x400"

  # The title names the window's own keys.
  for key in Esc P M F11 F12; do poll 60 title_says "$key" || fail "$1: the title does not name $key: $(window_name)"; done

  # F11: with no window manager on this display, the window itself is made
  # to cover the screen, and the picture fits the size it then has; F11
  # again brings back the window as it was.
  press F11
  poll 60 shows_the_show "$run-full" 1280x1024 ||
    fail "$1: in fullscreen the screenshot does not show the show in 1280 x 1024: $(cat "$run-full.why")"
  press F11
  poll 60 shows_the_show "$run-back" 1000x600 ||
    fail "$1: out of fullscreen the window is not back at 1000 x 600: $(cat "$run-back.why")"

  # P pauses: the title says so and the picture stands; P again and it goes on.
  press p
  poll 60 title_says paused || fail "$1: P did not pause: $(window_name)"
  poll 60 picture_is still || fail "$1: the picture moves while paused"
  press p
  poll 60 title_lacks paused || fail "$1: P again did not resume"
  poll 60 picture_is moving || fail "$1: the picture stands after the pause"

  # M mutes and M again brings the sound back.
  press m
  poll 60 title_says muted || fail "$1: M did not mute: $(window_name)"
  press m
  poll 60 title_lacks muted || fail "$1: M again did not bring the sound back"

  # The space bar ends the show; each further key answers one question. The
  # window hands the program one key byte a frame, so none is lost however
  # quickly they come.
  for key in space a Return b; do press "$key"; done
  # The credit line stays on screen three seconds, or until a key is pressed.
  poll 60 grep -q "VELKOR'98+++" "$run.stdout" || fail "$1: no credit line after the dialogue: $(cat "$run.stdout")"
  poll 60 ended_or_pressed x || fail "$1: could not press x to end the credit line"
  poll 60 ended "$velkor_pid" || fail "$1: velkor did not end after the dialogue: $(cat "$run.stdout")"
  local status=0
  wait "$velkor_pid" || status=$?
  velkor_pid=""
  [ "$status" -eq 0 ] || fail "$1: velkor ended with $status: $(cat "$run.stderr")"
  [ "$(cat "$run.stdout")" = "$expected" ] || fail "$1: stdout is not the dialogue and the credit line: $(cat "$run.stdout")"
  echo "passed: $1, the show watched in a window"
}

expected="VELKOR'98 TRAINED BY GLIMMEX

UNLIMITED ENTRANCE FEE  ? NO
UNLIMITED VOTING SHEETS ? NO ;)
UNLIMITED BEER ?????????? YESSSSS!
VELKOR'98+++ by glimmex+kib/pluvanics"

# As chosen for this display (scaling on the processor, without a GPU), then
# through SDL's OpenGL renderer as on a host with a GPU (where the display has
# no OpenGL, SDL falls back on the first way again).
watch_the_show chosen
SDL_RENDER_DRIVER=opengl watch_the_show opengl shots

# Every scan line and column the same share of the picture (within 0.15 of
# the mean), at whole multiples and between them, letterboxed too: paused, so
# that the window shows the frame F12 saves.
window_is() { on_window quietly import -window "$window" "$work/size.png" && [ "$(identify -format %wx%h "$work/size.png")" = "$1" ]; }
# fitted_shares SIZE FRAME WINDOW: line_shares' line for the picture of FRAME in
# a WINDOW of SIZE, where it fills the largest 4:3 that fits, centred; fails as
# line_shares does.
fitted_shares() {
  local width=${1%x*} height=${1#*x} fit_width fit_height
  if [ $((width * 3)) -gt $((height * 4)) ]; then
    fit_width=$(((height * 4 + 1) / 3)) fit_height=$height
  else
    fit_width=$width fit_height=$(((width * 3 + 2) / 4))
  fi
  "$line_shares" "$2" "$3" $(((width - fit_width) / 2)) $(((height - fit_height) / 2)) "$fit_width" "$fit_height" 0.15
}
measure_shares() {
  local run="$work/shares-$1"
  mkdir "$run"
  (cd "$run" && exec "$velkor") >"$run.stdout" 2>"$run.stderr" &
  velkor_pid=$!
  velkor_err="$run.stderr"
  window=""
  poll 60 find_window || fail "$1: no window appeared: $(cat "$run.stderr")"
  poll 120 shows_the_show "$run" 960x720 || fail "$1: the show is not in the window: $(cat "$run.why")"
  local width height shares
  for size in 960x720 1000x750 1120x840 640x480 1000x600; do
    width=${size%x*}
    height=${size#*x}
    poll 60 on_window quietly xdotool windowsize "$window" "$width" "$height" || fail "$1: could not resize to $size"
    poll 60 window_is "$size" || fail "$1: the window is not $size"
    press p
    poll 60 title_says paused || fail "$1: P did not pause: $(window_name)"
    rm -f "$run"/velkor-frame-*.png
    screenshot=""
    next_f12=0
    poll 60 saved_screenshot "$run" "$run.stderr" || fail "$1: F12 saved no screenshot: $(cat "$run.stderr")"
    poll 60 on_window quietly import -window "$window" "$run/window.png" || fail "$1: no screenshot of the window"
    convert "$run/window.png" "$run/window.ppm"
    convert "$run/$screenshot" "$run/frame.ppm"
    shares=$(fitted_shares "$size" "$run/frame.ppm" "$run/window.ppm") ||
      fail "$1: in $size the lines of $screenshot have unequal shares: $shares"
    echo "window $1 $size, $screenshot: $shares"
    press p
    poll 60 title_lacks paused || fail "$1: P again did not resume"
  done
  poll 30 ended_or_pressed Escape || fail "$1: could not press Escape"
  poll 30 ended "$velkor_pid" || fail "$1: velkor is still running 30 s after Escape"
  wait "$velkor_pid" || true
  velkor_pid=""
}
# Text mode's 720 columns likewise, on the credit line the window holds for
# three seconds at the end of a show scripted to it (--keys): one run per
# size. A capture needs F12's frame of text mode and a screenshot of the
# window while it still holds it; a run whose hold ends first is played again.
capture_held_text() {
  local run=$1 frame
  ended "$velkor_pid" && return 0
  frame=$(cd "$run" && ls velkor-frame-*.png 2>/dev/null | grep -v '[.]part-' | head -1)
  if [ -n "$frame" ] && grep -q "$frame" "$run.stderr"; then
    if [ "$(identify -format %wx%h "$run/$frame")" != 720x400 ]; then
      # Pressed before the window showed the credit line: the last frame of the dialogue.
      rm -f "$run/$frame"
      next_f12=0
    elif search_window && quietly import -window "$window" "$run/window.png" && ! ended "$velkor_pid"; then
      mv "$run/$frame" "$run/frame.png"
      return 0
    fi
  fi
  if [ "$SECONDS" -ge "$next_f12" ] && focus_window && quietly timeout 10 xdotool key F12; then next_f12=$((SECONDS + 1)); fi
  return 1
}
text_run() {
  local run=$1 size=$2
  rm -rf "$run"
  mkdir "$run"
  (cd "$run" && exec "$velkor" --keys 402:space,410:enter,420:enter,430:enter) >"$run.stdout" 2>"$run.stderr" &
  velkor_pid=$!
  velkor_err="$run.stderr"
  window=""
  poll 60 find_window || fail "$run: no window appeared: $(cat "$run.stderr")"
  poll 60 on_window quietly xdotool windowsize "$window" "${size%x*}" "${size#*x}" || fail "$run: could not resize to $size"
  poll 60 window_is "$size" || fail "$run: the window is not $size"
  poll 120 grep -q "VELKOR'98+++" "$run.stdout" || fail "$run: no credit line: $(cat "$run.stdout")"
  next_f12=0
  poll 60 capture_held_text "$run" || fail "$run: F12 saved no frame of the credit line: $(cat "$run.stderr")"
  poll 60 ended_or_pressed x || fail "$run: could not press x to end the credit line"
  poll 60 ended "$velkor_pid" || fail "$run: velkor did not end after the credit line"
  wait "$velkor_pid" || true
  velkor_pid=""
  [ -f "$run/frame.png" ]
}
measure_text_shares() {
  local run shares attempt
  for size in 960x720 1000x600 640x480; do
    run="$work/text-$1-$size"
    for attempt in 1 2 3 4 5; do
      if text_run "$run" "$size"; then break; fi
      [ "$attempt" -lt 5 ] || fail "$1: in $size five holds of the credit line ended before they were captured"
    done
    convert "$run/window.png" "$run/window.ppm"
    convert "$run/frame.png" "$run/frame.ppm"
    shares=$(fitted_shares "$size" "$run/frame.ppm" "$run/window.ppm") ||
      fail "$1: in $size the lines and columns of the credit line have unequal shares: $shares"
    echo "window $1 $size, the credit line in text mode: $shares"
  done
}
if [ -n "$line_shares" ]; then
  measure_shares chosen
  SDL_RENDER_DRIVER=opengl measure_shares opengl
  measure_text_shares chosen
  SDL_RENDER_DRIVER=opengl measure_text_shares opengl
fi

# Where the X server will not share the window's images, the window draws
# through SDL's surface instead: the show is there all the same, and the run
# ends as asked with nothing said. A server without MIT-SHM, and, where
# unshare may give it an IPC namespace of its own, one that answers
# BadAccess when asked to attach our memory.
shows_without_shared_memory() {
  local run="$work/unshared-$1"
  DISPLAY=$display "$velkor" >"$run.stdout" 2>"$run.stderr" &
  velkor_pid=$!
  velkor_err="$run.stderr"
  window=""
  DISPLAY=$display poll 60 find_window || fail "$1: no window appeared: $(cat "$run.stderr")"
  DISPLAY=$display poll 120 shows_the_show "$run" 960x720 ||
    fail "$1: the screenshot does not show the show at 4:3 in 960 x 720: $(cat "$run.why")"
  DISPLAY=$display poll 30 ended_or_pressed Escape || fail "$1: could not press Escape in velkor's window"
  poll 30 ended "$velkor_pid" || fail "$1: velkor is still running 30 s after Escape"
  local status=0
  wait "$velkor_pid" || status=$?
  velkor_pid=""
  [ "$status" -eq 0 ] || fail "$1: Escape ended velkor with $status: $(cat "$run.stderr")"
  [ ! -s "$run.stderr" ] || fail "$1: velkor said: $(cat "$run.stderr")"
  echo "passed: $1, the show in a window all the same"
}
virtual_display no-shm 1280x1024x24 -extension MIT-SHM
shows_without_shared_memory "without MIT-SHM"
runner=""
for candidate in "unshare --ipc" "unshare --user --map-root-user --ipc"; do
  if $candidate true 2>/dev/null; then
    runner=$candidate
    break
  fi
done
if [ -n "$runner" ]; then
  display_runner=$runner virtual_display own-ipc 1280x1024x24
  shows_without_shared_memory "BadAccess on attach"
else
  echo "skipped: a display that refuses to attach our memory (unshare cannot give it an IPC namespace here)"
fi

# Closing the window ends the program long before the show would end, with exit code 0.
"$velkor" >"$work/closed.stdout" 2>"$work/closed.stderr" &
velkor_pid=$!
velkor_err="$work/closed.stderr"
window=""
poll 60 find_window || fail "no window appeared: $(cat "$work/closed.stderr")"
poll 30 ended_or_closed || fail "the window could not be asked to close"
poll 30 ended "$velkor_pid" || fail "velkor is still running 30 s after its window was closed"
status=0
wait "$velkor_pid" || status=$?
velkor_pid=""
[ "$status" -eq 0 ] || fail "closing the window ended velkor with $status: $(cat "$work/closed.stderr")"
echo "passed: closing the window"

# Escape ends the program at once too, with exit code 0 and nothing more of the show.
# This run has no sound device (ALSA with no configuration at all): velkor's
# own line says so, and it is the only one.
: >"$work/no-sound.conf"
SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH="$work/no-sound.conf" "$velkor" >"$work/escaped.stdout" 2>"$work/escaped.stderr" &
velkor_pid=$!
velkor_err="$work/escaped.stderr"
window=""
poll 60 find_window || fail "no window appeared: $(cat "$work/escaped.stderr")"
poll 30 ended_or_pressed Escape || fail "could not press Escape in velkor's window"
poll 30 ended "$velkor_pid" || fail "velkor is still running 30 s after Escape"
status=0
wait "$velkor_pid" || status=$?
velkor_pid=""
[ "$status" -eq 0 ] || fail "Escape ended velkor with $status: $(cat "$work/escaped.stderr")"
[ ! -s "$work/escaped.stdout" ] || fail "after Escape the show went on: $(cat "$work/escaped.stdout")"
[ "$(wc -l <"$work/escaped.stderr")" -eq 1 ] && grep -q '^velkor: no sound (' "$work/escaped.stderr" ||
  fail "without a sound device stderr is not velkor's one line: $(cat "$work/escaped.stderr")"
echo "ok"
