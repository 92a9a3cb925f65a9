#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and plays the show: in a window with
# sound where a display is available, otherwise recorded to a video file.
# Arguments go on to velkor, and file names in them are taken from the
# folder it was run from, as velkor itself takes them.
set -euo pipefail
repository=$(cd "$(dirname "$0")/.." && pwd)
(cd "$repository" && scripts/setup.sh) >&2
velkor=$repository/build/app/velkor

display_usable() {
  if [ -n "${WAYLAND_DISPLAY:-}" ]; then
    local socket=$WAYLAND_DISPLAY
    [ "${socket#/}" != "$socket" ] || socket="${XDG_RUNTIME_DIR:-/nonexistent}/$socket"
    [ -S "$socket" ] && return 0
  fi
  [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1
}

# Whether the arguments give OPTION, alone or as OPTION=VALUE.
given() {
  local option=$1 word
  shift
  for word in "$@"; do
    [[ $word == "$option" || $word == "$option="* ]] && return 0
  done
  return 1
}

# With a display, or when the arguments need none, they go on as they are.
if display_usable; then
  exec "$velkor" "$@"
fi
for option in --headless --export-song --help -h --version; do
  given "$option" "$@" && exec "$velkor" "$@"
done
# A film of their own is made without the window they cannot have.
given --record "$@" && exec "$velkor" --headless "$@"

echo "run.sh: no display here; recording the show to show.mp4" >&2
"$velkor" --headless --record show.mp4 "$@"
echo "run.sh: the show is in $PWD/show.mp4" >&2
