#!/usr/bin/env bash
# What parsing a large key script costs: peak memory and time for two generated 100 MB
# scripts, one quoted string of 100M characters and 100 MB of everyday tokens. The program
# parses the script, then stops at an unknown display, so only the parse is measured.
# usage: bench/key_script_memory.sh [PROGRAM]   (default build/viewer/tvkview)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
program=${1:-$top/build/viewer/tvkview}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work" <<'PY'
import sys
size = 100 * 1024 * 1024
open(sys.argv[1] + "/quoted.keys", "w").write('"' + "a" * (size - 2) + '"')
line = 'Up Down "xy" Enter wait:5 F1\n'  # 6 keystrokes
open(sys.argv[1] + "/tokens.keys", "w").write(line * (size // len(line)))
PY
for script in quoted tokens; do
  if [ $script = quoted ]; then keys=$((100 * 1024 * 1024 - 2)); else keys=$((100 * 1024 * 1024 / 29 * 6)); fi
  /usr/bin/time -f "%M %e" -o "$work/time" "$program" --display=none-such \
    --keys="$work/$script.keys" 2>/dev/null || true
  read -r kb seconds < <(tail -n 1 "$work/time")
  echo "$script: $keys keystrokes, peak $((kb / 1024)) MB, $seconds s"
done
