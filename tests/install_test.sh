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
for heading in '^\.SH NAME' '^\.SH SYNOPSIS' '^\.SH EXAMPLES' '^\.SH "EXIT STATUS"' '^\.SS "Watching in a window:"'; do
  grep -q "$heading" "$man_page" || { echo "no $heading in $man_page" >&2; exit 1; }
done
grep -q 'export\\-song' "$man_page"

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
complete_line 'velkor --export-'
[[ ${COMPREPLY[*]} == --export-song ]] || { echo "completed --export- to: ${COMPREPLY[*]}" >&2; exit 1; }
complete_line 'velkor --opl '
[[ ${#COMPREPLY[@]} -eq 4 ]] || { echo "completed --opl to: ${COMPREPLY[*]}" >&2; exit 1; }
for name in "${COMPREPLY[@]}"; do
  "$velkor" --headless --quiet --frames 1 --opl "$name" --wav "$prefix/check.wav" >/dev/null
done
echo "install test: binary, manual page and completion are in place"
