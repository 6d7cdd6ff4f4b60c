#!/usr/bin/env bash
# Installs what the build needs (Debian 12, as root) and builds into build/.
#   ./setup.sh program   the program alone: malvek, its reading child, assets and translations
#   ./setup.sh all       that and every test and benchmark, with what they need installed too
# Quick when nothing changed: apt is skipped when every package is present.
set -euo pipefail
cd "$(dirname "$0")"

what="${1:-all}"
case "$what" in
  program|all) ;;
  *) echo "usage: $0 [program|all]" >&2; exit 2 ;;
esac

PACKAGES=(
  cmake ninja-build pkg-config g++ qt6-base-dev qt6-translations-l10n fonts-dejavu-core fonts-liberation2
  libquazip1-qt6-dev libxlsxwriter-dev libfreexl-dev libpoppler-cpp-dev libpoppler-private-dev
  libboost-dev libsqlite3-dev libsqlitecpp-dev libssl-dev
  fonts-paratype fonts-roboto-unhinted fonts-dejavu-extra   # open stand-ins for the Windows faces
)
if [ "$what" = all ]; then
  PACKAGES+=(
    libgtest-dev libgmock-dev   # the tests
    xvfb xauth poppler-utils    # the tests' X server and the look at written PDFs
    libbenchmark-dev   # Google Benchmark, for the speed measurements in bench/
    xdotool            # drives the real window in bench/outside_freeze.sh
  )
fi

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
# The tests and benchmarks are configured once their libraries are there: a folder first made for
# the program alone is configured again for the whole build.
if [ ! -f "$BUILD_DIR/build.ninja" ] ||
   { [ "$what" = all ] && ! grep -q '^MALVEK_TESTS_CONFIGURED:INTERNAL=ON' "$BUILD_DIR/CMakeCache.txt"; }; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DMALVEK_WERROR=ON
fi
if [ "$what" = program ]; then
  cmake --build "$BUILD_DIR" --target malvek
else
  cmake --build "$BUILD_DIR"
fi
