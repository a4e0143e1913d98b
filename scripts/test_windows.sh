#!/usr/bin/env bash
# Cross-builds the two libraries, the simulated scanner and their tests for Windows
# (cmake/mingw-w64.cmake) into ./build-windows (or $VANTREL_WINDOWS_BUILD_DIR) and runs the tests
# under Wine, headless, in a Wine prefix of the build folder; ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
build_dir=${VANTREL_WINDOWS_BUILD_DIR:-build-windows}
mkdir -p "$build_dir"

# Debian keeps Wine's programs off the PATH.
export PATH="/usr/lib/wine:$PATH"
export WINEPREFIX="$(cd "$build_dir" && pwd)/wine-prefix"
mkdir -p "$WINEPREFIX"
export WINEDEBUG=-all
# No window, and no offer to install Wine's .NET and HTML engines.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES="mscoree,mshtml="

# One server for every test program (without it each one waits seconds for its own), started
# before the build, whose test discovery runs the programs already; it ends with this script.
# The prefix's own services keep running in it, so they are started here, with their output
# away from the pipes that ctest reads.
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wineserver -p </dev/null >/dev/null 2>&1
wine64 wineboot --init </dev/null >/dev/null 2>&1

if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build_dir" --parallel "$(nproc)"
# Under a heavily loaded machine Wine now and then fails to start a test program at all (it ends
# within 0.02 s, before the program's first line of output): a failed case gets one more run. A
# fault of the code still fails both, and the Linux run repeats nothing.
ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)" --timeout 120 \
  --repeat until-pass:2 </dev/null
