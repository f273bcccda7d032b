#!/usr/bin/env bash
# The include check passes on the tree and fails on copies of it with one
# include planted that breaks the order: app/ included from below, a folder
# of the same rank, a folder to the right, a Qt header in a Qt-free folder.
set -euo pipefail
src="$(cd "$(dirname "$0")/../.." && pwd)"
check="$src/tools/check-includes.sh"
"$check" "$src" >/dev/null
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
plants=(
  'session/List.h|#include "app/Unit1.h"'
  'mpegaudio/MPEGAudio.h|#include "mp3tag/MP3Tag.h"'
  'platform/Path.cpp|#include "session/List.h"'
  'tools/trackmill-tag.cpp|#include "remote/MP3Remote.h"'
  'id3v2/ID3v2Tag.h|#include <QString>'
)
for plant in "${plants[@]}"; do
  file="${plant%%|*}" line="${plant#*|}"
  rm -rf "$scratch/tree" && mkdir "$scratch/tree"
  for folder in platform id3v1 mpegaudio mp3tag id3v2 filescan session tools remote vumeter widgets app; do
    [[ -d "$src/$folder" ]] && cp -r "$src/$folder" "$scratch/tree/"
  done
  echo "$line" >>"$scratch/tree/$file"
  if out=$("$check" "$scratch/tree" 2>&1); then
    echo "not caught: $line in $file" >&2
    exit 1
  fi
  grep -q "^$file:" <<<"$out" || { echo "wrong report for $file: $out" >&2; exit 1; }
done
echo "every planted include was caught"
