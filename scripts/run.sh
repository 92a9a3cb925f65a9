#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and plays the show: in a window with
# sound where a display is available, otherwise recorded to a video file.
# Arguments go on to velkor.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh >&2
velkor=build/app/velkor

display_usable() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket=$WAYLAND_DISPLAY
    [ "${socket#/}" != "$socket" ] || socket="${XDG_RUNTIME_DIR:-/nonexistent}/$socket"
    [ -S "$socket" ] && return 0
  fi
  [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1
}

if display_usable; then
  exec "$velkor" "$@"
fi

video="$PWD/show.mp4"
echo "run.sh: no display here; recording the show to $video" >&2
"$velkor" --headless --record "$video" "$@"
echo "run.sh: the show is in $video" >&2
