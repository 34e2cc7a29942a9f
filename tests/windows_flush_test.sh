#!/bin/sh
# On Windows, each output's new file is flushed to the device
# (FlushFileBuffers) after it is written and before it takes the output's
# name (MoveFileExW), so that a crash leaves the earlier file or the whole
# new one. No fault can be planted in a Windows process from outside, so
# d88cut is run under Wine and the calls it makes are read from Wine's relay
# trace, which Wine writes to its own standard error.
#
# windows_flush_test.sh WINE D88CUT_EXE MAKE_SAMPLE_IMAGE_EXE
set -eu
wine=$1
d88cut=$2
make_sample=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
WINEDEBUG=-all "$wine" "$make_sample" sample.d88
if ! WINEDEBUG=-all,+relay "$wine" "$d88cut" sample.d88 >/dev/null 2>trace; then
  echo "d88cut failed on the sample image" >&2
  exit 1
fi
status=0
for name in PROG DRIVER MUS00 MUS01 MUS02 MUS03 MUS04; do
  # The new file is made under a hidden name beside the output, ".PROG.xxxxxx".
  if ! awk -v name="$name" '
    index($0, "Call KERNEL32.CreateFileW(") && index($0, "L\"." name ".") { made = 1; flushed = 0 }
    made && index($0, "Call KERNEL32.FlushFileBuffers(") { flushed = 1 }
    made && index($0, "Call KERNEL32.MoveFileExW(") && index($0, "L\"" name "\",") {
      moved = 1
      if (!flushed) { print name ": renamed without a flush" > "/dev/stderr"; exit 1 }
      exit 0
    }
    END { if (!moved) { print name ": never made and renamed" > "/dev/stderr"; exit 1 } }
  ' trace; then
    status=1
  fi
done
exit $status
