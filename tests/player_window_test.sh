#!/usr/bin/env bash
# The player in a real window on a virtual X display. --from lands on the
# frame of its moment and --to pauses there; the player keys seek (5 s on,
# a frame back, 10 s back), and F12 then saves the frame sought, byte for
# byte the PNG a headless run makes of it. The seek bar shows after a player
# key and hides after its idle time, drawn on the processor and through
# SDL's OpenGL renderer, each with and without the CRT look; a click on its
# left end goes to the start, a drag to its right end to the credit line, as
# End does. A window run that writes a file says once that it does not seek.
# Usage: player_window_test.sh VELKOR_BINARY. Exits 77 (skipped) without
# Xvfb, xdotool or ImageMagick.
set -euo pipefail

velkor=$1
# shellcheck source=tests/window_support.sh
. "$(dirname "$0")/window_support.sh"

skip_without_window_tools
virtual_display main 1280x1024x24
show_windows_on_display

# Frame n is on screen from (n - 1) / f to n / f seconds, f = 25.175 MHz /
# (800 x 449 dots) = 70.0863 Hz: 20 s is frame 1402 (1401.73 frames in),
# 10 s frame 701 (700.86); 5 s on from 1402's start (19.992 s) frame 1752;
# 10 s back from 1751's (24.969 s) frame 1050. The timeline ends with the
# credit line, frame 4603, as the headless run's does.
limited 120 "$velkor" --headless --png "$work/reference" --png-frames 1,701,1050,1402,1751,1752,4603 2>/dev/null

# The window of the running velkor, found and focused again for every step
# (it may not be mapped yet when first found), as "$window".

start() {
  rm -rf "$work/shots" && mkdir "$work/shots"
  "$velkor" --screenshots "$work/shots" "$@" >"$work/out" 2>"$work/err" &
  velkor_pid=$!
  poll 60 find_window || fail "$*: no window appeared: $(cat "$work/err")"
}
ended() { ! kill -0 "$velkor_pid" 2>/dev/null; }
stop() {
  press Escape
  poll 60 ended || fail "velkor did not end on Escape"
  wait "$velkor_pid" || fail "velkor ended with status $?: $(cat "$work/err")"
  velkor_pid=""
}

# F12 saves the frame on screen: it must be frame $1, as the headless run made it.
saved_shots() { grep -c "^velkor: screenshot " "$work/err" || true; }
more_shots_than() { [ "$(saved_shots)" -gt "$1" ]; }
shows_frame() {
  local before saved expected
  before=$(saved_shots)
  press F12
  poll 60 more_shots_than "$before" || fail "F12 saved no screenshot: $(cat "$work/err")"
  saved=$(sed -n 's/^velkor: screenshot //p' "$work/err" | tail -1)
  expected=$(printf 'velkor-frame-%06d' "$1")
  [[ $(basename "$saved") == "$expected"* ]] || fail "$2: the window shows $(basename "$saved"), not frame $1"
  cmp -s "$saved" "$work/reference/$(printf 'frame-%06d.png' "$1")" ||
    fail "$2: frame $1 in the window is not the headless run's"
  echo "passed: $2, frame $1"
}

# The bar's pixels in the bottom rows of the window: the part of the
# timeline still to come on the title screen, in that phase's colour.
cat >"$work/bar_pixels.py" <<'PYTHON'
import sys
from ppm_image import read_ppm
width, height, pixels = read_ppm(sys.argv[1])
title_screen = bytes((40, 88, 184))
print(sum(pixels[3 * (y * width + x):3 * (y * width + x) + 3] == title_screen
          for y in range(height * 94 // 100, height) for x in range(width)))
PYTHON
bar_pixels() {
  on_window import -window "$window" "$work/window.png" 2>/dev/null && convert "$work/window.png" "$work/window.ppm" &&
    python3 "$work/bar_pixels.py" "$work/window.ppm"
}
# A key, and the bar in a screenshot taken after it; pressed again should
# the screenshot come too late to catch it. "." steps a frame on.
bar_after_a_key() {
  local pixels
  on_window timeout 10 xdotool key period 2>/dev/null && pixels=$(bar_pixels) && [ "$pixels" -ge 100 ]
}
bar_hidden() {
  local pixels
  pixels=$(bar_pixels) && [ "$pixels" -eq 0 ]
}
bar_comes_and_goes() {
  poll 60 bar_after_a_key || fail "$1: no seek bar after a player key"
  poll 60 bar_hidden || fail "$1: the seek bar stays"
  echo "passed: $1, the seek bar shows and hides"
}

# --from and --to at the same moment: the window opens paused there.
start --from 20 --to 0:20
poll 60 title_says paused || fail "--to did not pause the window"
shows_frame 1402 "--from 20"
press Right
shows_frame 1752 "Right"
press comma
shows_frame 1751 "a frame back"
title_says paused || fail "a frame back did not leave the window paused"
press j
shows_frame 1050 "J"
bar_comes_and_goes "drawn on the processor"
press c
bar_comes_and_goes "the CRT look drawn on the processor"
# End: the credit line, then the show ends as it does after its hold.
press p
press End
poll 60 ended || fail "End did not bring the show to its end: $(cat "$work/out")"
wait "$velkor_pid" || fail "velkor ended with status $? after End: $(cat "$work/err")"
velkor_pid=""
[ "$(tail -1 "$work/out")" = "VELKOR'98+++ by glimmex+kib/pluvanics" ] || fail "End showed no credit line: $(cat "$work/out")"
echo "passed: End"

# Through SDL's OpenGL renderer and the CRT look's shaders; --to alone
# pauses the show played from its start.
export SDL_RENDER_DRIVER=opengl
start --to 10
poll 60 title_says paused || fail "--to did not pause the window"
shows_frame 701 "--to 10"
bar_comes_and_goes "drawn through SDL's renderer"
press c
bar_comes_and_goes "the CRT look's shaders"
# The bar lies over the bottom rows of the 960 x 720 picture, its ends at the window's edges.
poll 60 on_window xdotool mousemove --window "$window" 1 716 click 1 || fail "could not click on the seek bar"
shows_frame 1 "a click on the bar's left end"
poll 60 on_window xdotool mousemove --window "$window" 1 716 mousedown 1 mousemove --window "$window" 959 716 \
  mouseup 1 || fail "could not drag along the seek bar"
shows_frame 4603 "a drag to the bar's right end"
press p
poll 60 ended || fail "the show did not end after the credit line: $(cat "$work/out")"
wait "$velkor_pid" || fail "velkor ended with status $? after the credit line: $(cat "$work/err")"
velkor_pid=""
unset SDL_RENDER_DRIVER

# While the run writes a file the player keys do not seek, and say so once.
start --wav "$work/a.wav"
press Right
poll 60 grep -q "seeking is off" "$work/err" || fail "Right while writing a file said nothing: $(cat "$work/err")"
press Right
before=$(saved_shots)
press F12
poll 60 more_shots_than "$before" || fail "F12 saved no screenshot: $(cat "$work/err")"
[ "$(grep -c "seeking is off" "$work/err")" -eq 1 ] || fail "the note came more than once: $(cat "$work/err")"
stop
echo "passed: no seeking while writing a file"
