#!/usr/bin/env bash
# What people who share the show receive, checked with the tools they use:
#   rates     films at 60 and 50 frames a second, dropped and blended: the
#             frame at each second against the model's frames
#             (tests/film_frames.py), and sound and picture of one length
#   upload    --for-upload as ffprobe reads it: H.264 High, 4:2:0, 3840x2160
#             of square pixels, 60 frames a second, 2 B-frames, a closed GOP
#             of 30 frames, AAC-LC at 48 kHz in stereo, the index at the
#             front and no edit list, the picture 4:3 inside the 2000 rows
#   loudness  --loudness measured by ffmpeg's ebur128 filter: within 0.5 LU
#             of the target and the true peak at or under -1 dBTP, in WAV
#             files, the song's export and films; held at the peak with one
#             line where the target is too loud
#   cards     each card's response measured with sox on the show's sound
#             through the chip, against the AdLib's: -3 dB within 10 % of the
#             corner; the AdLib and the Sound Blaster 16 as today, bit for bit
# Usage: film_sharing_test.sh VELKOR RULE
set -euo pipefail

velkor=$1
rule=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/test_support.sh
. "$here/test_support.sh"
need_tools ffmpeg ffprobe sox python3
cd "$work"

# The noise screen (a new field of characters every frame) and the title
# screen's first second, graphics frames throughout.
frames=430

# ffprobe_value ENTRY FILE [STREAM]: one field of ffprobe's.
ffprobe_value() {
  ffprobe -v error ${3:+-select_streams "$3"} -show_entries "$1" -of default=noprint_wrappers=1:nokey=1 "$2" | head -1
}

rates() {
  for rate in 60 50; do
    for conversion in drop blend; do
      rm -rf png
      limited 300 "$velkor" --headless --quiet --frames "$frames" --png png --record film.mkv --lossless \
        --film-rate "$rate" --rate-conversion "$conversion" </dev/null >/dev/null
      # Blending rounds its weights to 1/65536: a code at most off.
      tolerance=$([ "$conversion" = drop ] && echo 0 || echo 1)
      limited 300 python3 "$here/film_frames.py" film.mkv png "$rate" "$conversion" "$tolerance" 1 2 3 4 5 6 ||
        fail "$rate frames a second, $conversion"
      # As many film frames as begin in the show's 430 frames, and sound to
      # the end of the last.
      local wanted video sound
      wanted=$(((frames * 359200 * rate + 25175000 - 1) / 25175000))
      video=$(ffprobe -v error -count_frames -select_streams v -show_entries stream=nb_read_frames -of csv=p=0 film.mkv)
      [ "$video" -eq "$wanted" ] || fail "$rate, $conversion: $video frames, not $wanted"
      sound=$(ffmpeg -nostdin -v error -i film.mkv -map 0:a -f s16le - | wc -c)
      [ $((sound / 4)) -eq $((wanted * 48000 / rate)) ] ||
        fail "$rate, $conversion: $((sound / 4)) samples of sound for $wanted frames"
      echo "$rate frames a second, $conversion: $video frames, as the model's frames give them"
    done
  done
}

upload() {
  limited 300 "$velkor" --headless --quiet --frames 700 --record up.mp4 --for-upload --wav show.wav --rate 48000 \
    </dev/null >/dev/null 2>err.txt || fail "the upload: $(cat err.txt)"
  local value entry want
  while IFS='|' read -r entry stream want; do
    value=$(ffprobe_value "stream=$entry" up.mp4 "$stream")
    [ "$value" = "$want" ] || fail "the upload's $entry is $value, not $want"
  done <<'FIELDS'
codec_name|v|h264
profile|v|High
pix_fmt|v|yuv420p
width|v|3840
height|v|2160
sample_aspect_ratio|v|1:1
display_aspect_ratio|v|16:9
r_frame_rate|v|60/1
has_b_frames|v|2
codec_name|a|aac
profile|a|LC
sample_rate|a|48000
channels|a|2
FIELDS
  # Key frames every 30 frames and no others; B-frames two at most in a row.
  # (A frame's side data comes as a line of its own.)
  ffprobe -v error -select_streams v -show_frames -show_entries frame=key_frame,pict_type -of csv=p=0 up.mp4 |
    grep -E '^[01],[IPB]' >frames.txt
  awk -F, '$1 == 1 && (NR - 1) % 30 != 0 { print "key frame at " NR - 1; exit 1 }
           $1 == 0 && (NR - 1) % 30 == 0 { print "no key frame at " NR - 1; exit 1 }
           $2 == "B" { run++; if (run > 2) { print "three B-frames at " NR - 1; exit 1 }; bs++ }
           $2 != "B" { run = 0 }
           END { if (bs == 0) { print "no B-frames"; exit 1 } }' frames.txt || fail "the upload's GOP: $(awk 'END{print}' frames.txt)"
  # x264 says in the stream what it was told: closed GOPs of 30.
  grep -a -m1 -o 'options: [^[:cntrl:]]*' up.mp4 | tr ' ' '\n' >x264.txt
  for setting in open_gop=0 bframes=2 keyint=30 cabac=1; do
    grep -qx "$setting" x264.txt || fail "the upload's encoder was not set to $setting"
  done
  # The index at the front, no edit list.
  python3 - up.mp4 <<'PY' || fail "the upload's boxes"
import struct, sys
data = open(sys.argv[1], "rb").read()
at, top = 0, []
while at < len(data):
    size, kind = struct.unpack(">I4s", data[at:at + 8])
    top.append(kind.decode())
    at += size if size else len(data)
assert top.index("moov") < top.index("mdat"), top
assert b"elst" not in data[:data.index(b"mdat")], "an edit list"
PY
  # The picture lies inside the 4:3 of 2000 rows at 586, 80.
  local crop
  crop=$(ffmpeg -nostdin -v info -ss 7 -i up.mp4 -frames:v 30 -vf cropdetect=limit=24:round=2:reset=0 -f null - 2>&1 |
    grep -o 'crop=[0-9:]*' | tail -1)
  IFS=':=' read -r _ w h x y <<<"$crop"
  [ "$x" -ge 586 ] && [ "$y" -ge 80 ] && [ $((x + w)) -le 3252 ] && [ $((y + h)) -le 2080 ] ||
    fail "the upload's picture at $crop, outside 2666x2000 at 586, 80"
  # Without an edit list the picture begins two frames in (the B-frames'
  # delay): the song's first note must come as far into the film's sound,
  # after AAC's silent start, as it comes into the show's (the WAV of the
  # run), to within half a frame.
  ffmpeg -nostdin -v error -i up.mp4 -map 0:a -ac 1 -f s16le film.pcm
  ffmpeg -nostdin -v error -i show.wav -ac 1 -f s16le show.pcm
  python3 - "$(ffprobe_value stream=start_time up.mp4 v)" <<'PY' || fail "the upload's picture and sound are apart"
import array, sys
def onset(name):
    samples = array.array("h", open(name, "rb").read())
    loud = max(abs(s) for s in samples) / 10
    return next(i for i, s in enumerate(samples) if abs(s) > loud) / 48000
apart = onset("film.pcm") - onset("show.pcm") - float(sys.argv[1])
print(f"the song's first note {apart * 1000:+.1f} ms from the picture's time")
sys.exit(abs(apart) > 1 / 120)
PY
  echo "the upload: as ffprobe reads it, the picture at $crop"
}

# loudness_of FILE: "integrated true-peak", as ffmpeg's ebur128 filter measures them.
loudness_of() {
  ffmpeg -nostdin -nostats -v info -i "$1" -map 0:a -af ebur128=peak=true -f null - 2>&1 |
    awk '/Summary:/ { summary = 1 } summary && $1 == "I:" { i = $2 } summary && $1 == "Peak:" { p = $2 } END { print i, p }'
}

# expect_loudness FILE TARGET: within 0.5 LU of TARGET, true peak at or under -1 dBTP.
expect_loudness() {
  local measured peak
  read -r measured peak < <(loudness_of "$1")
  python3 -c "import sys; i, p, t = map(float, sys.argv[1:]); sys.exit(abs(i - t) > 0.5 or p > -1.0)" \
    "$measured" "$peak" "$2" || fail "$1: $measured LUFS, $peak dBTP, for $2 LUFS"
  echo "$1: $measured LUFS, true peak $peak dBTP, for $2 LUFS"
}

loudness() {
  keys=700:space,800:enter,900:enter,1000:enter
  # target | options | file
  while IFS='|' read -r target options file; do
    # shellcheck disable=SC2086  # the options are words
    limited 300 "$velkor" $options --loudness "$target" </dev/null >/dev/null 2>err.txt || fail "$options: $(cat err.txt)"
    [ ! -s err.txt ] || fail "$options: said $(cat err.txt)"
    expect_loudness "$file" "$target"
  done <<CASES
-14|--headless --quiet --keys $keys --wav show.wav|show.wav
-23|--headless --quiet --keys $keys --wav show.wav --rate 44100 --card sbpro|show.wav
-16|--headless --quiet --keys $keys --record show.mp4|show.mp4
-14|--headless --quiet --keys $keys --record show.webm|show.webm
-14|--export-song song.wav|song.wav
CASES
  # The upload's own -14, its sound encoded at the gain.
  limited 300 "$velkor" --headless --quiet --keys "$keys" --record up.mp4 --for-upload </dev/null >/dev/null
  expect_loudness up.mp4 -14
  # Too loud a target: the gain stops at -1 dBTP, and one line says so.
  for file in loud.wav loud.mp4; do
    local option=--wav
    [ "$file" = loud.wav ] || option=--record
    limited 300 "$velkor" --headless --quiet --keys "$keys" "$option" "$file" --loudness -3 </dev/null >/dev/null 2>err.txt
    [ "$(wc -l <err.txt)" -eq 1 ] && grep -q "^velkor: $file: .* short of -3.0 LUFS: its true peak" err.txt ||
      fail "$file, held at the peak: said $(cat err.txt)"
    read -r measured peak < <(loudness_of "$file")
    python3 -c "import sys; sys.exit(float(sys.argv[1]) > -1.0)" "$peak" || fail "$file, held at the peak: $peak dBTP"
    echo "$file: held at the peak, $measured LUFS, true peak $peak dBTP: $(cat err.txt)"
  done
}

# band_db A B HZ: the level of B against A in a band 400 Hz wide around HZ, in dB.
band_db() {
  local a b
  a=$(sox "$1" -n remix 1 sinc "$(($3 - 200))-$(($3 + 200))" stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
  b=$(sox "$2" -n remix 1 sinc "$(($3 - 200))-$(($3 + 200))" stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
  python3 -c "import math, sys; print(f'{20 * math.log10(float(sys.argv[2]) / float(sys.argv[1])):.2f}')" "$a" "$b"
}

cards() {
  # The title screen's first 20 s of song: chords and drums reaching past 13 kHz.
  local run=(--headless --quiet --frames 2000 --rate 48000)
  limited 300 "$velkor" "${run[@]}" --wav today.wav </dev/null >/dev/null
  for card in adlib sb16; do
    limited 300 "$velkor" "${run[@]}" --wav "$card.wav" --card "$card" </dev/null >/dev/null
    cmp -s today.wav "$card.wav" || fail "--card $card is not the chip's sound bit for bit"
    echo "$card: the chip's sound, bit for bit"
  done
  while read -r card corner; do
    limited 300 "$velkor" "${run[@]}" --wav "$card.wav" --card "$card" </dev/null >/dev/null
    local below above low
    below=$(band_db today.wav "$card.wav" $((corner * 9 / 10)))
    above=$(band_db today.wav "$card.wav" $((corner * 11 / 10)))
    low=$(band_db today.wav "$card.wav" $((corner / 8)))
    python3 -c "import sys; b, a, l = map(float, sys.argv[1:]); sys.exit(not (b > -3 > a and l > -0.3))" \
      "$below" "$above" "$low" ||
      fail "$card: $below dB at 0.9 x $corner Hz, $above dB at 1.1 x, $low dB at an eighth"
    echo "$card: $low dB at $((corner / 8)) Hz, $below dB at $((corner * 9 / 10)) Hz, $above dB at $((corner * 11 / 10)) Hz"
  done <<'CARDS'
sb 12000
sbpro 8000
CARDS
}

"$rule"
