#!/usr/bin/env bash
# Builds everything (like test.sh) and runs the benchmarks; extra arguments go to each of them
# (e.g. --benchmark_filter=DriverGrab).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build_dir=${VANTREL_BUILD_DIR:-build}
for bench in "$build_dir"/bin/*_bench; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" "$@"
done
