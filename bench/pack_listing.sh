#!/usr/bin/env bash
# Listing a pack: tvkview started on zips of 10,000 and 100,000 small entries (the list shown
# with every entry's SAUCE record read, then Esc), against `unzip -l` on the same zip, wall
# time and peak memory of each, and the ratio. The zips are made in a scratch directory of
# their own, which nothing else writes to while the runs last.
#
# usage: bench/pack_listing.sh [BUILD_DIR]     (default: build)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$top/build}
tvkview=$build/viewer/tvkview
command -v unzip >/dev/null || { echo "unzip is needed" >&2; exit 1; }
scratch=$(mktemp -d /tmp/tvk-pack-listing.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
python3 - "$scratch" <<'PY'
import sys, zipfile
for n in (10000, 100000):
    with zipfile.ZipFile(f"{sys.argv[1]}/P{n}.ZIP", "w", zipfile.ZIP_DEFLATED) as z:
        for i in range(n):
            z.writestr(f"P{i:06d}.ANS", f"\x1b[1;31mpicture {i}\r\n")
PY
echo "wait:0 Esc Esc Esc" >"$scratch/esc.keys"
seconds() {  # the best of three runs' wall time, and the peak memory of the last
  local best=999 t
  for _ in 1 2 3; do
    /usr/bin/time -o "$scratch/time" -f "%e %M" "$@" >/dev/null 2>&1 || true
    t=$(tail -1 "$scratch/time")
    best=$(python3 -c "print(min($best, ${t%% *}))")
    mem=${t##* }
  done
  echo "$best $mem"
}
printf "%-8s %12s %10s %12s %10s %6s\n" entries "tvkview s" "KB" "unzip -l s" "KB" ratio
for n in 10000 100000; do
  read -r ts tm < <(seconds "$tvkview" --display=none --keys="$scratch/esc.keys" "$scratch/P$n.ZIP")
  read -r us um < <(seconds unzip -l "$scratch/P$n.ZIP")
  printf "%-8s %12s %10s %12s %10s %6s\n" "$n" "$ts" "$tm" "$us" "$um" \
    "$(python3 -c "print(f'{$ts / max($us, 0.001):.1f}')")"
done
