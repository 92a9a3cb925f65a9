#!/usr/bin/env bash
# One pass of the song, rendered to WAV two ways with the same emulator and
# rate: the whole show headless (velkor --headless --wav, as many frames as
# one pass lasts) and adplay playing the exported module once. The goal is
# ours <= 1.1 x adplay's time, although ours also runs the show and adplay,
# pacing the module at its own 70 ticks a second, renders twice the audio.
#
# Usage: bench/music_bench.sh [BUILD_DIR] [RUNS]   (defaults: build, 3)
set -euo pipefail

build=${1:-build}
runs=${2:-3}
velkor="$build/app/velkor"
header="$build/tools/generated/song/song_module.h"
for needed in "$velkor" "$header"; do
  [ -e "$needed" ] || { echo "music_bench: $needed not found; build first" >&2; exit 2; }
done
command -v adplay >/dev/null || { echo "music_bench: adplay is not installed" >&2; exit 2; }

rows=$(sed -n 's/.*SongPassRows = \([0-9]*\);.*/\1/p' "$header")
speed=$(sed -n 's/.*SongSpeed = \([0-9]*\);.*/\1/p' "$header")
# Two ticks a frame, each moving the song on by speed 128ths of a row.
frames=$(( (rows * 128 + 2 * speed - 1) / (2 * speed) ))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$velkor" --export-song "$work/song.d00"

# Prints the best wall-clock time of $runs runs of the command, in seconds.
best_of() {
  local best=""
  for ((i = 0; i < runs; i++)); do
    local start end took
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    took=$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')
    if [ -z "$best" ] || awk -v t="$took" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$took; fi
  done
  printf '%.3f' "$best"
}

ours=$(best_of "$velkor" --headless --frames "$frames" --opl nuked --rate 49716 --wav "$work/ours.wav")
theirs=$(best_of adplay -e nuked -f 49716 --once -O disk -d "$work/adplay.wav" "$work/song.d00")
ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')

echo "one pass: $rows rows, $frames frames"
echo "velkor --headless --wav: ${ours} s"
echo "adplay --once -O disk:   ${theirs} s"
echo "ratio: $ratio (goal <= 1.10)"
awk -v r="$ratio" 'BEGIN { exit !(r <= 1.1) }'
