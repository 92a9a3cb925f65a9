#!/usr/bin/env bash
# Makes the pictures of the three looks in docs/: the same frame of the
# title screen (the logo with the raster bar over it and the line below) as
# the default 960 x 720 window shows it, a part at full size, in each look:
# docs/look-sharp.png (the default), docs/look-nearest.png (--scaling
# nearest) and docs/look-crt.png (--crt). Each is taken from a lossless film
# the program makes itself. Needs a build (scripts/setup.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
frame=900
part=480x270+240+30
for look in sharp nearest crt; do
  case $look in
    sharp) options=() ;;
    nearest) options=(--scaling nearest) ;;
    crt) options=(--crt) ;;
  esac
  build/app/velkor --headless --quiet --frames "$frame" --film-size 960x720 "${options[@]}" --lossless \
    --record "$work/$look.mkv"
  ffmpeg -v error -y -i "$work/$look.mkv" -vf "select=eq(n\,$((frame - 1))),crop=${part//[x+]/:}" -frames:v 1 \
    "$work/$look.png"
  # Without the time stamps ImageMagick adds, the same picture makes the same file.
  convert "$work/$look.png" -define png:exclude-chunks=date,time -strip "docs/look-$look.png"
  echo "picture: docs/look-$look.png ($(stat -c %s "docs/look-$look.png") bytes)"
done
