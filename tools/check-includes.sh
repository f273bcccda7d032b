#!/usr/bin/env bash
# Checks the include order of the house: a folder may include only folders
# left of it, and nothing includes app/.
#   Qt-free: platform < id3v1 < mpegaudio, mp3tag < id3v2 < filescan (FilesScn)
#            < session < tools
#   Qt:      every Qt-free folder < filescan (DirChooser), remote, vumeter,
#            widgets < app
# A Qt-free folder includes no Qt header either. tests/, bench/ and fuzz/
# are exempt. Usage: tools/check-includes.sh [ROOT] (default: the tree this
# script is in). Prints every include that breaks the order and fails.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"

# The rank of a part of the tree; a file may include ranks below its own.
# Folders of one rank do not include each other. DirChooser is the Qt part of
# filescan/.
rank_of() {
  case "$1" in
    platform/*) echo 0 ;;
    id3v1/*) echo 1 ;;
    mpegaudio/*) echo 2 ;;
    mp3tag/*) echo 2 ;;
    id3v2/*) echo 3 ;;
    filescan/DirChooser*) echo 7 ;;
    filescan/*) echo 4 ;;
    session/*) echo 5 ;;
    tools/*) echo 6 ;;
    remote/* | vumeter/* | widgets/*) echo 7 ;;
    app/*) echo 8 ;;
    *) echo "" ;;
  esac
}

folder_of() {
  case "$1" in
    filescan/DirChooser*) echo DirChooser ;;
    *) echo "${1%%/*}" ;;
  esac
}

failures=0
while IFS= read -r file; do
  from_rank=$(rank_of "$file")
  [[ -z "$from_rank" ]] && continue
  from_folder=$(folder_of "$file")
  while IFS=: read -r line text; do
    if [[ "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      target="${BASH_REMATCH[1]}"
      to_rank=$(rank_of "$target")
      [[ -z "$to_rank" ]] && continue # a header of the file's own folder or of a test
      to_folder=$(folder_of "$target")
      [[ "$to_folder" == "$from_folder" ]] && continue
      if [[ "$to_folder" == app || "$to_rank" -ge "$from_rank" ]]; then
        echo "$file:$line: includes $target, which is not below $from_folder"
        failures=$((failures + 1))
      fi
    elif [[ "$from_rank" -le 6 && "$text" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<(Q[A-Za-z]*|qt[A-Za-z0-9]*/[^\>]*)\> ]]; then
      echo "$file:$line: includes the Qt header <${BASH_REMATCH[1]}> in a Qt-free folder"
      failures=$((failures + 1))
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file" || true)
done < <(find platform id3v1 mpegaudio mp3tag id3v2 filescan session tools remote vumeter widgets app \
           -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort)

if [[ $failures -gt 0 ]]; then
  echo "$failures includes break the order of the house" >&2
  exit 1
fi
echo "includes follow the order of the house"
