#!/usr/bin/env bash
# The page's WebAssembly against the native program, run by run: every frame,
# every register write of the song and the console text (tests/web/exactness.js).
#   tests/web/exactness.sh NATIVE_VELKOR NODE_MODULE
# Runs: the usual short show, and a whole one with the song played through
# and other keys answering.
set -euo pipefail
velkor="$1"
module="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
here="$(dirname "$0")"
export NODE_PATH=/usr/share/nodejs

for keys in 700:space,800:enter,900:enter,1000:enter 4184:space,4324:a,4330:escape,4500:9; do
  native="$work/native"
  rm -rf "$native"
  mkdir -p "$native"
  "$velkor" --headless --quiet --keys "$keys" --png "$native" --vgm "$native/song.vgm" >"$native/stdout.txt"
  echo "keys $keys:"
  node "$here/exactness.js" "$module" "$native" "$keys"
done
