#!/usr/bin/env bash
# Installs what the build needs, then configures and builds into $BUILD_DIR.
# Usage: scripts/setup.sh [TARGET...]   with targets, only those and what they need are built
# (run-viewer builds tvkview alone); without, everything: programs, tests and benchmarks.
# TVK_SANITIZE=1 builds with AddressSanitizer and UndefinedBehaviorSanitizer.
# On Debian and Ubuntu the missing packages are installed (with sudo when not root); on other
# systems the tools and libraries are looked for, and what is missing is named.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
targets=("$@")

# What the two programs need to build and run, then what the tests and benchmarks add.
program_packages=(build-essential cmake pkg-config libncurses-dev libsdl2-dev libpng-dev vgabios
                  libarchive-dev)
test_packages=(libgtest-dev libbenchmark-dev ncurses-term locales tmux xvfb xauth libvterm-dev dosfstools
               fusefat valgrind)
packages=("${program_packages[@]}")
[ ${#targets[@]} -eq 0 ] && packages+=("${test_packages[@]}")
# CXX=clang++ builds with clang (Debian's clang package).
case "${CXX:-}" in clang++*) packages+=(clang) ;; esac

# Without dpkg and apt: the tools, and the libraries as pkg-config knows them.
check_by_hand() {
  local missing=() cxx=${CXX:-c++}
  command -v cmake >/dev/null || missing+=("cmake (3.25 or later)")
  command -v "$cxx" >/dev/null || missing+=("a C++20 compiler ($cxx; or set CXX)")
  command -v make >/dev/null || missing+=("make")
  if command -v pkg-config >/dev/null; then
    local libs=(tinfo sdl2 libpng)
    [ ${#targets[@]} -eq 0 ] && libs+=(gtest)
    for lib in "${libs[@]}"; do
      pkg-config --exists "$lib" || missing+=("the $lib library with its headers ($lib.pc)")
    done
  else
    missing+=("pkg-config")
  fi
  if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: there is no dpkg and apt-get here to install what the build needs, and these" >&2
    echo "are missing:" >&2
    printf '  - %s\n' "${missing[@]}" >&2
    echo "Install them with your system's package manager, then run this again." >&2
    exit 1
  fi
}

if command -v dpkg-query >/dev/null && command -v apt-get >/dev/null; then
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
else
  check_by_hand
fi

BUILD_DIR=${BUILD_DIR:-$top/build}
flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVK_WERROR=ON)
if [ "${TVK_SANITIZE:-0}" = 1 ]; then
  flags+=(-DTVK_SANITIZE=ON -DTVK_BENCH=OFF)
fi
cmake -S "$top" -B "$BUILD_DIR" "${flags[@]}" >/dev/null
target_flags=()
for t in "${targets[@]}"; do target_flags+=(--target "$t"); done
cmake --build "$BUILD_DIR" -j "$(nproc)" "${target_flags[@]}"
