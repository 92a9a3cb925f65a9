#!/usr/bin/env bash
# The rules every output of velkor keeps, tried as a hostile user would, one
# table of cases per rule: spellings of one file, states of the standard
# streams, links and devices, options with no effect, ends of a run, and
# what the messages say and how they quote what the user typed. Usage:
# hardening_test.sh VELKOR_BINARY RULE, RULE one of names, streams, links,
# options, ends, messages, quoting, modes, song_modes, limits. Cases that need a
# mount or a device node of their own run under unshare where it is allowed,
# and are skipped with a note where it is not.
set -uo pipefail

velkor=$1
rule=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
# shellcheck source=tests/poll.sh
. "$(dirname "$0")/poll.sh"
# Each run of velkor has a limit of its own, which only catches a hang: a
# minute, or as much longer as the build is slower.
run_seconds=60
run_limit=$((run_seconds * test_slowness))
# timeout by its path: some cases run with a PATH of their own.
limit=("$(command -v timeout)" --kill-after=10 "$run_limit")
dialogue="--keys 700:space,800:enter,900:enter,1000:enter"

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Each case is named as it passes, so that a test stopped from outside still
# shows how far it came.
passed_case=""
failures_before=0
case_started=$SECONDS
note_passed() {
  [ -n "$passed_case" ] && [ "$failures" -eq "$failures_before" ] &&
    echo "passed: $passed_case ($((SECONDS - case_started)) s)"
  passed_case=${case_name:-}
  failures_before=$failures
  case_started=$SECONDS
}

# A fresh empty folder for each case, made the current one.
fresh() {
  note_passed
  rm -rf "$work/case"
  mkdir "$work/case"
  cd "$work/case" || exit 1
}

# run ARGS...: velkor's exit code in $rc, its output in out and err (kept
# beside the case's folder, so that they are no files of the case).
run() {
  "${limit[@]}" "$velkor" "$@" >"$work/out" 2>"$work/err"
  rc=$?
}

ended() { ! kill -0 "$1" 2>/dev/null; }

# reap PID: the exit code of a run started in the background, in $rc; one
# still going after its limit is killed, and fails the case.
reap() {
  poll "$run_seconds" ended "$1" || { fail "$case_name: still running after $run_limit s"; kill -KILL "$1"; }
  wait "$1"
  rc=$?
}

err() { cat "$work/err"; }

# Names in the case's folder, links shown as links, temporaries included.
listing() { find . -mindepth 1 -printf '%P %y\n' | sort; }

no_temporaries() {
  local left
  left=$(find "${1:-.}" -name '.velkor-*' 2>/dev/null)
  [ -z "$left" ] || fail "$case_name: temporaries left: $left"
}

# The run was refused at once: not 0, one line naming every word given, the
# case's folder as it was before.
expect_refused() {
  local before=$1
  shift
  [ "$rc" -ne 0 ] || fail "$case_name: exit code 0"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$case_name: not one line: $(err)"
  local word
  for word in "$@"; do
    grep -qF -- "$word" "$work/err" || fail "$case_name: the message does not say $word: $(err)"
  done
  [ "$(listing)" = "$before" ] || fail "$case_name: files changed: $(listing)"
}

# A WAV whose sizes agree with its length: the samples, then the INFO chunk.
whole_wav() {
  local size riff data info
  size=$(stat -L -c %s "$1" 2>/dev/null) || { fail "$case_name: no $1"; return; }
  riff=$(od -An -t u4 -j 4 -N 4 "$1" | tr -d ' ')
  data=$(od -An -t u4 -j 40 -N 4 "$1" | tr -d ' ')
  info=$(od -An -t u4 -j $((48 + data)) -N 4 "$1" | tr -d ' ')
  [ "$(head -c 4 "$1")" = RIFF ] && [ "$riff" -eq $((size - 8)) ] && [ -n "$info" ] &&
    [ "$((44 + data + 8 + info))" -eq "$size" ] || fail "$case_name: $1 is not a whole WAV file"
}

# Polls until the command succeeds, for at most a run's limit.
wait_for() { poll "$run_seconds" "$@" || { fail "$case_name: gave up waiting for: $*"; return 1; }; }

# Whether one of the run's temporary files has grown past a size.
temporary_holds() { [ -n "$(find . -name '.velkor-*' -size "+$1")" ]; }

# Whether this process may make device nodes and mount a tmpfs of its own.
can_unshare() { unshare -rm true 2>/dev/null || unshare -m true 2>/dev/null; }
unshare_mount() { if unshare -m true 2>/dev/null; then unshare -m "$@"; else unshare -rm "$@"; fi; }

# ---- 1. One file is one file, however it is spelled ---------------------------------------
names() {
  # setup | words the message names | arguments
  while IFS='|' read -r case_name setup words arguments; do
    fresh
    eval "$setup"
    local before
    before=$(listing)
    eval "run --headless --frames 5 $arguments"
    eval "expect_refused \"\$before\" $words"
  done <<'CASES'
relative and absolute|:|--wav --vgm|--wav a.wav --vgm "$PWD/a.wav"
dot and dot-dot|mkdir sub|--wav --dro|--wav ./a.wav --dro sub/../a.wav
through a linked folder|mkdir real; ln -s real link|--vgm --wav|--wav real/a.wav --vgm link/a.wav
a link to a file not yet there|ln -s a.wav b.wav|--dro --wav|--wav a.wav --dro b.wav
a chain of links|ln -s b c; ln -s c d|--vgm --wav|--wav b --vgm d
a hard link|echo x >a; ln a b|--vgm --wav|--wav a --vgm b
the film and the sound|:|--record --wav|--wav show.mp4 --record ./show.mp4
a frame to be written|:|--wav --png|--png f --wav f/frame-000003.png
a frame name that leads to an output|mkdir f; ln -s ../a.wav f/frame-000002.png|--png frame-000002.png --wav|--png f --wav a.wav
two frames that are one file|mkdir f; ln -s frame-000001.png f/frame-000004.png|--png frame-000004.png|--png f
the frame folder itself|:|--png --wav|--png out --wav ./out
standard output's file|:|--wav "standard output"|--wav "$work/out"
CASES
  # Names the run never writes are no clash.
  case_name="a frame name past the last frame"
  fresh
  mkdir f
  run --headless --frames 2 --png f --wav f/frame-000003.png
  [ "$rc" -eq 0 ] && [ -f f/frame-000002.png ] || fail "$case_name: $rc $(err)"
  whole_wav f/frame-000003.png
  case_name="a frame name outside --png-frames"
  fresh
  mkdir f
  run --headless --frames 5 --png f --png-frames 1-2 --wav f/frame-000004.png
  [ "$rc" -eq 0 ] || fail "$case_name: $rc $(err)"
}

# ---- 2. Standard streams are never output files ------------------------------------------
# Runs velkor with stdout or stderr on a pipe whose reader has gone, and
# SIGPIPE at its default, as a shell pipeline leaves them.
run_into_broken_pipe() {
  local fd=$1
  shift
  python3 -c '
import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)
r, w = os.pipe()
os.close(r)
os.dup2(w, int(sys.argv[1]))
os.execv(sys.argv[2], sys.argv[2:])' "$fd" "${limit[@]}" "$velkor" "$@" >>"$work/out" 2>>"$work/err"
  rc=$?
}

streams() {
  # redirection | exit code | stderr says | the WAV is committed
  while IFS='|' read -r case_name redirection code says committed; do
    fresh
    : >"$work/out"
    : >"$work/err"
    case $redirection in
      broken:*) run_into_broken_pipe "${redirection#broken:}" --headless $dialogue --wav a.wav ;;
      *) eval "\"\${limit[@]}\" \"\$velkor\" --headless $dialogue --wav a.wav $redirection"; rc=$? ;;
    esac
    [ "$rc" -eq "$code" ] || fail "$case_name: exit code $rc, not $code: $(err)"
    [ -z "$says" ] || grep -qF -- "$says" "$work/err" || fail "$case_name: stderr does not say $says: $(err)"
    if [ "$committed" = yes ]; then whole_wav a.wav; else [ ! -e a.wav ] || fail "$case_name: a.wav committed"; fi
    no_temporaries
  done <<'CASES'
stdout closed|>&- 2>"$work/err"|1|standard output: Bad file descriptor|no
stdout on a full device|>/dev/full 2>"$work/err"|1|standard output: No space left on device|no
stdout a broken pipe|broken:1|1|standard output: Broken pipe|no
stderr closed|>"$work/out" 2>&-|0||yes
stderr a broken pipe|broken:2|0||yes
stdin closed|<&- >"$work/out" 2>"$work/err"|0||yes
CASES
  # What --help and --version print is written whole or said lost, as
  # coreutils says it.
  local option
  for option in --help --version; do
    # redirection | stderr says
    while IFS='|' read -r case_name redirection says; do
      case_name="$option, $case_name"
      fresh
      : >"$work/out"
      : >"$work/err"
      case $redirection in
        broken:*) run_into_broken_pipe "${redirection#broken:}" "$option" ;;
        *) eval "\"\$velkor\" $option $redirection"; rc=$? ;;
      esac
      [ "$rc" -eq 1 ] || fail "$case_name: exit code $rc, not 1: $(err)"
      [ "$(err)" = "velkor: write error: $says" ] || fail "$case_name: stderr does not say $says: $(err)"
      [ "$(listing)" = "" ] || fail "$case_name: files left: $(listing)"
    done <<'CASES'
stdout closed|>&- 2>"$work/err"|Bad file descriptor
stdout on a full device|>/dev/full 2>"$work/err"|No space left on device
stdout a broken pipe|broken:1|Broken pipe
CASES
  done
  # With stderr closed, a file opened first must not take its number: the
  # note at the end would land in the WAV.
  case_name="stderr closed, the note kept out of the WAV"
  fresh
  "${limit[@]}" "$velkor" --headless --frames 3 --wav a.wav 2>&-
  whole_wav a.wav
  ! grep -q "velkor: " a.wav || fail "$case_name: a message went into a.wav"
}

# ---- 3. Symlinks and devices --------------------------------------------------------------
links() {
  # setup | arguments | exit code | check afterwards
  while IFS='|' read -r case_name setup arguments code check; do
    fresh
    eval "$setup"
    eval "run $arguments"
    if [ "$code" = refused ]; then
      [ "$rc" -ne 0 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$case_name: not refused in one line: $rc $(err)"
    else
      [ "$rc" -eq "$code" ] || fail "$case_name: exit code $rc, not $code: $(err)"
    fi
    eval "$check" || fail "$case_name: $check does not hold: $(listing)"
    no_temporaries
  done <<'CASES'
a link to a file elsewhere|mkdir o; echo old >o/real; ln -s o/real l.d00|--export-song l.d00|0|[ -L l.d00 ] && cmp -s o/real "$work/song.d00"
a link to a file not yet there|mkdir o; ln -s o/new l|--headless --frames 2 --wav l|0|[ -L l ] && [ -f o/new ]
a relative link through a linked folder|mkdir -p o/p; ln -s o/p q; ln -s ../real.wav o/p/l|--headless --frames 2 --wav q/l|0|[ -L o/p/l ] && [ -f o/real.wav ]
a frame that is a link|mkdir f; ln -s ../elsewhere.png f/frame-000001.png|--headless --frames 1 --png f|0|[ -L f/frame-000001.png ] && [ -s elsewhere.png ]
a song exported as VGM into a FIFO|mkfifo p.vgm|--export-song p.vgm|refused|[ -p p.vgm ]
a link to /dev/null|ln -s /dev/null l.d00|--export-song l.d00|0|[ -L l.d00 ] && [ -c /dev/null ]
a frame that leads to /dev/null|mkdir f; ln -s /dev/null f/frame-000001.png|--headless --frames 1 --png f|0|[ -L f/frame-000001.png ] && [ -c /dev/null ]
a WAV to a device|:|--headless --frames 2 --wav /dev/null|refused|[ -c /dev/null ]
a VGM to a FIFO|mkfifo p|--headless --frames 2 --vgm p|refused|[ -p p ]
a film to a link to a device|ln -s /dev/null l|--headless --frames 2 --record l|refused|[ -L l ] && [ -c /dev/null ]
a socket|python3 -c 'import socket; socket.socket(socket.AF_UNIX).bind("s.d00")'|--export-song s.d00|refused|[ -S s.d00 ]
a loop of links|ln -s a.d00 b.d00; ln -s b.d00 a.d00|--export-song a.d00|refused|[ -L a.d00 ]
a name of 255 bytes|:|--export-song "$(printf 'n%.0s' $(seq 251)).d00"|0|[ -s "$(printf 'n%.0s' $(seq 251)).d00" ]
a name of 256 bytes|:|--export-song "$(printf 'n%.0s' $(seq 252)).d00"|refused|[ -z "$(ls)" ]
CASES
  # A FIFO with a reader is written as a stream.
  case_name="the export into a FIFO"
  fresh
  mkfifo p.d00
  "${limit[@]}" cat p.d00 >got &
  run --export-song p.d00
  wait
  [ "$rc" -eq 0 ] && [ -p p.d00 ] && cmp -s got "$work/song.d00" || fail "$case_name: $rc $(err)"
  # A FIFO nobody reads holds the export until a signal ends it.
  case_name="the export into a FIFO nobody reads"
  fresh
  mkfifo p.d00
  "$velkor" --export-song p.d00 >"$work/out" 2>"$work/err" &
  pid=$!
  asleep() { grep -q '^State:.*S' "/proc/$pid/status"; }
  wait_for asleep
  kill -INT "$pid"
  reap "$pid"
  [ "$rc" -eq 130 ] && [ -p p.d00 ] && grep -q "interrupted while waiting to open it" "$work/err" || fail "$case_name: $rc $(err)"
  # What was once the temporary name, planted as a link to a victim: the
  # link is never followed, whatever the process number.
  case_name="a planted link at a predictable name"
  fresh
  echo victim >v
  "${limit[@]}" bash -c 'for n in $(seq $$ $(($$ + 50))); do ln -s v "s.d00.part-$n"; done; exec "$0" --export-song s.d00' "$velkor"
  grep -qx victim v && cmp -s s.d00 "$work/song.d00" || fail "$case_name: the victim was written"
  # A block device is never written (as root, a node of our own).
  case_name="a block device"
  fresh
  if mknod blk.d00 b 7 200 2>/dev/null; then
    run --export-song blk.d00
    [ "$rc" -ne 0 ] && [ -b blk.d00 ] || fail "$case_name: $rc $(err)"
  else
    echo "skipped: $case_name (no permission to make a device node)"
  fi
}

# ---- 4. Options that make no sense are refused at once -----------------------------------
options() {
  # The one table of command lines refused before a run starts.
  local status words arguments
  while IFS='|' read -r case_name status words arguments; do
    [[ -z $case_name || $case_name == \#* ]] && continue
    fresh
    echo x >plain-file
    eval "run $arguments"
    [ "$rc" -eq "$status" ] || fail "$case_name: exit code $rc, not $status: $(err)"
    [ ! -s "$work/out" ] || fail "$case_name: wrote to standard output"
    [ "$(cat plain-file)" = x ] || fail "$case_name: plain-file changed"
    # In the program's words, never the parser's.
    ! grep -qE 'At Most|required|not expected|not in \{| excludes |Could not convert|flag override' "$work/err" || fail "$case_name: $(err)"
    eval "expect_refused 'plain-file f' $words"
  done <"$(dirname "$0")/option_refusals.txt"
  # Leading zeros are decimal: 010 is ten.
  case_name="010 is ten"
  fresh
  run --headless --frames 010 --png f --png-frames 009-10
  [ "$rc" -eq 0 ] && [ "$(ls f)" = "frame-000009.png
frame-000010.png" ] || fail "$case_name: $rc $(ls f) $(err)"
}

# ---- 5. Every end of a run leaves only whole files, or none -------------------------------
ends() {
  # Every signal whose default ends a process, the exit code 128 + its
  # number. told: the run ends at the next frame with its files complete;
  # quit: at once, with nothing left; fault: the process dies of it as it
  # would have, with nothing left (sanitizers kept out of the way, and no
  # core file).
  ulimit -c 0
  # signal | how
  while IFS='|' read -r case_name signal how; do
    fresh
    ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0 \
      "$velkor" --headless --frames 1000000 --wav a.wav --vgm a.vgm --png new/f --png-frames 1-20 \
      >"$work/out" 2>"$work/err" &
    local pid=$!
    wait_for temporary_holds 200k
    kill -s "$signal" "$pid"
    reap "$pid"
    local code=$((128 + $(kill -l "$signal")))
    [ "$rc" -eq "$code" ] || fail "$case_name: exit code $rc, not $code: $(err)"
    if [ "$how" = told ]; then
      grep -q "interrupted after frame" "$work/err" || fail "$case_name: $(err)"
      whole_wav a.wav
      [ "$(head -c 4 a.vgm)" = "Vgm " ] || fail "$case_name: no whole VGM"
      [ "$(ls new/f | wc -l)" -eq 20 ] || fail "$case_name: not 20 frames: $(ls new/f)"
    else
      [ "$(listing)" = "" ] || fail "$case_name: left: $(listing)"
    fi
    no_temporaries
  done <<'CASES'
Ctrl+C|INT|told
SIGTERM|TERM|told
the terminal going away|HUP|told
Ctrl+\|QUIT|quit
SIGUSR1|USR1|told
SIGUSR2|USR2|told
SIGALRM|ALRM|told
SIGVTALRM|VTALRM|told
SIGPROF|PROF|told
the processor-time limit|XCPU|told
SIGIO|IO|told
SIGPWR|PWR|told
SIGSTKFLT|STKFLT|told
the first real-time signal|RTMIN|told
a real-time signal between|RTMIN+7|told
the last real-time signal|RTMAX|told
SIGSEGV|SEGV|fault
SIGBUS|BUS|fault
SIGILL|ILL|fault
SIGFPE|FPE|fault
SIGABRT|ABRT|fault
SIGSYS|SYS|fault
SIGTRAP|TRAP|fault
CASES

  # A run that fails at its end commits none of its outputs, whatever failed:
  # a folder moved or removed under one of them takes the others with it,
  # and files that were replaced come back as they were. Each case's run
  # writes into a/, b/ and frames/; the case does its deed once a temporary
  # has grown.
  # the deed | the message says
  while IFS='|' read -r case_name deed says; do
    fresh
    mkdir a b frames
    echo old >a/old.wav
    ln a/old.wav kept
    echo old >frames/frame-000001.png
    "$velkor" --headless --frames 1000000 --wav a/old.wav --vgm b/new.vgm --dro a/new.dro --png frames \
      --png-frames 1-2 >"$work/out" 2>"$work/err" &
    local pid=$!
    wait_for temporary_holds 100k
    eval "$deed"
    kill -INT "$pid"
    reap "$pid"
    [ "$rc" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -qF -- "$says" "$work/err" ||
      fail "$case_name: $rc $(err)"
    for old in a*/old.wav frames*/frame-000001.png; do
      [ ! -e "$old" ] || [ "$(cat "$old")" = old ] || fail "$case_name: $old was replaced"
    done
    [ "$(cat kept)" = old ] || fail "$case_name: the old file's other link changed"
    [ -z "$(find . -name 'new.*' -o -name frame-000002.png)" ] || fail "$case_name: committed: $(listing)"
    no_temporaries
  done <<'CASES'
the sound's folder renamed|mv a a2|cannot write a/old.wav: its folder was moved
a later sound's folder renamed|mv b b2|cannot write b/new.vgm: its folder was moved
a sound's folder removed|rm -rf b|cannot write b/new.vgm: its folder was moved
the frames' folder renamed|mv frames frames2|cannot write frames: it was moved
the frames' folder removed|rm -rf frames|cannot write frames: it was moved
the frames' folder replaced|mv frames frames2; mkdir frames|cannot write frames: it was moved
CASES

  # A signal while the outputs are put in place, at every moment, leaves the
  # old files as they were (bytes, inode, mode, links) and none of the new.
  # The commit is held at a frame that leads to a FIFO nobody opens, once
  # what comes before it has been renamed: the sounds (the FIFO is frame 1),
  # or two frames after them too (frame 3). A signal sent first, during the
  # run, makes the one at the moment the second.
  local state
  state() { find . -type f -printf '%P %i %m %n %s\n' | sort; find . -type f -print0 | sort -z | xargs -0 cat | md5sum; }
  # signal first | signal at the moment | exit code
  while IFS='|' read -r signals first last code; do
    for moment in "1|the sounds in place|test -f new.vgm" "3|two frames in place|[ \"\$(head -c 3 f/frame-000002.png)\" != old ]"; do
      IFS='|' read -r fifo_frame moment_name in_place <<<"$moment"
      case_name="$signals with $moment_name"
      fresh
      mkdir f
      echo old >a.wav
      chmod 640 a.wav
      ln a.wav a-link
      for frame in 1 2; do [ "$frame" = "$fifo_frame" ] || echo old >"f/frame-00000$frame.png"; done
      mkfifo pipe
      ln -s ../pipe "f/frame-00000$fifo_frame.png"
      local before
      before=$(state)
      local frames=5
      [ -z "$first" ] || frames=1000000
      "$velkor" --headless --frames "$frames" --wav a.wav --vgm new.vgm --png f --png-frames 1-3 \
        >"$work/out" 2>"$work/err" &
      local pid=$!
      if [ -n "$first" ]; then
        wait_for temporary_holds 100k
        kill -s "$first" "$pid"
      fi
      wait_for eval "$in_place"
      kill -s "$last" "$pid"
      wait "$pid"
      rc=$?
      [ "$rc" -eq "$code" ] || fail "$case_name: exit code $rc, not $code: $(err)"
      [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$case_name: not one line: $(err)"
      [ "$(state)" = "$before" ] || fail "$case_name: the files changed: $(state)"
      [ ! -e new.vgm ] || fail "$case_name: left a new file"
      no_temporaries
    done
  done <<'CASES'
Ctrl+\||QUIT|131
Ctrl+C||INT|130
SIGTERM||TERM|143
a second signal|INT|TERM|143
Ctrl+\ after Ctrl+C|INT|QUIT|131
CASES

  # An ffmpeg of our own on PATH: it takes the frames and the sound (pipes 3
  # and 4), then does what the case says.
  mkdir -p "$work/tools"
  fake_ffmpeg() {
    printf '#!/bin/sh\n%s\n' "$1" >"$work/tools/ffmpeg"
    chmod +x "$work/tools/ffmpeg"
  }
  local takes_all='cat <&3 >/dev/null & cat <&4 >/dev/null; wait'
  # ffmpeg | exit code | stderr says
  while IFS='|' read -r case_name script code says; do
    fresh
    fake_ffmpeg "$script"
    PATH="$work/tools:$PATH" "${limit[@]}" "$velkor" --headless --frames 300 --film-size 320x240 --wav a.wav --record a.mp4 \
      >"$work/out" 2>"$work/err"
    rc=$?
    [ "$rc" -eq "$code" ] && grep -qF -- "$says" "$work/err" || fail "$case_name: $rc $(err)"
    [ "$(listing)" = "" ] || fail "$case_name: a failed run left: $(listing)"
  done <<CASES
ffmpeg dying at the start|exit 3|1|exit status 3
ffmpeg dying halfway|head -c 100000 <&3 >/dev/null; echo broken >&2; exit 1|1|broken
ffmpeg failing at the end|$takes_all; exit 1|1|ffmpeg failed
ffmpeg hanging at the end|$takes_all; exec sleep infinity|1|wrote nothing for 20 s
ffmpeg making an empty film|$takes_all; exit 0|1|ffmpeg made an empty film
CASES

  # A second signal while the files are completed (here, while ffmpeg takes
  # its time) abandons them all and ends ffmpeg too.
  case_name="a second signal"
  fresh
  fake_ffmpeg "$takes_all; echo \$\$ >'$work/ffmpeg-pid'; exec sleep infinity"
  rm -f "$work/ffmpeg-pid"
  mkdir f
  PATH="$work/tools:$PATH" "$velkor" --headless --frames 1000000 --film-size 320x240 --wav a.wav --record a.mp4 \
    --png f --png-frames 1-5 >"$work/out" 2>"$work/err" &
  local pid=$!
  wait_for temporary_holds 200k
  kill -INT "$pid"
  wait_for test -s "$work/ffmpeg-pid"
  kill -TERM "$pid"
  reap "$pid"
  [ "$rc" -eq 143 ] && grep -q "second signal" "$work/err" || fail "$case_name: $rc $(err)"
  [ "$(listing)" = "f d" ] || fail "$case_name: left: $(listing)"
  ffmpeg_gone() { ! kill -0 "$(cat "$work/ffmpeg-pid")" 2>/dev/null; }
  wait_for ffmpeg_gone

  # A run that fails commits none of its files: the VGM on a full disk
  # takes the complete WAV and the frames with it.
  case_name="one file of a run failing"
  fresh
  if can_unshare; then
    mkdir full
    unshare_mount sh -c 'mount -t tmpfs -o size=64k tmpfs full && exec "$@"' sh \
      "${limit[@]}" "$velkor" --headless --frames 4000 --wav a.wav --vgm full/a.vgm --png f --png-frames 1-3 \
      >"$work/out" 2>"$work/err"
    rc=$?
    [ "$rc" -eq 1 ] && [ "$(listing)" = "full d" ] || fail "$case_name: $rc, $(listing) $(err)"
    no_temporaries
  else
    echo "skipped: $case_name (no private mount namespace: unshare is not allowed here)"
  fi

  # The display going away under a window run: our own line, not Xlib's,
  # exit 1, and nothing left.
  case_name="the display going away"
  fresh
  if command -v Xvfb >/dev/null; then
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    local xvfb=$!
    wait_for test -s "$work/display"
    DISPLAY=":$(head -1 "$work/display")" SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 \
      "$velkor" --wav a.wav >"$work/out" 2>"$work/err" &
    pid=$!
    wait_for temporary_holds 100k
    kill "$xvfb"
    reap "$pid"
    [ "$rc" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "display went away" "$work/err" ||
      fail "$case_name: $rc $(err)"
    [ "$(listing)" = "" ] || fail "$case_name: left: $(listing)"
  else
    echo "skipped: $case_name (Xvfb is not installed)"
  fi
}

# ---- 6. Say what went wrong ---------------------------------------------------------------
messages() {
  case_name="a set-up failure"
  fresh
  mkdir "$work/no-tools"
  PATH="$work/no-tools" "${limit[@]}" "$velkor" --headless --frames 5 --png new/frames --wav a.wav --record a.mp4 \
    >"$work/out" 2>"$work/err"
  rc=$?
  [ "$rc" -eq 1 ] && grep -q "ffmpeg is not installed" "$work/err" || fail "$case_name: $rc $(err)"
  [ "$(listing)" = "" ] || fail "$case_name: created: $(listing)"
  # Set-up that fails makes nothing, and names what it could not make.
  # exit code | the message says | the run
  while IFS='|' read -r case_name code says command; do
    fresh
    eval "$command"
    [ "$rc" -eq "$code" ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -qF -- "$says" "$work/err" ||
      fail "$case_name: $rc $(err)"
    [ "$(listing)" = "" ] || fail "$case_name: created: $(listing)"
  done <<'CASES'
no folder for the film's temporary|1|/nonexistent|TMPDIR=/nonexistent run --headless --frames 2 --record a.mp4
no display for the screenshots|1|no display|DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=x11 run --screenshots shots
folders 70 deep, past what a run lists|1|File name too long|run --headless --frames 2 --png "$(printf 'd/%.0s' $(seq 70))$(printf 'n%.0s' $(seq 300))"
CASES
  # What ffmpeg says is relayed by its end, however much it says.
  case_name="ffmpeg's five-megabyte line"
  fresh
  mkdir -p "$work/tools"
  printf '#!/bin/sh\nhead -c 5000000 /dev/zero | tr "\\\\0" x >&2; exit 1\n' >"$work/tools/ffmpeg"
  chmod +x "$work/tools/ffmpeg"
  PATH="$work/tools:$PATH" run --headless --frames 2 --record a.mp4
  [ "$rc" -eq 1 ] && [ "$(wc -c <"$work/err")" -lt 1000 ] && grep -q ': \.\.\.xxx' "$work/err" ||
    fail "$case_name: $rc $(head -c 300 "$work/err")"
  [ "$(listing)" = "" ] || fail "$case_name: left: $(listing)"
  # Frames as deep as the system allows.
  case_name="a frame folder 70 deep"
  fresh
  run --headless --frames 2 --png "$(printf 'd/%.0s' $(seq 70))"
  [ "$rc" -eq 0 ] && [ -f "$(printf 'd/%.0s' $(seq 70))frame-000002.png" ] || fail "$case_name: $rc $(err)"
  case_name="a WAV past 4 GiB"
  fresh
  run --headless --frames 500000 --wav a.wav --rate 192000
  expect_refused "" --wav "4 GiB"
  case_name="a full disk"
  fresh
  if can_unshare; then
    # A tmpfs of 64 KiB: each file passes it within the first minute of show.
    for output in "--wav full/a.wav" "--vgm full/a.vgm" "--dro full/a.dro" "--png full"; do
      case_name="a full disk under $output"
      mkdir -p full
      unshare_mount sh -c 'mount -t tmpfs -o size=64k tmpfs full && exec "$@"' sh \
        "${limit[@]}" "$velkor" --headless --frames 4000 $output >"$work/out" 2>"$work/err"
      rc=$?
      [ "$rc" -eq 1 ] && grep -q "No space left on device" "$work/err" || fail "$case_name: $rc $(err)"
    done
  else
    echo "skipped: $case_name (no private mount namespace: unshare is not allowed here)"
  fi
}

# ---- 8. A file replaced keeps what it was ---------------------------------------------------
# An ffmpeg of our own that writes a film into the file it is handed.
film_maker() {
  mkdir -p "$work/tools"
  printf '#!/bin/sh\ncat <&3 >/dev/null & cat <&4 >/dev/null; wait; echo film >&5\n' >"$work/tools/ffmpeg"
  chmod +x "$work/tools/ffmpeg"
}

# keeps_modes < TABLE: each file of the table, written over at each mode
# and made new under each umask.
keeps_modes() {
  film_maker
  local owner=""
  # As root the owner can be kept too; as anyone else only the bits.
  [ "$(id -u)" -eq 0 ] && owner=nobody:nogroup
  # the file | set-up | the options that write it
  while IFS='|' read -r what file setup arguments; do
    for mode in 600 640 444 751 4755; do
      case_name="$what, mode $mode"
      fresh
      mkdir -p "$(dirname "$file")"
      eval "$setup"
      echo old >"$file"
      ln "$file" other-link
      chmod "$mode" "$file"
      [ -z "$owner" ] || chown "$owner" "$file"
      local before
      before=$(stat -c '%a %U:%G' "$file")
      PATH="$work/tools:$PATH" eval "run $arguments"
      [ "$rc" -eq 0 ] || fail "$case_name: exit code $rc: $(err)"
      [ "$(stat -c '%a %U:%G' "$file")" = "$before" ] ||
        fail "$case_name: $(stat -c '%a %U:%G' "$file") is not $before"
      [ "$(cat other-link)" = old ] || fail "$case_name: the other hard link changed"
      ! cmp -s "$file" other-link || fail "$case_name: not written"
      no_temporaries
    done
    # A new file follows the umask.
    for mask in 022 027 077; do
      case_name="$what, umask $mask"
      fresh
      mkdir -p "$(dirname "$file")"
      eval "$setup"
      (umask "$mask"; PATH="$work/tools:$PATH" eval "run $arguments"; exit "$rc")
      rc=$?
      [ "$rc" -eq 0 ] || fail "$case_name: exit code $rc: $(err)"
      [ "$(stat -c %a "$file")" = "$(printf '%o' $((0666 & ~0$mask)))" ] ||
        fail "$case_name: mode $(stat -c %a "$file")"
    done
  done
}

modes() {
  keeps_modes <<'CASES'
a WAV|a.wav|:|--headless --frames 2 --wav a.wav
a VGM|a.vgm|:|--headless --frames 2 --vgm a.vgm
a DRO|a.dro|:|--headless --frames 2 --dro a.dro
a film|a.mp4|:|--headless --frames 2 --record a.mp4
a frame|f/frame-000002.png|:|--headless --frames 2 --png f
a file through a link|real.wav|ln -s real.wav l.wav|--headless --frames 2 --wav l.wav
CASES
}

# Each export renders the whole song, eight times a file: under a sanitizer
# on a busy machine that alone takes minutes, so the exports are a rule of
# their own, run beside the others.
song_modes() {
  keeps_modes <<'CASES'
the song as a module|s.d00|:|--export-song s.d00
the song as a WAV|s.wav|:|--export-song s.wav
the song as a VGM|s.vgm|:|--export-song s.vgm
CASES
}

# ---- 9. The limits of a process ------------------------------------------------------------
# A run of the headless show under a memory limit: it works, or says in
# one line of ours why not, and leaves nothing; in $outcome what it did.
# Before main, the loader and the libraries' own start-up may fail in their
# own way, leaving nothing.
memory_case() {
  case_name="ulimit -v $1 KiB"
  fresh
  (ulimit -s 1024; ulimit -v "$1"; run --headless --frames 30 --wav a.wav --png f; exit "$rc")
  rc=$?
  if { [ "$rc" -eq 127 ] && ! grep -q "^velkor: " "$work/err" && [ "$(listing)" = "" ]; } ||
    { [ "$rc" -gt 128 ] && [ ! -s "$work/err" ] && [ "$(listing)" = "" ]; }; then
    outcome="not started"
  elif [ "$rc" -eq 0 ]; then
    outcome=worked
    whole_wav a.wav
  else
    outcome=failed
    grep -q "^velkor: out of memory$" "$work/err" && outcome="out of memory"
    ! grep -q "^velkor: Resource temporarily unavailable" "$work/err" || fail "$case_name: says not what: $(err)"
    [ "$rc" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "^velkor: " "$work/err" ||
      fail "$case_name: $rc $(err)"
    [ "$(listing)" = "" ] || fail "$case_name: left: $(listing)"
  fi
}

limits() {
  film_maker
  # A file-size limit is a write error, never the end of the process.
  # the options | the file written
  while IFS='|' read -r case_name arguments; do
    fresh
    (ulimit -f 64; PATH="$work/tools:$PATH" eval "run $arguments"; exit "$rc")
    rc=$?
    [ "$rc" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "File too large" "$work/err" ||
      fail "$case_name: $rc $(err)"
    [ "$(listing)" = "" ] || fail "$case_name: left: $(listing)"
  done <<'CASES'
a WAV past the limit|--headless --frames 4000 --wav a.wav --png f --png-frames 1
a VGM past the limit|--headless --frames 4000 --vgm a.vgm --wav b.wav --rate 8000
a DRO past the limit|--headless --frames 4000 --dro a.dro
the song as a WAV past the limit|--export-song s.wav
CASES
  # ffmpeg's own write past the limit is the film's error.
  case_name="a film past the limit"
  fresh
  (ulimit -f 64; run --headless --frames 4000 --record a.mp4 --wav a.wav; exit "$rc")
  rc=$?
  [ "$rc" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "File too large" "$work/err" ||
    fail "$case_name: $rc $(err)"
  [ "$(listing)" = "" ] || fail "$case_name: left: $(listing)"

  # A sanitizer's checks need descriptors of their own to look at memory
  # (without them they take sound objects for broken ones and end the
  # process), and its reserved address space cannot be limited.
  # (ldd is read whole first: grep -q leaving early would fail the pipe.)
  if [[ "$(ldd "$velkor")" == *libasan* ]]; then
    echo "skipped: descriptor and memory limits (a sanitizer build)"
    return
  fi

  # Few descriptors: the run works with what it needs, and otherwise says
  # so in one line and leaves nothing.
  local worked=""
  for count in 6 8 10 12 14 16 18 20 24 32; do
    case_name="ulimit -n $count"
    fresh
    # Descriptors the test was given are closed first: the limit is velkor's.
    (for fd in $(ls /proc/self/fd); do [ "$fd" -le 2 ] || eval "exec $fd>&-" 2>/dev/null; done
    ulimit -n "$count"; PATH="$work/tools:$PATH" \
      run --headless --frames 30 --wav a.wav --vgm a.vgm --dro a.dro --record a.mp4 --png f; exit "$rc")
    rc=$?
    if [ "$rc" -eq 0 ]; then
      worked=${worked:-$count}
      whole_wav a.wav
      [ "$(cat a.mp4)" = film ] && [ "$(ls f | wc -l)" -eq 30 ] || fail "$case_name: $(listing)"
    else
      [ "$rc" -eq 1 ] && [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "Too many open files" "$work/err" ||
        fail "$case_name: $rc $(err)"
      [ "$(listing)" = "" ] || fail "$case_name: left: $(listing)"
    fi
  done
  [ -n "$worked" ] && [ "$worked" -le 20 ] || fail "a film needs more than 20 descriptors (from ${worked:-none})"

  # Little memory: the run works, or says it ran out in one line of ours and
  # leaves nothing.
  # The first limit the program starts under (in MiB steps), then finer
  # steps above it, where every allocation of the run's start can fail.
  # Threads get small stacks, so that it is the heap that runs out.
  local ran_out="" start=""
  for kilobytes in $(seq 16384 1024 131072); do
    memory_case "$kilobytes"
    [ "$outcome" = "not started" ] || { start=$kilobytes; break; }
  done
  [ -n "$start" ] || fail "the program never started under a memory limit"
  for kilobytes in $(seq $((start - 1024)) 64 $((start + 2048))); do
    memory_case "$kilobytes"
    [ "$outcome" = "out of memory" ] && ran_out=yes
  done
  [ -n "$ran_out" ] || fail "no memory limit made the run say it ran out"
}

# ---- 7. Nothing the user typed reaches the terminal raw ----------------------------------
# Whether stderr holds one line, with no control character but its newline,
# that says the word given.
one_clean_line() {
  [ "$(wc -l <"$work/err")" -eq 1 ] || { fail "$case_name: not one line: $(err)"; return; }
  ! tr -d '\n' <"$work/err" | LC_ALL=C grep -q '[[:cntrl:]]' || fail "$case_name: a control character: $(od -c "$work/err")"
  [ -z "$1" ] || grep -qF -- "$1" "$work/err" || fail "$case_name: the message does not say $1: $(err)"
}

# Runs a command under a terminal of its own, TERM as given; what it wrote in
# $work/err.
run_on_terminal() {
  local kind=$1
  shift
  TERM=$kind "${limit[@]}" python3 -c '
import os, pty, sys
out = open(sys.argv[1], "wb")
def read(fd):
    data = os.read(fd, 4096)
    out.write(data)
    return data
status = pty.spawn(sys.argv[2:], read)
sys.exit(os.waitstatus_to_exitcode(status))' "$work/err" "$@" </dev/null >/dev/null
  rc=$?
}

quoting() {
  # The hostile text goes in as $hostile. setup | arguments | exit code | the message says
  mkdir -p "$work/tools"
  local path=$PATH
  while IFS='|' read -r case_name hostile setup arguments code says; do
    fresh
    PATH=$path
    hostile=$(printf "$hostile")
    eval "$setup"
    eval "run $arguments"
    [ "$rc" -eq "$code" ] || fail "$case_name: exit code $rc, not $code: $(err)"
    one_clean_line "$says"
  done <<'CASES'
a newline forging a line|a\nvelkor: done.wav|:|--headless --frames 2 --wav "missing/$hostile"|2|'missing/a'$'\n''velkor: done.wav'
an escape clearing the screen|\033[2J\033]0;owned\007.wav|:|--headless --frames 2 --wav "missing/$hostile"|2|$'\033'
a C1 control|a\302\233[2J.wav|:|--headless --frames 2 --wav "missing/$hostile"|2|$'\302\233'
a byte that is not UTF-8|a\377.wav|:|--headless --frames 2 --vgm "missing/$hostile"|2|$'\377'
a frame folder that is a file|f\n\033[1m|: >"$hostile"|--headless --frames 2 --png "$hostile"|2|'f'$'\n\033''[1m'
a film's name of no kind|x\ty.avi|:|--headless --record "$hostile"|2|'x'$'\t''y.avi' is none of them
a song's name of no kind|x\r.mid|:|--export-song "$hostile"|2|'x'$'\r''.mid'
a --keys item|1:\033[2J|:|--headless --keys "$hostile"|2|'1:'$'\033''[2J'
a --keys frame|\n:space|:|--headless --keys "$hostile"|2|$'\n'
a --png-frames item|1-\n2|:|--headless --png f --png-frames "$hostile"|2|'1-'$'\n''2'
a count|\033|:|--headless --frames "$hostile"|2|$'\033'
a word the parser does not know|\n\033[2J|:|--headless "$hostile"|2|
an option's value the parser checks|\033[2J|:|--headless --opl "$hostile"|2|
ffmpeg's own line|\033[2Jbroken\nlast\033]0;x\007|printf %s "$hostile" >"$work/said"; printf '#!/bin/sh\ncat "%s" >&2; exit 1\n' "$work/said" >"$work/tools/ffmpeg"; chmod +x "$work/tools/ffmpeg"; PATH="$work/tools:$PATH"|--headless --frames 2 --record a.mp4|1|'last'$'\033'']0;x'$'\a'
a film in a missing folder|d\nx|:|--headless --frames 2 --record "$hostile/a.mp4"|2|'d'$'\n''x/a.mp4'
CASES
  PATH=$path
  # ffmpeg's line is its last, and prose stays readable.
  case_name="ffmpeg's plain line"
  fresh
  printf '#!/bin/sh\necho "Unknown encoder: x264 (try again)" >&2; exit 1\n' >"$work/tools/ffmpeg"
  PATH="$work/tools:$PATH" "${limit[@]}" "$velkor" --headless --frames 2 --record a.mp4 >"$work/out" 2>"$work/err"
  one_clean_line ": Unknown encoder: x264 (try again)"

  # A terminal that takes no escape sequences gets none from the progress
  # line; one that does gets the line rewritten in place.
  while IFS='|' read -r case_name kind escapes; do
    fresh
    run_on_terminal "$kind" "$velkor" --headless --frames 150 --progress --wav a.wav
    [ "$rc" -eq 0 ] || fail "$case_name: exit code $rc: $(cat -v "$work/err")"
    grep -q "velkor: 150 frames" "$work/err" || fail "$case_name: no final figures: $(cat -v "$work/err")"
    if [ "$escapes" = yes ]; then
      LC_ALL=C grep -q $'\e' "$work/err" || fail "$case_name: no escape sequence: $(cat -v "$work/err")"
    else
      ! LC_ALL=C grep -q $'\e' "$work/err" || fail "$case_name: an escape sequence: $(cat -v "$work/err")"
    fi
  done <<'CASES'
TERM=dumb|dumb|no
TERM empty||no
TERM=xterm|xterm|yes
CASES
}

"${limit[@]}" "$velkor" --export-song "$work/song.d00" || exit 1
"$rule"
case_name=""
note_passed
[ "$failures" -eq 0 ] || exit 1
