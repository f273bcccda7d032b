#!/usr/bin/env bash
# Playing time of a collection, as whole processes on a warm page cache:
#   trackmill-info -t '%FN% %D% %BR%' over every .mp3 file of CORPUS
# against (a) the floor: open, fstat, 4 KiB at the start, 4 KiB at the end,
# close, for each file (mpegaudio_floor_read), and (b) TagLib's Fast read of
# the same files (mpegaudio_taglib_times); then one run of trackmill-info over
# 1,000 copies of a file with a 618 KB picture in its ID3v2 tag against one
# over 1,000 copies of the same audio without it. Best of RUNS runs each.
#
# Usage: bench/mpegaudio/playing-time-bench.sh BUILD_DIR CORPUS [RUNS]
#   BUILD_DIR  a build with -DTRACKMILL_BENCH=ON (e.g. build/bench)
#   CORPUS     a folder of MP3 files (bench/corpus/make-realistic-corpus.sh)
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR CORPUS [RUNS]}
corpus=${2:?usage: $0 BUILD_DIR CORPUS [RUNS]}
runs=${3:-7}
info=$build/tools/trackmill-info
floor=$build/bench/mpegaudio/mpegaudio_floor_read
taglib=$build/bench/mpegaudio/mpegaudio_taglib_times
for p in "$info" "$floor" "$taglib"; do
  [ -x "$p" ] || { echo "missing $p (build with -DTRACKMILL_BENCH=ON and libtag1-dev)" >&2; exit 1; }
done

corpus=$(realpath "$corpus") # absolute paths: no current folder looked up per file
work=$(mktemp -d /tmp/trackmill-playing-time-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Hidden folders (a generator's sources) are left out.
find "$corpus" -mindepth 1 \( -type d -name '.*' -prune \) -o -type f -iname '*.mp3' -print0 | sort -z >"$work/list"
sync # files still being written back would be read slower
count=$(tr -cd '\0' <"$work/list" | wc -c)
[ "$count" -gt 0 ] || { echo "no .mp3 files under $corpus" >&2; exit 1; }

# One run of command number $1 (of the commands set up below) over its list.
run_one() {
  local -n cmd=cmd$1
  xargs -0 -a "${cmd[0]}" "${cmd[@]:1}" >/dev/null 2>&1 || true
}

# Best wall time in microseconds of each of commands 0..$1-1, the runs
# interleaved so that a change in the machine's load meets all of them;
# leaves them in best0, best1, ...
best_of() {
  local n=$1 i k t0 t1 us
  for ((k = 0; k < n; k++)); do
    run_one "$k" # warms the page cache
    printf -v "best$k" '%s' 999999999
  done
  for ((i = 0; i < runs; i++)); do
    for ((k = 0; k < n; k++)); do
      t0=$(date +%s%N)
      run_one "$k"
      t1=$(date +%s%N)
      us=$(((t1 - t0) / 1000))
      local -n best=best$k
      if [ "$us" -lt "$best" ]; then best=$us; fi
      unset -n best
    done
  done
}

ratio() { # name own_us peer_us goal
  awk -v n="$1" -v a="$2" -v b="$3" -v g="$4" 'BEGIN {
    r = a / b; printf "ratio %s: %.2f (%.1f ms / %.1f ms; goal <= %s) %s\n", n, r, a / 1000, b / 1000, g, (r <= g ? "met" : "MISSED") }'
}

echo "corpus: $corpus, $count files, best of $runs runs"
cmd0=("$work/list" "$info" -t '%FN% %D% %BR%')
cmd1=("$work/list" "$floor")
cmd2=("$work/list" "$taglib")
best_of 3
ratio "trackmill-info / floor" "$best0" "$best1" 1.5
ratio "trackmill-info / TagLib Fast" "$best0" "$best2" 0.4

# The same audio with and without a 618 KB picture, 1,000 copies each.
lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian -b 320 --cbr \
  <(head -c $((44100 * 4 * 5)) /dev/zero) "$work/plain.mp3"
cp "$work/plain.mp3" "$work/picture.mp3"
/usr/bin/python3 - "$work/picture.mp3" <<'PY'
import sys
from mutagen.id3 import ID3, APIC
data = bytes((i * 7919 + (i >> 7)) & 0xFF for i in range(618 * 1024))
t = ID3()
t.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="Cover", data=data))
t.save(sys.argv[1])
PY
mkdir "$work/with" "$work/without"
for i in $(seq 1 1000); do
  cp "$work/picture.mp3" "$work/with/$i.mp3"
  cp "$work/plain.mp3" "$work/without/$i.mp3"
done
sync
find "$work/with" -type f -print0 | sort -z >"$work/with.list"
find "$work/without" -type f -print0 | sort -z >"$work/without.list"
runs=$((runs * 3)) # short runs: more of them
cmd0=("$work/with.list" "$info" -t '%FN% %D% %BR%')
cmd1=("$work/without.list" "$info" -t '%FN% %D% %BR%')
best_of 2
ratio "1,000 files with a 618 KB picture / without" "$best0" "$best1" 1.3
