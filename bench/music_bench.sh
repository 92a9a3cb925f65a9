#!/usr/bin/env bash
# The processor time per second of sound of the show's WAV against the
# packaged adplay's, with the same emulator and rate: one pass of the song
# rendered to WAV by the whole show headless (velkor --headless --wav, as many
# frames as one pass lasts), and by adplay playing the exported module once
# to disk (at its own 70 ticks a second, so twice as long). The two take
# turns, A B A B (bench/ab_compare.py); the goal is ours <= adplay's, though
# ours also runs the show.
#
# Usage: bench/music_bench.sh [BUILD_DIR] [RUNS] [--callgrind]   (defaults: build, 5)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${2:-5}
velkor="$build/app/velkor"
header="$build/tools/generated/song/song_module.h"
for needed in "$velkor" "$header"; do
  [ -e "$needed" ] || { echo "music_bench: $needed not found; build first" >&2; exit 2; }
done
for tool in adplay soxi python3; do
  command -v "$tool" >/dev/null || { echo "music_bench: $tool is not installed" >&2; exit 2; }
done

rows=$(sed -n 's/.*SongPassRows = \([0-9]*\);.*/\1/p' "$header")
speed=$(sed -n 's/.*SongSpeed = \([0-9]*\);.*/\1/p' "$header")
# Two ticks a frame, each moving the song on by speed 128ths of a row.
frames=$(( (rows * 128 + 2 * speed - 1) / (2 * speed) ))

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$velkor" --export-song "$work/song.d00"
ours=("$velkor" --headless --quiet --frames "$frames" --opl nuked --rate 49716 --wav "{scratch}/ours.wav")
theirs=(adplay -e nuked -f 49716 --once -O disk -d "{scratch}/adplay.wav" "$work/song.d00")
"${ours[@]//\{scratch\}/$work}" >/dev/null
"${theirs[@]//\{scratch\}/$work}" >/dev/null 2>&1
seconds="$(soxi -D "$work/ours.wav"),$(soxi -D "$work/adplay.wav")"

echo "one pass: $rows rows, $frames frames; seconds of sound (ours, adplay's): $seconds"
python3 bench/ab_compare.py --runs "$runs" --seconds "$seconds" ${3:+"$3"} -- "${ours[@]}" ::: "${theirs[@]}" |
  tee "$work/figures"
ratio=$(sed -n 's/.*processor per second made \([0-9.]*\).*/\1/p' "$work/figures")
echo "adplay's processor time per second of sound over ours: $ratio (goal >= 1)"
awk -v r="$ratio" 'BEGIN { exit !(r >= 1) }'
