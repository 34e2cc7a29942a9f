#!/usr/bin/env bash
# MAME's floptool, an independent reader of D88 files, against what d88edit
# writes: raw sector images of random bytes in geometries floptool writes
# back as raw (X68000 2HD as xdf, PC-98 2DD and 2HD 15-sector as pc98) are
# imported; each output, a split of their chain, and a repair of a variant
# floptool refuses (the disk followed by bytes and with unused entries of
# 0xFFFFFFFF) must be identified by floptool as D88 and convert back to the
# raw sectors they came from, byte for byte. And d88info --compat's word
# for MAME is floptool's: each file floptool doesn't identify is one MAME
# refuses, and each it does one MAME doesn't.
#
#   floptool_test.sh D88EDIT FLOPTOOL D88INFO
set -euo pipefail
d88edit=$1
floptool=$2
d88info=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

# FILE is identified as a D88 image, and floptool's FORMAT of it is RAW.
readsBack() {
  local file=$1 format=$2 raw=$3
  "$floptool" identify "$file" | grep -q ' - d88 ' || fail "$file: floptool doesn't identify it as D88"
  rm -f back.raw
  "$floptool" flopconvert d88 "$format" "$file" back.raw >/dev/null ||
    fail "$file: floptool can't convert it to $format"
  cmp -s back.raw "$raw" || fail "$file: floptool's $format of it differs from $raw"
}

# Random bytes of the size of C/H/S/BYTES, in raw.NAME.
makeRaw() {
  local name=$1 bytes=$2
  head -c "$bytes" /dev/urandom >"raw.$name"
}

makeRaw xdf $((77 * 2 * 8 * 1024))
makeRaw 2dd $((80 * 2 * 9 * 512))
makeRaw 2hd15 $((80 * 2 * 15 * 512))
"$d88edit" import raw.xdf -o x68k.d88 >/dev/null
"$d88edit" import raw.2dd -o 2dd.d88 --geometry 80/2/9/512 >/dev/null
"$d88edit" import raw.2hd15 -o 2hd15.d88 --geometry 80/2/15/512 >/dev/null
readsBack x68k.d88 xdf raw.xdf
readsBack 2dd.d88 pc98 raw.2dd
readsBack 2hd15.d88 pc98 raw.2hd15

# floptool reads one disk a file: a chain is split first.
"$d88edit" join x68k.d88 2dd.d88 -o chain.d88 >/dev/null
"$d88edit" split chain.d88 -d parts >/dev/null
readsBack parts/chain-0.d88 xdf raw.xdf
readsBack parts/chain-1.d88 pc98 raw.2dd

# floptool wants the size field to be the file's size: bytes after the disk
# (and entries of 0xFFFFFFFF) make it refuse the file until it is repaired.
cp x68k.d88 variant.d88
printf '\377\377\377\377' | dd of=variant.d88 bs=1 seek=$((0x20 + 4 * 160)) conv=notrunc status=none
head -c 300 /dev/zero >>variant.d88
if "$floptool" identify variant.d88 | grep -q ' - d88 '; then
  fail "floptool takes the variant: the test shows nothing"
fi
"$d88edit" repair variant.d88 -o repaired.d88 >/dev/null
readsBack repaired.d88 xdf raw.xdf
cmp -s repaired.d88 x68k.d88 || fail "the repair of the variant isn't the disk imported"

# MAME's verdict in d88info --compat against floptool's identify.
for file in x68k.d88 2dd.d88 chain.d88 variant.d88 repaired.d88; do
  verdict=$("$d88info" --compat --json "$file" |
    sed -n 's/.*"readers":\[{"reader":"MAME","verdict":"\([a-z-]*\)".*/\1/p')
  if "$floptool" identify "$file" | grep -q ' - d88 '; then
    [ "$verdict" != refuses ] || fail "$file: floptool identifies it, and d88info says MAME refuses it"
  else
    [ "$verdict" = refuses ] || fail "$file: floptool doesn't identify it, and d88info says MAME $verdict it"
  fi
done

[ $failed -eq 0 ] && echo "floptool reads every file d88edit wrote as their raw sectors, and refuses what d88info says MAME refuses"
exit $failed
