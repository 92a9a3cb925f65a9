#!/usr/bin/env bash
# scripts/run.sh without a display, one case per way of calling it: the
# files named land in the folder it was run from, and options that already
# say what to make go on unchanged. Usage: run_script_test.sh VELKOR_BINARY.
# The script runs from a copy of the repository's layout whose setup does
# nothing, so that the test never builds.
set -uo pipefail
velkor=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# shellcheck source=tests/test_support.sh
. "$(dirname "$0")/test_support.sh"
mkdir -p "$work/repository/scripts" "$work/repository/build/app"
cp "$(dirname "$0")/../scripts/run.sh" "$work/repository/scripts/"
printf '#!/bin/sh\n' >"$work/repository/scripts/setup.sh"
chmod +x "$work/repository/scripts/setup.sh"
ln -s "$velkor" "$work/repository/build/app/velkor"

# case name | arguments | the files it leaves in the folder it ran in
while IFS='|' read -r case_name arguments expected; do
  rm -rf "$work/here"
  mkdir "$work/here"
  (cd "$work/here" && eval "limited 120 env -u DISPLAY -u WAYLAND_DISPLAY '$work/repository/scripts/run.sh' $arguments") \
    >"$work/out" 2>"$work/err"
  rc=$?
  listing=$(cd "$work/here" && find . -mindepth 1 -printf '%P\n' | sort | tr '\n' ' ')
  if [ "$rc" -ne 0 ] || [ "$listing" != "$expected" ]; then
    echo "FAIL: $case_name: exit code $rc, files: $listing; $(cat "$work/err")" >&2
    failures=$((failures + 1))
  else
    echo "passed: $case_name"
  fi
  [ -z "$(ls "$work/repository" | grep -v '^scripts$\|^build$')" ] ||
    { echo "FAIL: $case_name: files in the repository" >&2; failures=$((failures + 1)); }
done <<'CASES'
a film of its own, headless|--headless --frames 5 --record mine.mp4 --quiet|mine.mp4 
a film of its own, no mode given|--record mine.mp4 --frames 5 --quiet|mine.mp4 
the show filmed for want of a display|--frames 5 --quiet|show.mp4 
a headless run's own files|--headless --frames 5 --wav a.wav --png frames --png-frames 1|a.wav frames frames/frame-000001.png 
the song alone|--export-song song.vgm|song.vgm 
CASES
[ "$failures" -eq 0 ]
