#!/usr/bin/env bash
# The CRT look in a real window on a virtual X display: paused, the window's
# picture against the processor's reference rendering of the frame F12
# saved, drawn by the shaders (on Mesa's llvmpipe where there is no GPU) at
# the starting size and letterboxed in a wider window; C turns the look off
# and on again, and turns it on in a window started without --crt. Where
# OpenGL cannot be had, --crt is refused in one line.
# Usage: crt_window_test.sh VELKOR_BINARY CRT_REFERENCE_BINARY. Exits 77
# (skipped) without Xvfb, xdotool or ImageMagick.
set -euo pipefail

velkor=$1
reference=$2
# The shader and the reference may differ by this many levels in a channel.
limit=3
# shellcheck source=tests/window_support.sh
. "$(dirname "$0")/window_support.sh"

skip_without_window_tools

virtual_display main 1280x1024x24
show_windows_on_display

# A display without OpenGL (no GLX): --crt is refused in one line, exit status 1.
virtual_display bare 640x480x24 -extension GLX
status=0
DISPLAY=$display "$velkor" --crt >"$work/out" 2>"$work/err" || status=$?
kill "$display_pid"
[ "$status" -eq 1 ] || fail "--crt without OpenGL: exit status $status, not 1: $(cat "$work/err")"
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "--crt without OpenGL: stderr is not one line: $(cat "$work/err")"
grep -q -- "--crt" "$work/err" && grep -q "OpenGL" "$work/err" ||
  fail "--crt without OpenGL does not say that it needs OpenGL: $(cat "$work/err")"

# The window of the running velkor, found and focused again for every step
# (it may not be mapped yet when first found), as "$window".

# Whether the window's picture at X Y WIDTH HEIGHT is the reference of the
# frame F12 saved, within $limit levels; the comparison is kept in $work/why.
shows_the_look() {
  on_window import -window "$window" "$work/shot.png" 2>/dev/null && convert "$work/shot.png" "$work/shot.ppm" &&
    "$reference" "$work/frame.ppm" "$work/shot.ppm" "$@" "$limit" >"$work/why" 2>&1
}
lacks_the_look() { on_window import -window "$window" "$work/shot.png" 2>/dev/null && convert "$work/shot.png" "$work/shot.ppm" &&
  ! "$reference" "$work/frame.ppm" "$work/shot.ppm" "$@" "$limit" >/dev/null 2>&1; }

# Pauses the show in the window and has F12 save the frame on screen, as
# $work/frame.ppm.
saved_shots() { grep -c "^velkor: screenshot " "$work/err" || true; }
more_shots_than() { [ "$(saved_shots)" -gt "$1" ]; }
pause_and_save() {
  press p
  poll 60 title_says paused || fail "$1: P did not pause"
  local before saved
  before=$(saved_shots)
  press F12
  poll 60 more_shots_than "$before" || fail "$1: F12 saved no screenshot: $(cat "$work/err")"
  saved=$(sed -n 's/^velkor: screenshot //p' "$work/err" | tail -1)
  convert "$saved" "$work/frame.ppm"
}

# Presses F12 now and then until a frame after $1 has been saved.
next_f12=0
saved_after() {
  local last
  last=$(sed -n 's/^velkor: screenshot .*-0*\([0-9][0-9]*\)[.]png$/\1/p' "$work/err" | tail -1)
  [ -n "$last" ] && [ "$last" -gt "$1" ] && return 0
  if [ "$SECONDS" -ge "$next_f12" ] && on_window timeout 10 xdotool key F12 2>/dev/null; then next_f12=$((SECONDS + 1)); fi
  return 1
}

start() {
  rm -rf "$work/shots" && mkdir "$work/shots"
  "$velkor" --screenshots "$work/shots" "$@" >"$work/out" 2>"$work/err" &
  velkor_pid=$!
  poll 60 find_window || fail "no window appeared: $(cat "$work/err")"
}


# The shaders, asked for by naming SDL's OpenGL renderer (under software
# OpenGL the window would otherwise draw the look with the processor).
SDL_RENDER_DRIVER=opengl start --crt
poll 60 title_says "C CRT" || fail "the title does not name C"
pause_and_save "--crt"
poll 60 shows_the_look 0 0 960 720 || fail "--crt at 960x720: $(cat "$work/why")"
echo "shaders, window 960x720: $(cat "$work/why")"
# Wider: the picture is 800 x 600 in the middle.
poll 60 on_window xdotool windowsize "$window" 1000 600 || fail "the window could not be resized"
poll 60 shows_the_look 100 0 800 600 || fail "--crt letterboxed in 1000x600: $(cat "$work/why")"
echo "shaders, window 1000x600: $(cat "$work/why")"
press c
poll 60 lacks_the_look 100 0 800 600 || fail "C did not turn the CRT look off"
press c
poll 60 shows_the_look 100 0 800 600 || fail "C again did not turn the CRT look on: $(cat "$work/why")"
end_with_escape

# As the window chooses under software OpenGL: C turns the look on in a
# window started without it.
start
pause_and_save "without --crt"
poll 60 lacks_the_look 0 0 960 720 || fail "the window has the CRT look without --crt"
press c
poll 60 shows_the_look 0 0 960 720 || fail "C did not turn the CRT look on: $(cat "$work/why")"
echo "window 960x720 as chosen: $(cat "$work/why")"
end_with_escape

# The same with --crt from the start: a hundred frames into the loop, each
# drawn as the bands of rows the look made again, the window holds the
# reference of the frame it shows.
start --crt
poll 120 saved_after 500 || fail "--crt as chosen: F12 saved no frame of the loop: $(cat "$work/err")"
pause_and_save "--crt as chosen"
poll 60 shows_the_look 0 0 960 720 || fail "--crt as chosen, in the loop: $(cat "$work/why")"
echo "--crt as chosen, 960x720 in the loop: $(cat "$work/why")"
end_with_escape
echo "crt window test: passed"
