#!/usr/bin/env bash
# Makes the Debian packages with CPack from a build configured as any build is (for
# cmake --install into /usr/local unless told otherwise) and checks that every file they
# hold installs under /usr, none under /usr/local.
# Usage: package_prefix_test.sh BUILD_DIR   (exit 77, skipped, without dpkg-deb or dpkg-shlibdeps)
set -euo pipefail
build=$1
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tvk-package.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$scratch" >"$scratch/log" 2>&1; then
  cat "$scratch/log" >&2
  exit 1
fi
debs=("$scratch"/*.deb)
[ -e "${debs[0]}" ] || { echo "FAIL: cpack made no package" >&2; exit 1; }
status=0
for deb in "${debs[@]}"; do
  outside=$(dpkg-deb -c "$deb" | awk '{print $6}' |
            awk '$0 != "./" && ($0 !~ /^\.\/usr\// || $0 ~ /^\.\/usr\/local\//)')
  if [ -n "$outside" ]; then
    echo "FAIL: $(basename "$deb") installs outside /usr:" >&2
    echo "$outside" >&2
    status=1
  fi
done
exit $status
