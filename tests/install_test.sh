#!/usr/bin/env bash
# `cmake --install` into a fresh prefix: the binary, its manual page (made
# from --help, with the exit statuses as a section) and its bash completion,
# whose values are ones the program takes.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

velkor=$prefix/bin/velkor
"$velkor" --version | grep -q '^velkor '
man_page=$prefix/share/man/man1/velkor.1
for heading in '^\.SH NAME' '^\.SH SYNOPSIS' '^\.SH EXAMPLES' '^\.SH "EXIT STATUS"' '^\.SS "Watching in a window:"' \
  '^\.SH ENVIRONMENT' '^\.SH "SEE ALSO"'; do
  grep -q "$heading" "$man_page" || { echo "no $heading in $man_page" >&2; exit 1; }
done
grep -q 'export\\-song' "$man_page"
for variable in SDL_AUDIODRIVER SDL_VIDEODRIVER SDL_RENDER_DRIVER XDG_RUNTIME_DIR; do
  grep -q "^\.B $variable$" "$man_page" || { echo "ENVIRONMENT does not name $variable" >&2; exit 1; }
done
# As man shows it, at any width: no word hyphenated (groff's hyphen is
# U+2010), and each example command of --help whole on a line of its own.
for width in 50 80 120; do
  page=$(groff -man -Tutf8 -P-cbou -rLL="${width}n" "$man_page")
  ! grep -q $'\u2010' <<<"$page" || { echo "hyphenated at width $width: $(grep $'\u2010' <<<"$page")" >&2; exit 1; }
  while read -r example; do
    grep -qxF -- "$example" <<<"$(sed 's/^ *//' <<<"$page")" ||
      { echo "the example '$example' is not whole on a line at width $width" >&2; exit 1; }
  done < <("$velkor" --help | sed -n 's/^  \(velkor .*\)/\1/p')
done

source "$prefix/share/bash-completion/completions/velkor"
complete_line() {
  COMP_LINE=$1
  COMP_POINT=${#1}
  read -ra COMP_WORDS <<<"$1"
  COMP_WORDS[0]=$velkor
  [[ $1 != *' ' ]] || COMP_WORDS+=('')
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _velkor
}
# Every option --help lists, and nothing else.
complete_line 'velkor -'
listed=$("$velkor" --help | grep -oE '^  -[^ ]+(, --[^ ]+)?' | tr -d , | tr ' ' '\n' | grep . | sort)
[[ $(printf '%s\n' "${COMPREPLY[@]}" | sort) == "$listed" ]] ||
  { echo "completed - to: ${COMPREPLY[*]}, not what --help lists" >&2; exit 1; }
# Names of files and folders as bash completes its own: one word each,
# whatever they hold, quoted and with a folder's slash by bash itself.
mkdir -p "$prefix/names/a folder"
touch "$prefix/names/my show.wav"
compopt() { completion_options="$*"; }
complete_words() {
  COMP_LINE=$1
  COMP_POINT=${#1}
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  completion_options=''
  (cd "$prefix/names" && _velkor && printf '%s\n' "$completion_options" "${COMPREPLY[@]}")
}
while IFS='|' read -r line words expected; do
  read -ra split <<<"$words"
  got=$(complete_words "$line" "${split[@]//+/ }")
  [[ $got == "-o filenames"$'\n'"$expected" ]] || { echo "completed '$line' to: $got" >&2; exit 1; }
done <<'CASES'
velkor --wav my|velkor --wav my|my show.wav
velkor --wav my\ s|velkor --wav my\+s|my show.wav
velkor --wav "my s|velkor --wav "my+s|my show.wav
velkor --png a|velkor --png a|a folder
velkor --screenshots 'a f|velkor --screenshots 'a+f|a folder
CASES
complete_line 'velkor --export-'
[[ ${COMPREPLY[*]} == --export-song ]] || { echo "completed --export- to: ${COMPREPLY[*]}" >&2; exit 1; }
complete_line 'velkor --opl '
[[ ${#COMPREPLY[@]} -eq 4 ]] || { echo "completed --opl to: ${COMPREPLY[*]}" >&2; exit 1; }
for name in "${COMPREPLY[@]}"; do
  "$velkor" --headless --quiet --frames 1 --opl "$name" --wav "$prefix/check.wav" >/dev/null
done
echo "install test: binary, manual page and completion are in place"
