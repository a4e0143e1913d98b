#!/usr/bin/env bash
# Configures and builds everything into ./build (or $VANTREL_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VANTREL_BUILD_DIR:-build}
generator=()
command -v ninja >/dev/null 2>&1 && generator=(-G Ninja)
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build_dir" --parallel "$(nproc)"
