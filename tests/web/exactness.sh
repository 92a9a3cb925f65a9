#!/usr/bin/env bash
# The page's WebAssembly against the native program, run by run: every frame,
# every register write of the song and the console text (tests/web/exactness.js).
#   tests/web/exactness.sh NATIVE_VELKOR NODE_MODULE
# Runs: the usual short show with the window's emulator at a common device
# rate, and a whole one (the song played through, other keys answering) with
# Nuked OPL3 at another.
set -euo pipefail
velkor="$1"
module="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
here="$(dirname "$0")"
# shellcheck source=tests/test_support.sh
. "$here/../test_support.sh"
export NODE_PATH=/usr/share/nodejs

runs=(
  "700:space,800:enter,900:enter,1000:enter woody 48000"
  "4184:space,4324:a,4330:escape,4500:9 nuked 44100"
)
for run in "${runs[@]}"; do
  read -r keys emulator rate <<<"$run"
  native="$work/native"
  rm -rf "$native"
  mkdir -p "$native"
  limited 300 "$velkor" --headless --quiet --keys "$keys" --png "$native" --opl "$emulator" --rate "$rate" \
    --wav "$native/song.wav" --vgm "$native/song.vgm" >"$native/stdout.txt"
  echo "keys $keys, $emulator at $rate Hz:"
  limited 600 node "$here/exactness.js" "$module" "$native" "$keys" "$emulator" "$rate"
done
