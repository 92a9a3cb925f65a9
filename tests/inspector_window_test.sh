#!/usr/bin/env bash
# The inspector in a real window on a virtual X display. Paused at frame 499
# (the raster bar behind the logo), I shows it: the window grows by its
# width, and its scan lines hold the bar's writes in the horizontal blank;
# the pointer on a scan line of the picture marks that line. A frame stepped
# on shows that frame's record, and stepped back to 499 the same as before.
# I again hides it and the window shrinks back. Drawn on the processor,
# through SDL's OpenGL renderer and in the CRT look's shaders; --inspect
# opens the window with it.
# Usage: inspector_window_test.sh VELKOR_BINARY. Exits 77 (skipped) without
# Xvfb, xdotool or ImageMagick.
set -euo pipefail

velkor=$1
# shellcheck source=tests/window_support.sh
. "$(dirname "$0")/window_support.sh"

skip_without_window_tools
virtual_display main 1920x1080x24
show_windows_on_display

start() {
  "$velkor" "$@" >"$work/out" 2>"$work/err" &
  velkor_pid=$!
  poll 60 find_window || fail "$*: no window appeared: $(cat "$work/err")"
}
window_width() { on_window xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p'; }
width_is() { [ "$(window_width)" = "$1" ]; }

# The count of pixels of colour RRGGBB in the rectangle X Y WIDTH HEIGHT of a PPM.
cat >"$work/count.py" <<'PYTHON'
import sys
from ppm_image import read_ppm
width, _, pixels = read_ppm(sys.argv[1])
colour = bytes.fromhex(sys.argv[2])
x0, y0, w, h = (int(v) for v in sys.argv[3:7])
print(sum(pixels[3 * (y * width + x):3 * (y * width + x) + 3] == colour
          for y in range(y0, y0 + h) for x in range(x0, x0 + w)))
PYTHON
shot() { on_window import -window "$window" "$work/$1.png" 2>/dev/null && convert "$work/$1.png" "$work/$1.ppm"; }
# pixels NAME RRGGBB X Y WIDTH HEIGHT
pixels() { python3 "$work/count.py" "$work/$1.ppm" "${@:2}"; }

# At 960 x 720 the picture keeps its 960 x 720 and the inspector (440 wide at
# this height) stands at its right: its scan lines from x = 966, their
# horizontal blank (dots 640..799) at x = 1126..1165. Scan line n is on rows
# 1.8 n and on; the bar of frame 499 shades lines 86..127, its writes landing
# in the blanks of lines 85..127.
blank_x=1126
shows_the_inspector() {
  shot "$1" && width_is 1400 &&
    [ "$(pixels "$1" 101010 1300 600 100 100)" -gt 9000 ] &&
    [ "$(pixels "$1" 00aa00 "$blank_x" 153 40 77)" -gt 100 ]
}
shows_no_inspector() { shot "$1" && width_is 960 && [ "$(pixels "$1" 101010 900 0 60 720)" -eq 0 ]; }
# Line 100 under the pointer: its blank drawn lighter.
marks_line_100() {
  on_window xdotool mousemove --window "$window" 300 181 2>/dev/null && shot hovered &&
    [ "$(pixels hovered 6e6e6e "$blank_x" 180 40 2)" -gt 0 ]
}
inspector_of() { convert "$work/$1.png" -crop 440x720+960+0 +repage "$work/$1-inspector.png"; }
same_inspector() {
  inspector_of "$1" && inspector_of "$2" &&
    [ "$(compare -metric AE "$work/$1-inspector.png" "$work/$2-inspector.png" null: 2>&1)" = "0" ]
}
differs_from() { shot "$1" && inspector_of "$1" && ! same_inspector "$1" "$2"; }
same_as() { shot "$1" && same_inspector "$1" "$2"; }

check_inspector() {
  local how=$1
  start --from 7.106 --to 7.106
  poll 60 title_says paused || fail "$how: --to did not pause the window"
  title_says "I inspector" || fail "$how: the title does not name I"
  poll 60 shows_no_inspector plain || fail "$how: an inspector before I was pressed"
  press i
  poll 60 shows_the_inspector shown || fail "$how: I showed no inspector with the bar's writes in the blank"
  poll 60 marks_line_100 || fail "$how: the pointer on line 100 did not mark it"
  shot at499
  press period
  poll 60 differs_from at500 at499 || fail "$how: the inspector did not follow a step to frame 500"
  press comma
  poll 60 same_as back499 at499 || fail "$how: frame 499 stepped back to is not shown as before"
  press i
  poll 60 shows_no_inspector hidden || fail "$how: I again did not hide the inspector"
  end_with_escape
  echo "passed: $how"
}

check_inspector "drawn on the processor"
SDL_RENDER_DRIVER=opengl check_inspector "through SDL's renderer"

# The CRT look's shaders beside it, and --inspect from the start.
SDL_RENDER_DRIVER=opengl start --inspect --crt --from 7.106 --to 7.106
poll 60 title_says paused || fail "--inspect: --to did not pause the window"
poll 60 shows_the_inspector crt || fail "--inspect with the CRT look's shaders: no inspector"
end_with_escape
echo "passed: --inspect, the CRT look's shaders"
echo "inspector window test: passed"
