#!/usr/bin/env bash
# Every scan line and column of a frame gets the same share of the picture in
# films, measured from decoded film frames against the frames the program
# wrote as PNG files in the same run (tests/line_shares.cpp: within 0.15 of
# the mean): a graphics frame of the title screen and the final text screen,
# at the default size, the size for video sites, sizes that are no whole
# multiple, letterboxed 16:9 and --integer-scale. Lossless films, so that what
# is measured is the film's picture, not the encoder's loss; nearest scaling
# must fail the same measure. Then the lossy films as people get them: the
# WebM's text as crisp as the MP4's.
# Usage: picture_shares_test.sh VELKOR LINE_SHARES
set -euo pipefail

velkor=$1
line_shares=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/test_support.sh
. "$(dirname "$0")/test_support.sh"
need_tools ffmpeg convert

# The viewer's keys end the show at frame 1140, in text mode.
keys=700:space,800:enter,900:enter,1000:enter
graphics=650
text=1140
limit=0.15
# A lossy film's 4:2:0 colour alone, coded losslessly, comes to 0.21 on the
# rows of the title screen (half a row of 2.4 given to its neighbour).
lossy_limit=0.25

# measure LIMIT FILM FRAME X Y WIDTH HEIGHT: the shares of film frame FRAME,
# whose picture lies at X, Y, WIDTH x HEIGHT, within LIMIT of the mean;
# prints line_shares' line, fails as it does.
measure() {
  local limit=$1 film=$2 frame=$3
  shift 3
  limited 120 ffmpeg -nostdin -v error -y -i "$film" -vf "select=eq(n\\,$((frame - 1)))" -frames:v 1 "$work/film.ppm"
  convert "$work/frames/frame-$(printf %06d "$frame").png" "$work/frame.ppm"
  "$line_shares" "$work/frame.ppm" "$work/film.ppm" "$@" "$limit"
}

# size | options | picture X Y WIDTH HEIGHT
while IFS='|' read -r size options place; do
  rm -rf "$work/frames"
  # shellcheck disable=SC2086  # the options are words
  limited 300 "$velkor" --headless --quiet --keys "$keys" --png "$work/frames" --png-frames "$graphics,$text" \
    --record "$work/film.mp4" --lossless ${size:+--film-size $size} $options </dev/null >/dev/null
  for frame in "$graphics" "$text"; do
    # shellcheck disable=SC2086
    shares=$(measure "$limit" "$work/film.mp4" "$frame" $place) ||
      fail "film ${size:-default} $options, frame $frame: $shares"
    echo "film ${size:-1600x1200 (default)} $options, frame $frame: $shares"
  done
done <<'CASES'
||0 0 1600 1200
3200x2400||0 0 3200 2400
960x720||0 0 960 720
1000x750||0 0 1000 750
1920x1080||240 0 1440 1080
1000x800|--integer-scale|20 40 960 720
CASES

# Nearest neighbour at 1.8 rows a line fails the measure.
rm -rf "$work/frames"
limited 300 "$velkor" --headless --quiet --frames "$graphics" --png "$work/frames" --png-frames "$graphics" \
  --record "$work/film.mp4" --lossless --film-size 960x720 --scaling nearest </dev/null
if shares=$(measure "$limit" "$work/film.mp4" "$graphics" 0 0 960 720); then
  fail "a nearest film passes the measure: $shares"
fi
echo "film 960x720 nearest, frame $graphics: $shares"

# The lossy films at 1280x960 (2.4 rows a scan line, text mode's columns 1.78
# pixels wide), both held to the figures the MP4 meets: a WebM of VP9 that
# smears the text's columns fails them.
rm -rf "$work/frames"
limited 300 "$velkor" --headless --quiet --keys "$keys" --png "$work/frames" --png-frames "$graphics,$text" \
  --record "$work/film.mp4" --film-size 1280x960 </dev/null >/dev/null
limited 300 "$velkor" --headless --quiet --keys "$keys" --record "$work/film.webm" --film-size 1280x960 </dev/null >/dev/null
for film in film.mp4 film.webm; do
  for frame in "$graphics" "$text"; do
    shares=$(measure "$lossy_limit" "$work/$film" "$frame" 0 0 1280 960) || fail "$film 1280x960, frame $frame: $shares"
    echo "$film 1280x960, frame $frame: $shares"
  done
done
