#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
# shellcheck disable=SC2086
trackmill_ensure_packages $TRACKMILL_BUILD_PACKAGES $TRACKMILL_RUN_PACKAGES

cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/plain -j"$(nproc)"

if [ -x build/plain/app/trackmill ]; then
  exec tools/start-window.sh build/plain/app/trackmill
fi

# Until the window exists: the inspector on a sample it makes.
sample="${TMPDIR:-/tmp}/trackmill-sample.mp3"
if [ ! -f "$sample" ]; then
  head -c 441000 /dev/zero | lame -r -s 44.1 --bitwidth 16 -m j -b 128 --quiet \
    --tt "Sample" --ta "Trackmill" --tl "Demo" --ty 2026 --tg 12 --id3v1-only - "$sample"
fi
exec build/plain/tools/trackmill-info "$sample"
