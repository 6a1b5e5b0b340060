#!/usr/bin/env bash
# Builds every fuzz target (fuzz/*_fuzz.cpp) with clang, libFuzzer, ASan and UBSan into
# build-fuzz/ and runs each for SECONDS (default 30) on its seeds. A finding fails the run;
# its input is kept in build-fuzz/findings/. The corpus each target grows stays in
# build-fuzz/corpus/TARGET/ for the next run.
#
# A new target needs nothing here: put it in fuzz/ (see fuzz/CMakeLists.txt) and its seed
# files in fuzz/seeds/TARGET/; fixture_seeds below adds seeds made from the project's own
# files where a target reads such files.
#
# usage: scripts/fuzz.sh [SECONDS] [TARGET...]
#   scripts/fuzz.sh 3600 sauce_fuzz      one target for an hour
#   TVK_FUZZ_JOBS=4 scripts/fuzz.sh 600  four targets at a time, ten minutes each
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-30}
[ $# -gt 0 ] && shift
build=${TVK_FUZZ_BUILD_DIR:-$top/build-fuzz}
jobs=${TVK_FUZZ_JOBS:-1}

if ! command -v clang++ >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends clang
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DTVK_FUZZ=ON -DBUILD_TESTING=OFF \
  -DTVK_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_targets

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for src in "$top"/fuzz/*_fuzz.cpp; do targets+=("$(basename "$src" .cpp)"); done
fi

# Seeds from the project's own files, for the targets that read such files.
fixture_seeds() {
  local target=$1 dir=$2 f
  case "$target" in
    sauce_fuzz)
      cp "$top"/art/*.TVK "$dir"/ ;;
    renderer_fuzz)  # eight bytes of renderer state, then the file
      for f in "$top"/art/*.TVK; do
        { head -c 8 /dev/zero; cat "$f"; } >"$dir/$(basename "$f")"
      done ;;
    key_script_fuzz)  # the key scripts of the README's screenshots
      awk '/<<.KEYS.$/ {n++; out=sprintf("%s/screenshots-%d.keys", dir, n); next}
           /^KEYS$/ {out=""; next}
           out != "" {print > out}' dir="$dir" "$top/docs/screenshots.sh" ;;
    dos_path_fuzz | dos_file_fuzz)
      local made
      made=$(mktemp -d)
      python3 "$top/fuzz/dos_seeds.py" "$made" >/dev/null
      cp "$made/$target"/* "$dir"/
      rm -rf "$made" ;;
  esac
}

export build seconds top
export -f fixture_seeds
run_target() {
  local target=$1
  local binary=$build/fuzz/$target corpus=$build/corpus/$target log=$build/logs/$target.log
  if [ ! -x "$binary" ]; then
    echo "$target: not built"
    return 1
  fi
  mkdir -p "$corpus" "$build/findings" "$build/logs"
  [ -d "$top/fuzz/seeds/$target" ] && cp -r "$top/fuzz/seeds/$target"/. "$corpus"/
  fixture_seeds "$target" "$corpus"
  local status=0
  "$binary" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" "$corpus" >"$log" 2>&1 || status=$?
  local runs
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  if [ $status -eq 0 ]; then
    echo "$target: ${runs:-?} runs in ${seconds} s, $(ls "$corpus" | wc -l) inputs in the corpus, no findings"
  else
    echo "$target: FINDING after ${runs:-?} runs (status $status); log $log"
    grep -E "^(==[0-9]+==|SUMMARY|artifact_prefix|Test unit written)" "$log" | head -20
  fi
  return $status
}
export -f run_target

printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$1"' _ {}
