#!/usr/bin/env bash
# Installs what the build needs (Debian/Ubuntu), then configures and builds into $BUILD_DIR.
# TVK_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(build-essential cmake pkg-config libgtest-dev libbenchmark-dev libsdl2-dev libpng-dev
          libncurses-dev ncurses-term vgabios tmux xvfb xauth libvterm-dev dosfstools fusefat)
# CXX=clang++ builds with clang (Debian's clang package).
case "${CXX:-}" in clang++*) packages+=(clang) ;; esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

BUILD_DIR=${BUILD_DIR:-$top/build}
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVK_WERROR=ON)
if [ "${TVK_SANITIZE:-0}" = 1 ]; then
  flags+=(-DTVK_SANITIZE=ON -DTVK_BENCH=OFF)
fi
cmake -S "$top" -B "$BUILD_DIR" "${flags[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"
