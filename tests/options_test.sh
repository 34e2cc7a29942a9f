#!/usr/bin/env bash
# Asks a built command for its options, through its --help, and checks that
# the bash completion offers exactly those and that the man page names
# exactly those in its synopsis and in its list of options, if it has one.
#   options_test.sh COMMAND COMPLETION_FILE MAN_PAGE
set -u
command=$1 completion=$2 page=$3
name=$(basename "$command")
failures=0

# compare WHAT GOT: GOT (one option a line) must be the options of --help.
compare() {
  local got
  got=$(sort -u <<<"$2")
  if [[ $got != "$options" ]]; then
    echo "$1: [${got//$'\n'/ }], but $name --help lists [${options//$'\n'/ }]"
    failures=$((failures + 1))
  fi
}

# The help's option lines: "  -s, --sectors  text" and "      --json  text".
help=$("$command" --help) || { echo "$name --help failed"; exit 1; }
options=$(sed -n 's/^  \(-[a-zA-Z]\), \(--[a-z-]*\)\( [A-Za-z0-9/|]*\)\{0,1\}  .*/\1\n\2/p; s/^      \(--[a-z-]*\)\( [A-Za-z0-9/|]*\)\{0,1\}  .*/\1/p' \
  <<<"$help" | sort -u)
[[ -n $options ]] || { echo "$name --help lists no option:"$'\n'"$help"; exit 1; }

# What the completion offers after a lone "-" ("--", which ends the options,
# aside).
source "$completion" || exit 1
COMP_WORDS=("$name" -)
COMP_CWORD=1
COMPREPLY=()
"$(complete -p "$name" | sed 's/.*-F \([^ ]*\) .*/\1/')"
compare "the completion of '$name -' offers" "$(printf '%s\n' "${COMPREPLY[@]}" | grep -vx -- --)"

# The flags the page's mdoc names, in the synopsis or in the items of a list:
# every word after "Fl" up to the next macro, "-" put before it.
pageFlags() {
  awk -v part="$1" '
    /^\.Sh / { inside = (part == "synopsis" && $2 == "SYNOPSIS"); next }
    part == "items" { inside = ($1 == ".It" && $2 == "Fl") }
    inside {
      flag = 0
      for (i = 1; i <= NF; i++) {
        if ($i == "Fl" || $i == ".Fl") { flag = 1; continue }
        if ($i ~ /^\.?[A-Z][a-z]$/) { flag = 0; continue }
        if (flag && $i != "|" && $i != ",") print "-" $i
      }
    }' "$page" | grep -vx -- --
}
compare "the synopsis of $page names" "$(pageFlags synopsis)"
items=$(pageFlags items)
[[ -z $items ]] || compare "the option list of $page names" "$items"
exit $((failures > 0))
