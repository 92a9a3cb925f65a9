#!/usr/bin/env bash
# Makes the two strips of frames in docs/ that show how a film at 60 frames
# a second gets its frames from the show's 70.086, and measures the two ways
# on the scroller: docs/rate-drop.png (--rate-conversion drop) and
# docs/rate-blend.png (blend), each six film frames in a row from 7 s on, the
# right end of the scroller's band (96 x 16 of the frame's pixels) drawn 4
# times as large, one frame under the other. The measures, over the two
# seconds from 7 s, on that band: how evenly the picture moves on (the time
# of show each film frame shows, found as the mix of the show's own frames
# that best gives it, and its steps from frame to frame) and how sharp it
# stays (its edges' contrast against the show's own frames).
# Each is taken from a lossless film the program makes itself. Needs a
# build (scripts/setup.sh), ffmpeg, ImageMagick and python3.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
first=$((7 * 60))
measured=120
# The band of the scroller in the 320 x 400 frame: scan lines 320 to 335.
band="96:16:220:320"

build/app/velkor --headless --quiet --frames 700 --png "$work/show" --png-frames 480-660 >/dev/null
for way in drop blend; do
  build/app/velkor --headless --quiet --frames 700 --film-rate 60 --rate-conversion "$way" --lossless \
    --record "$work/$way.mkv" >/dev/null
  # The film's frames as the frame's own pixels (each 5 x 3 in the film).
  ffmpeg -v error -y -i "$work/$way.mkv" -vf "select=between(n\,$first\,$((first + measured - 1))),scale=320:400:flags=neighbor" \
    -vsync passthrough -f rawvideo -pix_fmt rgb24 "$work/$way.rgb"
  ffmpeg -v error -y -i "$work/$way.mkv" \
    -vf "select=between(n\,$first\,$((first + 5))),scale=320:400:flags=neighbor,crop=$band,scale=iw*4:ih*4:flags=neighbor,pad=iw:ih+4:0:0:0x303030,tile=1x6" \
    -frames:v 1 "$work/$way.png"
  # Without the time stamps ImageMagick adds, the same picture makes the same file.
  convert "$work/$way.png" -define png:exclude-chunks=date,time -strip "docs/rate-$way.png"
  echo "strip: docs/rate-$way.png ($(stat -c %s "docs/rate-$way.png") bytes)"
done
# The show's own frames of the same two seconds, for the edges' contrast.
ffmpeg -v error -y -start_number 480 -i "$work/show/frame-%06d.png" -frames:v 181 -f rawvideo -pix_fmt rgb24 \
  "$work/native.rgb"

python3 - "$work" "$measured" "$first" <<'PY'
import statistics, sys
work, count, first = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
width, height = 320, 400
x0, y0, w, h = 220, 320, 96, 16
period = 359200 / 25175000  # a model frame, in seconds
native_first = 480  # the first PNG frame, numbered from 1

def light(code):
    v = code / 255
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4

table = [light(c) for c in range(256)]

def bands(name, frames):
    data = open(f"{work}/{name}.rgb", "rb").read()
    size = width * height * 3
    out = []
    for n in range(frames):
        frame = data[n * size:(n + 1) * size]
        out.append([table[frame[((y0 + y) * width + x0 + x) * 3 + c]] for y in range(h) for x in range(w)
                    for c in range(3)])
    return out

def contrast(frames):
    # The mean step in light between neighbouring pixels of a row.
    steps = [abs(band[i + 3] - band[i]) for band in frames for i in range(len(band) - 3) if (i // 3) % w != w - 1]
    return statistics.mean(steps)

def solve(matrix, vector):
    n = len(vector)
    rows = [row[:] + [value] for row, value in zip(matrix, vector)]
    for col in range(n):
        pivot = max(range(col, n), key=lambda r: abs(rows[r][col]))
        rows[col], rows[pivot] = rows[pivot], rows[col]
        for r in range(n):
            if r != col and rows[col][col]:
                factor = rows[r][col] / rows[col][col]
                rows[r] = [a - factor * b for a, b in zip(rows[r], rows[col])]
    return [rows[i][n] / rows[i][i] if rows[i][i] else 0 for i in range(n)]

native = bands("native", 181)
for way in ("drop", "blend"):
    films = bands(way, count)
    shown = []
    for k, film in enumerate(films):
        # The time each film frame shows: the mix of the model frames near
        # its time that best gives its picture (least squares, in light),
        # each at the middle of its period.
        start = int((first + k) / 60 / period)
        near = [start - 1 + i for i in range(4)]
        models = [native[i - (native_first - 1)] for i in near]
        matrix = [[sum(a * b for a, b in zip(mi, mj)) for mj in models] for mi in models]
        vector = [sum(a * b for a, b in zip(mi, film)) for mi in models]
        weights = solve(matrix, vector)
        shown.append(sum(wt * (i + 0.5) * period for wt, i in zip(weights, near)) / sum(weights))
    steps = [1000 * (b - a) for a, b in zip(shown, shown[1:])]
    print(f"{way}: from one film frame to the next the picture moves on {min(steps):.1f} to {max(steps):.1f} ms "
          f"of show (spread {statistics.pstdev(steps):.1f} ms, against 16.7 ms of film); "
          f"its edges keep {contrast(films) / contrast(native):.2f} of the show's contrast")
PY
