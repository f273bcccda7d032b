#!/usr/bin/env bash
# Takes a screenshot of the main window under Xvfb and saves it as
# docs/screenshot.png (or the file given). Builds what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-docs/screenshot.png}"
build="${TRACKMILL_BUILD_DIR:-build/plain}"
. tools/packages.sh
trackmill_ensure_packages xvfb xauth fonts-liberation
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target app_screenshot -j"$(nproc)" >/dev/null
mkdir -p "$(dirname "$out")"
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 800x600x24 -dpi 96" "$build/tests/app/app_screenshot" "$out"
echo "saved $out"
