#!/usr/bin/env python3
"""The frame at each whole second of a lossless film at 60 or 50 frames a
second against the model's frames of the same run (its PNG frames): the
model's frame of that time where the film drops frames, or the mix of the
model frames its time covers, each weighted by its time on screen, in
linear light, where it blends them. Every channel of every pixel within
TOLERANCE codes.

  film_frames.py FILM PNG_DIR RATE drop|blend TOLERANCE SECOND...

The film is 1600x1200, every graphics pixel of the 320 x 400 frames exactly
5 x 3 of its pixels, so one pixel of each block stands for the frame's.
"""
import subprocess
import sys
from fractions import Fraction

DOT_CLOCK = 25_175_000
DOTS_PER_FRAME = 800 * 449
WIDTH, HEIGHT = 320, 400


def raw(arguments):
    return subprocess.run(["ffmpeg", "-nostdin", "-v", "error", *arguments, "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                          check=True, capture_output=True).stdout


def film_frame(film, number):
    return raw(["-i", film, "-vf", f"select=eq(n\\,{number}),scale={WIDTH}:{HEIGHT}:flags=neighbor", "-frames:v", "1"])


def model_frame(folder, index):
    return raw(["-i", f"{folder}/frame-{index + 1:06d}.png"])


def light(code):
    v = code / 255
    return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4


def encoded(linear):
    v = 12.92 * linear if linear <= 0.0031308 else 1.055 * linear ** (1 / 2.4) - 0.055
    return round(v * 255)


def expected(folder, rate, conversion, number):
    # Film frame k shows [k / R, (k + 1) / R) seconds; model frame i [i, i + 1) periods.
    period = Fraction(DOTS_PER_FRAME, DOT_CLOCK)
    start, end = Fraction(number, rate), Fraction(number + 1, rate)
    first = int(start / period)
    if conversion == "drop":
        return model_frame(folder, first)
    shares = []
    index = first
    while index * period < end:
        overlap = min(end, (index + 1) * period) - max(start, index * period)
        shares.append((model_frame(folder, index), float(overlap * rate)))
        index += 1
    table = [light(code) for code in range(256)]
    return bytes(encoded(sum(table[frame[i]] * weight for frame, weight in shares))
                 for i in range(WIDTH * HEIGHT * 3))


def main():
    film, folder, rate, conversion, tolerance = sys.argv[1:6]
    rate, tolerance = int(rate), int(tolerance)
    for second in map(int, sys.argv[6:]):
        number = second * rate
        got = film_frame(film, number)
        want = expected(folder, rate, conversion, number)
        worst = max(abs(a - b) for a, b in zip(got, want))
        if len(got) != len(want) or worst > tolerance:
            pixel = next(i for i, (a, b) in enumerate(zip(got, want)) if abs(a - b) > tolerance) // 3
            print(f"{second} s (film frame {number}): pixel ({pixel % WIDTH}, {pixel // WIDTH}) is "
                  f"{tuple(got[3 * pixel:3 * pixel + 3])}, the model's {conversion} gives "
                  f"{tuple(want[3 * pixel:3 * pixel + 3])}")
            sys.exit(1)
        print(f"{second} s (film frame {number}): as the model's frames give it, within {worst}")


main()
