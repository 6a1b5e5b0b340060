#!/usr/bin/env bash
# Builds the Debian packages tvkview_VERSION_ARCH.deb and tvkview-window_VERSION_ARCH.deb into
# $BUILD_DIR (build-deb/): a build for /usr with the settings in /etc, whose programs look for
# the window module only where it is installed, at the optimisation the tests run with, packed (and
# stripped) by CPack from its install. Warnings do not stop it: a newer compiler's new
# warning must not keep anyone from making the package.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$top/build-deb}
cmake -S "$top" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVK_WERROR=OFF \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_SYSCONFDIR=/etc \
  -DBUILD_TESTING=OFF -DTVK_BENCH=OFF -DTVK_MODULE_FROM_BUILD_TREE=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "${TVK_JOBS:-$(nproc)}"
cd "$BUILD_DIR"
cpack -G DEB
