#!/usr/bin/env bash
# Makes the pictures of docs/how-it-works.md again, into docs/how-it-works/,
# from what the built program writes (build/app/velkor; scripts/setup.sh
# builds it), each file the same again for the same program:
#   inspector-*.png  frames with the inspector beside them (--inspect --png):
#                    the bar in front of the logo (frame 432) and behind it
#                    (499), the noise screen (150), the dialogue (4200)
#   bar-strip.png    the raster bar over two of its periods (frames 402..657):
#                    a two-pixel slice of each frame's picture through the
#                    logo, one beside the other, the 400 scan lines down
#   palette-cycle.png  entries 16..35 as each of 20 frames ends, one frame a
#                    row: the scroller's cycle, cut from the inspector's palette
#   scroll-band.png  the scroller's band (pixel rows 160..167) of the same 20
#                    frames, one under the other
#   song-channels.png  the chip's channels 0 (red) and 1 (green) over one
#                    pass of the song, from the VGM capture (--vgm): time
#                    across, one pixel every two frames; pitch up, six
#                    pixels a semitone; a faint line at each bar and each c
set -euo pipefail
cd "$(dirname "$0")/.."
velkor=build/app/velkor
[ -x "$velkor" ] || { echo "how-it-works-pictures: no $velkor; run scripts/setup.sh" >&2; exit 1; }
for tool in convert python3; do
  command -v "$tool" >/dev/null || { echo "how-it-works-pictures: needs $tool (scripts/setup.sh installs it)" >&2; exit 1; }
done
out=docs/how-it-works
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

# Without the time stamps ImageMagick adds, the same picture makes the same file.
keep() {
  convert "$1" -define png:exclude-chunks=date,time -strip "$out/$2"
  echo "picture: $out/$2 ($(stat -c %s "$out/$2") bytes)"
}

# The frame-loop passes of the pictures: the first is frame 402.
first_pass=402
cycle_from=1000
cycle_frames=20

# ---- Frames with the inspector, and the palette's cycle cut from them -------
frames="150,432,499,4200,$cycle_from-$((cycle_from + cycle_frames - 1))"
"$velkor" --headless --quiet --inspect --png "$work/inspected" --png-frames "$frames" >/dev/null
name() { printf '%s/frame-%06d.png' "$1" "$2"; }
keep "$(name "$work/inspected" 432)" inspector-in-front.png
keep "$(name "$work/inspected" 499)" inspector-behind.png
keep "$(name "$work/inspected" 150)" inspector-noise.png
keep "$(name "$work/inspected" 4200)" inspector-dialogue.png

# The inspector's palette in these files (app/picture/inspector_view.cpp,
# drawn twice its least size beside the 1066 x 800 picture): 16 cells of 22
# pixels to a row from x = 1066 + 2 x 212; the row of entries 16..31 from
# y = 2 x (51 + 9 + 11), that of 32..47 one cell lower. Every cell is framed
# in white: each of these entries is written in every frame.
cell=22
grid_x=$((1066 + 2 * 212))
row16_y=$((2 * (51 + 9 + 11)))
for ((i = 0; i < cycle_frames; i++)); do
  file=$(name "$work/inspected" $((cycle_from + i)))
  convert "$file" \( -clone 0 -crop "$((16 * cell))x${cell}+${grid_x}+${row16_y}" \) \
    \( -clone 0 -crop "$((4 * cell))x${cell}+${grid_x}+$((row16_y + cell))" \) -delete 0 +repage +append \
    "$work/cycle-row-$(printf %02d "$i").png"
done
convert "$work"/cycle-row-*.png -append "$work/palette-cycle.png"
keep "$work/palette-cycle.png" palette-cycle.png

# ---- The raster bar over two periods, and the scroller's band ---------------
"$velkor" --headless --quiet --png "$work/plain" \
  --png-frames "$first_pass-$((first_pass + 255)),$cycle_from-$((cycle_from + cycle_frames - 1))" >/dev/null
# Through the logo's "l", its stroke from the logo's top to its bottom.
convert "$work"/plain/frame-000{402..657}.png -crop 2x400+141+0 +repage +append "$work/bar-strip.png"
keep "$work/bar-strip.png" bar-strip.png
bands=()
for ((i = 0; i < cycle_frames; i++)); do bands+=("$(name "$work/plain" $((cycle_from + i)))"); done
convert "${bands[@]}" -crop 320x16+0+320 +repage -append -scale 200% "$work/scroll-band.png"
keep "$work/scroll-band.png" scroll-band.png

# ---- The chip's channels over the song, from its register writes ------------
"$velkor" --headless --quiet --vgm "$work/show.vgm" >/dev/null
python3 - "$work/show.vgm" "$work/song-channels.ppm" "$first_pass" <<'PYTHON'
import math
import sys

vgm, picture, first_pass = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(vgm, "rb").read()
# Frames come at 25,175,000 / 359,200 a second; the capture counts 44,100 samples a second.
FRAME_SAMPLES = 44100 * 359200 / 25175000
CHIP_RATE = 49716
# One pass of the song: 2,048 rows at 36/128 of a row a tick, two ticks a frame.
PASS_FRAMES = round(2048 * 128 / 36 / 2)
BAR_FRAMES = 64 * 128 / 36 / 2
LOW, HIGH = 24, 84  # c2 .. c7, as the song names notes
COLOURS = {0: (255, 96, 96), 1: (96, 224, 96)}
PIXEL_FRAMES, SEMITONE = 2, 6

registers = [0] * 256
states = []  # the registers as each frame's picture ends, from frame 1
at, sample = 0x34 + int.from_bytes(data[0x34:0x38], "little"), 0
next_end = 320000 * 44100 / 25175000  # frame 1's picture ends 320,000 dots in
while at < len(data) and data[at] != 0x66:
    command = data[at]
    if command == 0x5A:
        registers[data[at + 1]] = data[at + 2]
        at += 3
        continue
    if command == 0x61:
        wait = int.from_bytes(data[at + 1:at + 3], "little")
        at += 3
    elif command == 0x62:
        wait, at = 735, at + 1
    elif 0x70 <= command <= 0x7F:
        wait, at = command - 0x6F, at + 1
    else:
        raise SystemExit(f"VGM command {command:#x}")
    sample += wait
    while next_end < sample:
        states.append(list(registers))
        next_end += FRAME_SAMPLES

def note(regs, channel):
    block_key = regs[0xB0 + channel]
    if not block_key & 0x20:
        return None
    f_number = regs[0xA0 + channel] | (block_key & 3) << 8
    frequency = f_number * CHIP_RATE / 2 ** (20 - ((block_key >> 2) & 7))
    # a4 is F-number 577 in block 4, note 57, as the music player tunes it.
    return 57 + round(12 * math.log2(frequency / (577 * CHIP_RATE / 2 ** 16)))

width = PASS_FRAMES // PIXEL_FRAMES
height = (HIGH - LOW + 1) * SEMITONE
rows = [[(16, 16, 16)] * width for _ in range(height)]
for semitone in range(LOW, HIGH + 1, 12):
    y = height - 1 - (semitone - LOW) * SEMITONE
    rows[y] = [(48, 48, 48)] * width
for bar in range(0, 33):
    x = int(bar * BAR_FRAMES / PIXEL_FRAMES)
    if x < width:
        for y in range(height):
            rows[y][x] = (40, 40, 56)
for x in range(width):
    frame = first_pass + x * PIXEL_FRAMES
    for channel, colour in COLOURS.items():
        played = note(states[frame - 1], channel)
        if played is None or not LOW <= played <= HIGH:
            continue
        top = height - (played - LOW + 1) * SEMITONE
        for y in range(top + 1, top + SEMITONE):
            rows[y][x] = colour
with open(picture, "wb") as out:
    out.write(b"P6\n%d %d\n255\n" % (width, height))
    for row in rows:
        out.write(bytes(v for pixel in row for v in pixel))
PYTHON
keep "$work/song-channels.ppm" song-channels.png
