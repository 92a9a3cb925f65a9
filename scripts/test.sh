#!/usr/bin/env bash
# Sets everything up (scripts/setup.sh) and runs the whole test suite: the
# normal build; the page (built by scripts/web.sh in build-web/) under node
# against the native program, and in Chromium, Firefox ESR and WebKitGTK
# (headless, WebKitGTK on a virtual display); the same suite built
# with AddressSanitizer and UndefinedBehaviorSanitizer in build-sanitize/;
# then each fuzz target for VELKOR_FUZZ_SECONDS (default 25) in build-fuzz/.
# The sanitizer and fuzz builds are made in the background, at a lower
# priority, while the tests before them run: those wait on windows and
# browsers playing the show in real time, and leave the processors idle.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs="$(nproc)"

# Each phase is headed by the time the suite has taken so far.
phase() { echo "== $* (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }

# The sanitizer build leaves out the benchmarks, which no test runs, and
# keeps only the line tables of debug information, which its reports need.
fuzz_targets=(velkor_fuzz_command_line velkor_fuzz_song_text)
later_builds() {
  cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELKOR_SANITIZE=ON -DVELKOR_BENCHMARKS=OFF \
    "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG"
  cmake --build build-sanitize
  cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DVELKOR_FUZZ=ON \
    -DVELKOR_BENCHMARKS=OFF
  cmake --build build-fuzz --target "${fuzz_targets[@]}"
}
later_log=build/later-builds.log
# A job of its own (its own process group), so that a suite that stops
# early can end the builds with it.
set -m
(
  renice -n 10 "$BASHPID" >/dev/null
  later_builds
) </dev/null >"$later_log" 2>&1 &
later_pid=$!
set +m
trap 'kill -- -"$later_pid" 2>/dev/null || true' EXIT

phase "tests"
ctest --test-dir build --output-on-failure -j "$jobs" --label-exclude web

phase "the page: its WebAssembly against the native program, then in Chromium, Firefox ESR and WebKitGTK"
scripts/web.sh
ctest --test-dir build --output-on-failure --label-regex web

phase "the sanitizer and fuzz builds, made meanwhile"
if ! wait "$later_pid"; then
  tail -n 60 "$later_log"
  echo "the sanitizer or fuzz build failed; all it said is in $later_log" >&2
  exit 1
fi
echo "built (all they said is in $later_log)"

phase "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" --label-exclude web

phase "fuzzing the command-line parsers and the song compiler"
fuzz_seconds="${VELKOR_FUZZ_SECONDS:-25}"
for target in command_line song_text; do
  # New inputs go to a working corpus in build-fuzz; the committed seeds and
  # regressions are only read.
  work="build-fuzz/fuzz-corpus/$target"
  mkdir -p "$work" build-fuzz/fuzz-faults
  [ "$target" != song_text ] || cp music/song.txt "$work/"
  log="build-fuzz/fuzz-$target.log"
  if build-fuzz/tests/fuzz/velkor_fuzz_$target -max_total_time="$fuzz_seconds" \
      -artifact_prefix="build-fuzz/fuzz-faults/$target-" \
      "$work" "tests/fuzz/corpus/$target" "tests/fuzz/regressions/$target" >"$log" 2>&1; then
    echo "$target: $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$log")"
  else
    tail -n 40 "$log"
    echo "fuzzing $target found a fault; keep the input named above from build-fuzz/fuzz-faults/" \
      "in tests/fuzz/regressions/$target/ and fix it" >&2
    exit 1
  fi
done
phase "done"
