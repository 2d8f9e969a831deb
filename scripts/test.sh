#!/usr/bin/env bash
# Builds and runs every test, headless; then builds the fuzz targets with Clang and runs each
# for a short, bounded time (scripts/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
echo "== running tests"
export QT_QPA_PLATFORM=offscreen
(cd build && ctest --output-on-failure -j"$(nproc)")
bash scripts/fuzz.sh
