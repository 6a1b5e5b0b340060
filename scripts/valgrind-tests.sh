#!/usr/bin/env bash
# Runs the tests under valgrind's memory checker: a read of memory never written, a use after
# free or a read or write past a block fails the run and names the test. Sanitizers miss the
# first kind. Left out: the tests that drive the programs in tmux or a window (other processes,
# too slow under valgrind) and the corpus ones (long); TVK_VALGRIND_FILTER takes a gtest
# filter of its own.
# usage: scripts/valgrind-tests.sh [TEST_PROGRAM...]   (default: every tests/*_test)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export BUILD_DIR=${BUILD_DIR:-$top/build}
"$top/scripts/setup.sh" >/dev/null  # valgrind is among its packages

filter=${TVK_VALGRIND_FILTER:--*Tmux*:*Xvfb*:*Corpus*:*Installed*:WindowDisplayTest.*}
programs=("$@")
if [ ${#programs[@]} -eq 0 ]; then
  for p in "$BUILD_DIR"/tests/*_test; do
    case "$(basename "$p")" in *tmux_test | display_window_test) continue ;; esac
    programs+=("$p")
  done
fi

logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
run_one() {
  local program=$1 logs=$2 filter=$3
  local name
  name=$(basename "$program")
  if valgrind -q --error-exitcode=99 --track-origins=yes --leak-check=no \
      --suppressions=/dev/null "$program" --gtest_filter="$filter" --gtest_brief=1 \
      >"$logs/$name.log" 2>&1; then
    echo "ok      $name"
  else
    echo "FAILED  $name"
    touch "$logs/$name.failed"
  fi
}
export -f run_one
printf '%s\n' "${programs[@]}" |
  xargs -P "$(nproc)" -I{} bash -c 'run_one "$@"' _ {} "$logs" "$filter"

failed=0
for f in "$logs"/*.failed; do
  [ -e "$f" ] || continue
  failed=1
  log=${f%.failed}.log
  echo "=== $(basename "${log%.log}")"
  cat "$log"
done
exit $failed
