#!/usr/bin/env bash
# What the film for video sites costs, and its parts, on the whole headless
# show (68.7 s with the held credit line, 4,122 film frames at 60 a second):
#   - the upload film (--for-upload: 2160 lines, blended to 60 frames a
#     second, H.264 and AAC, -14 LUFS), against real time; ffmpeg's own runs
#     timed by a wrapper: the encoding, then the loudness pass (the picture
#     copied, the sound encoded at its gain);
#   - the model and the picture alone (the show run, scaled, blended and
#     converted to 4:2:0, handed to a stand-in for ffmpeg that drops the
#     frames without copying them), against the film's time;
#   - the encoder alone: ffmpeg run as velkor runs it on five seconds of the
#     upload's own frames of the title screen (kept by a stand-in);
#   - the loudness pass: its measuring (libebur128, bench/sound_bench.cpp)
#     and its ffmpeg run, against the film's time;
#   - a card's filter against the synthesis of the same sound
#     (bench/sound_bench.cpp, Nuked OPL3 at 48 kHz, as films are made).
# Each timed run is made several times and the best counts.
#
#   bench/upload_bench.sh [--build DIR] [--runs N] [--check]
#
#   --build DIR   the build to time (default: build, as scripts/setup.sh makes it)
#   --runs N      runs of each kind (default 2)
#   --check       exit 1 if a goal is missed: the film at 1.5 times real time,
#                 the model and picture a quarter of its time at most, the
#                 loudness pass a tenth, a card's filter 2 % of the synthesis
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
runs=2
check=false
while (($#)); do
  case "$1" in
    --build) build="${2:?--build needs a directory}"; shift 2 ;;
    --runs) runs="${2:?--runs needs a number}"; shift 2 ;;
    --check) check=true; shift ;;
    -h | --help) sed -n '2,25p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "upload_bench.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "upload_bench.sh: --runs wants a positive number" >&2; exit 2; }
velkor="$PWD/$build/app/velkor"
bench="$PWD/$build/bench/velkor_bench"
[ -x "$velkor" ] && [ -x "$bench" ] || { echo "upload_bench.sh: no $velkor or $bench; build first" >&2; exit 2; }
ffmpeg=$(command -v ffmpeg) || { echo "upload_bench.sh: no ffmpeg" >&2; exit 2; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The whole show as a headless run without keys plays it, held credit line included.
show_seconds=$(python3 -c "print(f'{(4603 + 210) * 359200 / 25175000:.2f}')")
film_frames=$(python3 -c "import math; print(math.ceil((4603 + 210) * 359200 * 60 / 25175000))")

cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "velkor upload benchmark: $(nproc) x ${cpu:-unknown CPU}, $(uname -sr), load $(cut -d' ' -f1-3 /proc/loadavg)," \
  "best of $runs runs"

# stand_in NAME BODY: a program called ffmpeg in $scratch/NAME, first on PATH for the runs given it.
stand_in() {
  mkdir -p "$scratch/$1"
  printf '%s\n' "$2" >"$scratch/$1/ffmpeg"
  chmod +x "$scratch/$1/ffmpeg"
}
# The real ffmpeg, each run's start, end and first output option logged.
stand_in timed "#!/usr/bin/env bash
start=\$(date +%s.%N)
\"$ffmpeg\" \"\$@\"
status=\$?
echo \"\$start \$(date +%s.%N) \$*\" >>\"$scratch/ffmpeg-runs\"
exit \$status"
# Drops what it is given without copying it (splice into /dev/null).
stand_in sink '#!/usr/bin/env python3
import os, sys, threading
def drain(fd):
    null = os.open("/dev/null", os.O_WRONLY)
    while os.splice(fd, null, 1 << 20):
        pass
args = sys.argv[1:]
inputs = [int(a[5:]) for p, a in zip(args, args[1:]) if p == "-i" and a.startswith("pipe:")]
threads = [threading.Thread(target=drain, args=(fd,)) for fd in inputs]
for t in threads: t.start()
for t in threads: t.join()
with open(args[-1][5:], "wb") as out:
    out.write(b"x")'
# Keeps film frames 600 to 899 (from 10 s on) as velkor hands them over, and
# the arguments it was given.
stand_in keep "#!/usr/bin/env python3
import os, sys, threading
args = sys.argv[1:]
if '-video_size' in args:
    open('$scratch/keep-arguments', 'w').write('\\0'.join(args))
    size = args[args.index('-video_size') + 1].split('x')
    frame = int(size[0]) * int(size[1]) * 3 // 2
def drain(fd, keep):
    pipe = os.fdopen(fd, 'rb', buffering=0)
    done = 0
    with open('$scratch/kept.yuv', 'wb') as kept:
        while chunk := pipe.read(1 << 20):
            if keep and 600 * frame <= done < 900 * frame:
                kept.write(chunk[:900 * frame - done])
            done += len(chunk)
inputs = [int(a[5:]) for p, a in zip(args, args[1:]) if p == '-i' and a.startswith('pipe:')]
threads = [threading.Thread(target=drain, args=(fd, n == 0)) for n, fd in enumerate(inputs)]
for t in threads: t.start()
for t in threads: t.join()
with open(args[-1][5:], 'wb') as out:
    out.write(b'x')"

# best COMMAND...: the best wall time of the command over the runs, in seconds.
best() {
  local best="" start end seconds
  for ((run = 0; run < runs; run++)); do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    seconds=$(python3 -c "print(f'{$end - $start:.2f}')")
    if [ -z "$best" ] || python3 -c "import sys; sys.exit(not $seconds < $best)"; then best=$seconds; fi
  done
  echo "$best"
}
run_velkor() { PATH="$scratch/$1:$PATH" "$velkor" --headless --quiet --record "$scratch/up.mp4" --for-upload; }

missed=0
# goal TEXT OK: prints the goal, met or missed.
goal() {
  if python3 -c "import sys; sys.exit(not ($2))"; then echo "  goal met: $1"; else echo "  goal MISSED: $1"; missed=1; fi
}

# The film, with ffmpeg's runs timed; the last run's log counts.
timed_film() {
  rm -f "$scratch/ffmpeg-runs"
  run_velkor timed
}
film=$(best timed_film)
read -r encoding levelling < <(python3 - "$scratch/ffmpeg-runs" <<'PY'
import sys
runs = [line.split()[:2] for line in open(sys.argv[1])]
print(*(f"{float(end) - float(start):.2f}" for start, end in runs))
PY
)
bytes=$(stat -c %s "$scratch/up.mp4")
echo "the upload film: $film s for $show_seconds s of show, $(python3 -c "print(f'{$show_seconds / $film:.2f}')") x real" \
  "time, $((bytes / 1000000)) MB ($(python3 -c "print(f'{$bytes * 8 / $show_seconds / 1e6:.1f}')") Mb/s);" \
  "ffmpeg's runs: encoding $encoding s, the loudness pass $levelling s"
goal "the film at 1.5 x real time or better" "$show_seconds / $film >= 1.5"

model=$(best run_velkor sink)
echo "the model and the picture alone: $model s, $(python3 -c "print(f'{100 * $model / $film:.0f}')") % of the film's time"
goal "the model and the picture a quarter of the film's time at most" "$model <= $film / 4"

run_velkor keep >/dev/null
mapfile -d '' arguments <"$scratch/keep-arguments"
# The same run of ffmpeg on the kept frames and five seconds of silence,
# to a file of its own.
head -c $((5 * 48000 * 4)) /dev/zero >"$scratch/silence.raw"
unset 'arguments[-1]'
encode() {
  "$ffmpeg" "${arguments[@]}" "file:$scratch/encoded" 3<"$scratch/kept.yuv" 4<"$scratch/silence.raw"
}
five=$(best encode)
encoder=$(python3 -c "print(f'{$five * $film_frames / 300:.1f}')")
echo "the encoder alone: $five s for 300 film frames of the title screen, $(python3 -c "print(f'{5 / $five:.1f}')") x" \
  "real time ($encoder s for $film_frames such frames; the noise screen's, new from top to bottom, cost more)"
rm -f "$scratch/kept.yuv"

# bench_seconds NAME: the seconds one run of benchmark NAME takes.
bench_seconds() {
  "$bench" --benchmark_filter="^$1\$" --benchmark_format=csv 2>/dev/null |
    awk -F, -v name="\"$1\"" '$1 == name { scale = $5 == "ns" ? 1e-9 : $5 == "us" ? 1e-6 : $5 == "ms" ? 1e-3 : 1
      print $3 * scale }'
}

measure=$(bench_seconds LoudnessOfASecond)
loudness=$(python3 -c "print(f'{$measure * $show_seconds + $levelling:.2f}')")
echo "the loudness pass: $loudness s (measuring $(python3 -c "print(f'{$measure * $show_seconds:.2f}')") s, ffmpeg's" \
  "pass $levelling s), $(python3 -c "print(f'{100 * $loudness / $film:.1f}')") % of the film's time"
goal "the loudness pass a tenth of the film's time at most" "$loudness <= $film / 10"

synthesis=$(bench_seconds OneSecondOnACard/0)
filter=$(bench_seconds CardFilterOnASecond)
echo "a card's filter: $(python3 -c "print(f'{$filter * 1e6:.0f}')") us a second of sound, against" \
  "$(python3 -c "print(f'{$synthesis * 1e3:.1f}')") ms of synthesis:" \
  "$(python3 -c "print(f'{100 * $filter / $synthesis:.1f}')") %"
goal "a card's filter 2 % of the synthesis at most" "$filter <= $synthesis * 0.02"

if $check && [ "$missed" -ne 0 ]; then exit 1; fi
