#!/usr/bin/env bash
# The first start of ./run-viewer on a fresh clone: seconds from the command to the viewer's
# end on a one-key script (Esc), for each revision given, taken in turn ROUNDS times (default
# 2) so that the machine's load falls on all alike. Builds on CPUS cores (default 0-5, so
# -j6), without ccache. Compare the ratio of one run, not figures of different runs.
# Usage: bench/first_start.sh REV...      e.g. bench/first_start.sh 87b057a main
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && git rev-parse --show-toplevel)
cpus=${CPUS:-0-5}
rounds=${ROUNDS:-2}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tvk-first-start.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
printf 'Esc\n' >"$scratch/keys"
for round in $(seq "$rounds"); do
  for rev in "$@"; do
    dir=$scratch/clone
    rm -rf "$dir"
    git clone -q "$repo" "$dir"
    git -C "$dir" checkout -q "$rev"
    start=$(date +%s.%N)
    (cd "$dir" && CCACHE_DISABLE=1 taskset -c "$cpus" ./run-viewer --display=none \
      --keys="$scratch/keys" >/dev/null 2>&1)
    end=$(date +%s.%N)
    printf '%s round %d: %.1f s (load %s)\n' "$rev" "$round" "$(echo "$end - $start" | bc)" \
      "$(cut -d' ' -f1 /proc/loadavg)"
  done
done
