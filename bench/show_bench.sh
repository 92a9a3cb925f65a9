#!/usr/bin/env bash
# Times whole headless shows, from the noise screen to the credit line, and
# prints frames per second and the speed against real time (70.086 frames a
# second): frames only (no output but the transcript, so no picture is built),
# with the sound rendered to WAV, and recorded to MP4.
# Each is run several times and the best time counts.
#
#   bench/show_bench.sh [--build DIR] [--runs N] [--check] [--soak [FRAMES]]
#
#   --build DIR   the build to time (default: build, as scripts/setup.sh makes it)
#   --runs N      runs of each kind (default 3)
#   --check       exit 1 if a speed goal is missed
#   --soak        then the long run: 1,000,000 frames (or FRAMES) with sound
#                 rendered and discarded, memory and end state checked
#                 (several minutes; see bench/soak.cpp)
set -euo pipefail
cd "$(dirname "$0")/.."

build=build
runs=3
check=false
soak=false
soak_frames=1000000
while (($#)); do
  case "$1" in
    --build) build="${2:?--build needs a directory}"; shift 2 ;;
    --runs) runs="${2:?--runs needs a number}"; shift 2 ;;
    --check) check=true; shift ;;
    --soak)
      soak=true; shift
      if (($#)) && [[ "$1" =~ ^[0-9]+$ ]]; then soak_frames="$1"; shift; fi ;;
    -h | --help) sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "show_bench.sh: unknown argument $1 (try --help)" >&2; exit 2 ;;
  esac
done
[[ "$runs" =~ ^[1-9][0-9]*$ ]] || { echo "show_bench.sh: --runs wants a positive number" >&2; exit 2; }

velkor="$build/app/velkor"
[ -x "$velkor" ] || { echo "show_bench.sh: no $velkor; build first (scripts/setup.sh)" >&2; exit 2; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# The keys a headless recording presses by itself (app/run/scripted_viewer.cpp):
# space after one pass of the song, each answer 140 frames later. The show
# then ends with frame 4603, the credit line's.
keys=4043:space,4183:enter,4323:enter,4463:enter
frames=4603

cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')"
echo "velkor whole-show benchmark: $(nproc) x ${cpu:-unknown CPU}, $(uname -sr), best of $runs runs"

missed=0
# time_show NAME GOAL COMMAND...: the best wall time of the command, as figures.
time_show() {
  local name="$1" goal="$2"
  shift 2
  local best="" start end seconds
  for ((run = 0; run < runs; run++)); do
    start=$(date +%s.%N)
    "$@" >"$scratch/out" 2>"$scratch/err" || { cat "$scratch/err" >&2; echo "show_bench.sh: $name failed" >&2; exit 1; }
    end=$(date +%s.%N)
    best=$(awk -v s="$start" -v e="$end" -v b="$best" 'BEGIN { t = e - s; print (b == "" || t < b) ? t : b }')
  done
  # Real time: 25,175,000 / 359,200 frames a second.
  awk -v name="$name" -v goal="$goal" -v frames="$frames" -v best="$best" 'BEGIN {
    fps = frames / best
    ratio = fps * 359200 / 25175000
    verdict = goal == "-" ? "" : (ratio >= goal ? "  goal " goal "x: met" : "  goal " goal "x: MISSED")
    printf "%-24s %5d frames in %6.2f s: %7.0f frames/s, %6.1fx real time%s\n", name, frames, best, fps, ratio, verdict
    exit (goal != "-" && ratio < goal) ? 1 : 0
  }' || missed=1
}

time_show "frames only" - "$velkor" --headless --keys "$keys" --quiet
time_show "sound to WAV (--wav)" 30 "$velkor" --headless --keys "$keys" --quiet --wav "$scratch/show.wav"
time_show "recording (--record)" 5 "$velkor" --headless --quiet --record "$scratch/show.mp4"

# The recording made its own viewer's keys; its length says whether the
# figures above are for the same show.
if command -v ffprobe >/dev/null; then
  filmed=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 \
    "$scratch/show.mp4")
  [ "$filmed" = "$frames" ] || echo "show_bench.sh: note: the film has $filmed frames, not $frames" >&2
fi

if $soak; then
  echo "soak run of $soak_frames frames:"
  "$build/bench/velkor_soak" "$soak_frames"
fi

if $check && ((missed)); then exit 1; fi
