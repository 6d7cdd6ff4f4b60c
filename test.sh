#!/usr/bin/env bash
# Installs what is missing, builds everything (the program, the tests, the benchmarks), and runs
# every test.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh all
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "${BUILD_DIR:-build}" --output-on-failure --no-tests=error -j "$(nproc)" --timeout 300
