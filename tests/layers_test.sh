#!/usr/bin/env bash
# The layers of the source tree: each folder's code includes only its own
# headers and those of the folders it may use (docs/ARCHITECTURE.md), so
# that no include runs from a lower layer to a higher one and no two
# folders include each other. Prints each include that breaks this.
#
#   layers_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
declare -A may=(
  [d88]="d88"
  [text]="text"
  [plan]="plan d88"
  [archive]="archive d88"
  [fs]="fs d88"
  [inspect]="inspect fs plan d88"
  [output]="output"
  [info]="info inspect fs plan text archive output d88"
  [tool]="plan text archive output d88"
  [edit]="edit inspect fs plan text output d88"
  [web]="info edit inspect fs plan text archive d88"
  [python]="info inspect fs plan text d88"
  [examples]="d88"
)
broken=0
for folder in "${!may[@]}"; do
  [ -d "$folder" ] || continue
  while IFS=: read -r file line include; do
    used=${include#*\"}
    used=${used%%/*}
    if [[ " ${may[$folder]} " != *" $used "* ]]; then
      echo "$file:$line: $folder/ may not include $used/ (${include})"
      broken=1
    fi
  done < <(grep -rnE '^#include "[a-z0-9_]+/' "$folder" --include='*.cpp' --include='*.h' || true)
done
exit $broken
