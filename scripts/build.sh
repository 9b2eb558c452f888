#!/usr/bin/env bash
# Configures and builds everything (plug-ins, standalone, tests, benchmarks)
# into ./build, Release.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${BRAK_BUILD_DIR:-build}"
JOBS="${BRAK_JOBS:-$(nproc)}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$BUILD_DIR" -j "$JOBS"
