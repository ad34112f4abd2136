#!/usr/bin/env bash
# Builds Velumio (Release, incremental) and starts it. Without a display it
# shows the program working another way and says where the results are.
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
scripts/build.sh

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/src/velumio
fi

out="${TMPDIR:-/tmp}/velumio-demo"
mkdir -p "$out"
echo "No display (DISPLAY and WAYLAND_DISPLAY are empty): showing Velumio without a window instead."
QT_QPA_PLATFORM=offscreen build/src/velumio-snapshot "$out/main-window.png"
echo "Main window rendered to: $out/main-window.png"
if [ -x build/src/cli/velumio-cli ] && build/src/cli/velumio-cli --help 2>/dev/null | grep -q -- --smooth; then
  cp resources/sample-portrait.bmp "$out/before.bmp"
  build/src/cli/velumio-cli --smooth "$out/before.bmp" -o "$out/after.bmp"
  echo "Sample portrait before smoothing: $out/before.bmp"
  echo "Sample portrait after smoothing:  $out/after.bmp"
fi
