#!/usr/bin/env bash
# Configures and builds into ./build: the targets named as arguments, or everything.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
echo "== configuring"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
if [ $# -gt 0 ]; then
  echo "== building $*"
  cmake --build build -j"$(nproc)" --target "$@"
else
  echo "== building"
  cmake --build build -j"$(nproc)"
fi
