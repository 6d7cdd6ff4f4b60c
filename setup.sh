#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root) and builds into build/.
# Quick when nothing changed: apt is skipped when every package is present.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
  cmake ninja-build pkg-config g++ qt6-base-dev qt6-translations-l10n fonts-dejavu-core fonts-liberation2
  libquazip1-qt6-dev libxlsxwriter-dev libfreexl-dev libpoppler-cpp-dev libpoppler-private-dev
  libboost-dev libsqlite3-dev libsqlitecpp-dev libssl-dev libgtest-dev libgmock-dev
  xvfb xauth poppler-utils
  fonts-paratype fonts-roboto-unhinted fonts-dejavu-extra   # open stand-ins for the Windows faces
  libbenchmark-dev   # Google Benchmark, for the speed measurements in bench/
  xdotool            # drives the real window in bench/outside_freeze.sh
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

BUILD_DIR="${BUILD_DIR:-build}"
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMALVEK_WERROR=ON
fi
cmake --build "$BUILD_DIR"
