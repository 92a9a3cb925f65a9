#!/usr/bin/env bash
# Makes docs/show.gif, the picture at the top of the README, with the program
# itself: two seconds of the title screen filmed losslessly at 640 x 480
# (nearest scaling, which keeps the palette small), every second frame of them turned into a GIF by ffmpeg.
# Needs a build (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=1160
frames=140
build/app/velkor --headless --quiet --frames $((first + frames)) --film-size 640x480 --scaling nearest --lossless --record "$work/show.mkv"
ffmpeg -v error -y -i "$work/show.mkv" -an -r 35 -vf \
  "select='gte(n,$first)*not(mod(n,2))',setpts=N/(35*TB),split[a][b];[a]palettegen=max_colors=32[p];[b][p]paletteuse=dither=none" \
  docs/show.gif
echo "picture: docs/show.gif ($(stat -c %s docs/show.gif) bytes)"
