#!/usr/bin/env bash
# A film in the CRT look, as its viewers get it: a lossless film (FFV1,
# RGB) decoded by ffmpeg frame for frame against the reference rendering of
# the same frames at the film's picture, letterboxed in a 16:9 film: the
# same to the level, black around.
# Usage: crt_film_test.sh VELKOR_BINARY CRT_REFERENCE_BINARY. Exits 77
# (skipped) without ffmpeg or ImageMagick.
set -euo pipefail

velkor=$1
reference=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/test_support.sh
. "$(dirname "$0")/test_support.sh"
need_tools ffmpeg convert

# Frames of the noise screen and of the title screen's frame loop, at a
# film size the 4:3 picture does not fill: 640 x 360, the picture 480 x 360.
last=420
limited 300 "$velkor" --headless --quiet --frames "$last" --crt --film-size 640x360 --lossless --record "$work/film.mkv" \
  --png "$work/frames" --png-frames 200,"$last"
for frame in 200 "$last"; do
  limited 120 ffmpeg -v error -i "$work/film.mkv" -vf "select=eq(n\,$((frame - 1)))" -frames:v 1 "$work/film-$frame.ppm"
  convert "$work/frames/frame-$(printf %06d "$frame").png" "$work/frame.ppm"
  # The reference compares the picture's rectangle; around it the film is black.
  "$reference" "$work/frame.ppm" "$work/film-$frame.ppm" 80 0 480 360 0 ||
    fail "frame $frame of the film is not the reference's picture"
  convert "$work/film-$frame.ppm" -crop 80x360+0+0 -format "%[fx:maxima]" info: >"$work/left"
  convert "$work/film-$frame.ppm" -crop 80x360+560+0 -format "%[fx:maxima]" info: >"$work/right"
  [ "$(cat "$work/left")" = 0 ] && [ "$(cat "$work/right")" = 0 ] || fail "frame $frame: the film is not black beside the picture"
done
echo "crt film test: passed"
