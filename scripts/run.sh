#!/usr/bin/env bash
# Sets the machine up, builds the station and its libraries, and starts the station.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
build_dir=${VANTREL_BUILD_DIR:-build}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No screen: run on a virtual one, so the window is still real.
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$build_dir/bin/Vantrel"
fi
exec "$build_dir/bin/Vantrel"
