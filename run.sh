#!/usr/bin/env bash
# Installs what the program needs, builds the program alone, and starts it.
set -euo pipefail
cd "$(dirname "$0")"
./setup.sh program
exec "${BUILD_DIR:-build}/bin/malvek" "$@"
