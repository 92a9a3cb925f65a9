#!/usr/bin/env bash
# The page's WebAssembly against the native program, run by run: every frame,
# every register write of the song and the console text (tests/web/exactness.js).
#   tests/web/exactness.sh NATIVE_VELKOR NODE_MODULE
# Runs: the usual short show with the window's emulator at a common device
# rate, and a whole one (the song played through, other keys answering) with
# Nuked OPL3 at another; then the short show heard on each card, its sound
# through the card's filter at the rate of each.
set -euo pipefail
velkor="$1"
module="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
here="$(dirname "$0")"
# shellcheck source=tests/test_support.sh
. "$here/../test_support.sh"
export NODE_PATH=/usr/share/nodejs

short=700:space,800:enter,900:enter,1000:enter
runs=(
  "$short woody 48000 adlib"
  "4184:space,4324:a,4330:escape,4500:9 nuked 44100 adlib"
  "$short woody 48000 sb"
  "$short nuked 44100 sbpro"
  "$short woody 48000 sb16"
)
for run in "${runs[@]}"; do
  read -r keys emulator rate card <<<"$run"
  native="$work/native"
  rm -rf "$native"
  mkdir -p "$native"
  limited 300 "$velkor" --headless --quiet --keys "$keys" --png "$native" --opl "$emulator" --rate "$rate" \
    --card "$card" --wav "$native/song.wav" --vgm "$native/song.vgm" >"$native/stdout.txt"
  echo "keys $keys, $emulator at $rate Hz on $card:"
  limited 600 node "$here/exactness.js" "$module" "$native" "$keys" "$emulator" "$rate" "$card"
done
