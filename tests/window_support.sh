# Sourced by the tests that play the show in a real window (window_test.sh,
# crt_window_test.sh, player_window_test.sh, inspector_window_test.sh): their work folder, removed with
# the velkor and the X displays they started; fail and need_tools
# (test_support.sh), poll, X displays of their own, and the keys pressed in
# velkor's window (the one of $velkor_pid, whose stderr is $work/err).
work=$(mktemp -d)
velkor_pid=""
display_pids=()
cleanup() {
  [ -n "$velkor_pid" ] && kill "$velkor_pid" 2>/dev/null || true
  local pid
  for pid in "${display_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
# shellcheck source=tests/test_support.sh
. "$(dirname "${BASH_SOURCE[0]}")/test_support.sh"
# shellcheck source=tests/poll.sh
. "$(dirname "${BASH_SOURCE[0]}")/poll.sh"

# The helpers the tests' Python scripts import (ppm_image.py).
export PYTHONPATH="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}"

# Skipped (exit status 77) without the tools a window test drives X with.
skip_without_window_tools() { need_tools Xvfb xdotool import convert; }

# virtual_display NAME SCREEN [XVFB_OPTION...]: an X display of the test's
# own on the first free number, as $display (":N"), its server's pid as
# $display_pid. -noreset: the server would start afresh whenever its last
# client goes, and refuse the next one meanwhile. With display_runner set
# (a command that execs the one it is given), the server is started through it.
virtual_display() {
  local name=$1 screen=$2
  shift 2
  ${display_runner:-} Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset "$@" 3>"$work/$name.display" 2>"$work/$name.log" &
  display_pid=$!
  display_pids+=("$display_pid")
  poll 60 test -s "$work/$name.display" || fail "Xvfb ($name) did not start: $(cat "$work/$name.log")"
  display=":$(head -1 "$work/$name.display")"
}

# The window on $display, with silent sound; under AddressSanitizer SDL,
# D-Bus and Mesa leave memory behind at exit that is theirs to free, not
# ours, and memory errors still count.
show_windows_on_display() {
  export DISPLAY=$display
  export SDL_AUDIODRIVER=dummy
  unset WAYLAND_DISPLAY SDL_VIDEODRIVER
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
}

# Finds velkor's window as $window and gives it the focus.
find_window() {
  kill -0 "$velkor_pid" 2>/dev/null || fail "velkor ended while its window was wanted: $(cat "$work/err")"
  window=$(xdotool search --all --onlyvisible --pid "$velkor_pid" --name '^velkor( |$)' 2>/dev/null | head -1) &&
    [ -n "$window" ] && timeout 10 xdotool windowfocus --sync "$window" 2>/dev/null &&
    [ "$(xdotool getwindowfocus -f 2>/dev/null)" = "$window" ]
}
on_window() { find_window && "$@"; }
press() { poll 60 on_window timeout 10 xdotool key "$1" 2>/dev/null || fail "could not press $1 in velkor's window"; }
# Escape ends velkor, which must then exit with status 0.
end_with_escape() {
  press Escape
  poll 60 bash -c "! kill -0 $velkor_pid 2>/dev/null" || fail "velkor did not end on Escape"
  wait "$velkor_pid" || fail "velkor ended with status $?: $(cat "$work/err")"
  velkor_pid=""
}
title_says() { on_window true && [[ $(xdotool getwindowname "$window" 2>/dev/null) == *"$1"* ]]; }
