#!/usr/bin/env bash
# Installs what the program needs, builds it and starts it, with the files,
# folders and playlists given: ./run.sh [FILE | FOLDER | PLAYLIST.m3u]...
set -euo pipefail
# Relative arguments name places in the caller's folder.
args=()
for a in "$@"; do
  case "$a" in
    /* | -*) args+=("$a") ;;
    *) args+=("$PWD/$a") ;;
  esac
done
cd "$(dirname "$0")"
. tools/packages.sh
# shellcheck disable=SC2086
trackmill_ensure_packages $TRACKMILL_BUILD_PACKAGES $TRACKMILL_RUN_PACKAGES

cmake -S . -B build/plain -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/plain -j"$(nproc)"

exec tools/start-window.sh build/plain/app/trackmill ${args[@]+"${args[@]}"}
