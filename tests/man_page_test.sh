#!/usr/bin/env bash
# Renders each man page with RENDERER, man-db's man (groff) or mandoc, and
# checks that its header names the section as "General Commands Manual" and
# that its footer names the version.
#   man_page_test.sh RENDERER VERSION PAGE...
set -u
renderer=$1 version=$2
shift 2
failures=0
for page in "$@"; do
  if [[ $(basename "$renderer") == man ]]; then
    text=$(MANWIDTH=80 MANPAGER=cat LC_ALL=C.UTF-8 "$renderer" -l "$page") || exit 1
  else
    text=$("$renderer" -T ascii "$page" | sed 's/.\x08//g') || exit 1
  fi
  header=$(grep -m 1 . <<<"$text")
  footer=$(grep . <<<"$text" | tail -n 1)
  if [[ $header != *" General Commands Manual "* || $header == *BSD* ]]; then
    echo "$page under $renderer: the header reads '$header'"
    failures=$((failures + 1))
  fi
  if [[ $footer != *"d88cut $version"* ]]; then
    echo "$page under $renderer: the footer reads '$footer', without 'd88cut $version'"
    failures=$((failures + 1))
  fi
done
exit $((failures > 0))
