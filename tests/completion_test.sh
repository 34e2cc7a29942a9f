#!/usr/bin/env bash
# Loads the bash completion file given as $1 and checks what it offers: the
# options of d88info, and the image files, archives and folders of a folder.
set -u
source "$1" || exit 1
failures=0

# expect WORDS... = REPLIES...: completes the last of WORDS and compares.
expect() {
  local words=() replies=()
  while [[ $1 != = ]]; do words+=("$1"); shift; done
  shift
  replies=("$@")
  COMP_WORDS=("${words[@]}")
  COMP_CWORD=$((${#words[@]} - 1))
  COMPREPLY=()
  "$(complete -p "${words[0]}" | sed 's/.*-F \([^ ]*\) .*/\1/')"
  local got expected
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
  expected=$(printf '%s\n' "${replies[@]}" | sort)
  if [[ $got != "$expected" ]]; then
    echo "completing '${words[*]}': got [${got//$'\n'/, }], expected [${expected//$'\n'/, }]"
    failures=$((failures + 1))
  fi
}

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 1
mkdir saves saves/inner
touch game.d88 OTHER.D77 notes.txt games.ZIP disks.7z music.lzh disk.d88.gz set.tar.xz readme.gz.txt
touch saves/a.d88 saves/b.txt

expect d88info --j = --json
expect d88info --s = --sectors
expect d88info --ver = --version
expect d88info '' = game.d88 OTHER.D77 games.ZIP disks.7z music.lzh disk.d88.gz set.tar.xz saves
expect d88info --json g = game.d88 games.ZIP
expect d88info saves/ = saves/a.d88 saves/inner
expect d88info -- --j =
expect d88cut '' = game.d88 OTHER.D77 games.ZIP disks.7z music.lzh disk.d88.gz set.tar.xz saves
expect d88cut saves/ = saves/a.d88 saves/inner
expect d88cut game.d88 '' =
exit $((failures > 0))
