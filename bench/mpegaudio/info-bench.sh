#!/usr/bin/env bash
# trackmill-info over a corpus against its peers, whole processes, warm page
# cache, rounds interleaved (every command once per round), ratios per round:
#   --tags v1 -t '%T% %A% %D% %BR%'
#                           against the floor (mpegaudio_floor_read: open,
#                           fstat, 4 KiB at the start and at the end, and
#                           where a long ID3v2 tag ends, close)
#   -t '%T% %A% %D% %BR%'   (ID3v2 values first) against TagLib's probe of
#                           the same files (mpegaudio_taglib_times --tags:
#                           FileRef with Fast audio properties, title and
#                           artist printed)
#   the block (no -t)       against TagLib's probe
# With OTHER_INFO=PATH another trackmill-info (an earlier build) runs in the
# same rounds.
#
# Usage: bench/mpegaudio/info-bench.sh BUILD_DIR CORPUS [ROUNDS]
set -euo pipefail
build=${1:?usage: $0 BUILD_DIR CORPUS [ROUNDS]}
corpus=$(realpath "${2:?usage: $0 BUILD_DIR CORPUS [ROUNDS]}")
rounds=${3:-7}
info=$build/tools/trackmill-info
floor=$build/bench/mpegaudio/mpegaudio_floor_read
taglib=$build/bench/mpegaudio/mpegaudio_taglib_times
other=${OTHER_INFO:-}
work=$(mktemp -d /tmp/trackmill-info-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
find "$corpus" -mindepth 1 \( -type d -name '.*' -prune \) -o -type f -iname '*.mp3' -print0 | sort -z >"$work/list"
count=$(tr -cd '\0' <"$work/list" | wc -c)
templ='%T% %A% %D% %BR%'

# A command ending in " -t" gets the template as its last option.
names=("floor" "TagLib probe" "info v1 -t" "info -t" "info block")
cmds=("$floor" "$taglib --tags" "$info --tags v1 -t" "$info -t" "$info")
if [ -n "$other" ]; then
  names+=("other info v1 -t" "other info -t" "other info block")
  cmds+=("$other --tags v1 -t" "$other -t" "$other")
fi
run() { # index
  local c=${cmds[$1]}
  case "$c" in
  *" -t") xargs -0 -a "$work/list" ${c% -t} -t "$templ" >/dev/null 2>&1 || true ;;
  *) xargs -0 -a "$work/list" $c >/dev/null 2>&1 || true ;;
  esac
}
n=${#cmds[@]}
for ((k = 0; k < n; k++)); do run "$k"; done # warm
declare -A t
for ((r = 0; r < rounds; r++)); do
  for ((k = 0; k < n; k++)); do
    t0=$(date +%s%N)
    run "$k"
    t1=$(date +%s%N)
    t[$r,$k]=$(((t1 - t0) / 1000))
  done
done
echo "corpus: $corpus, $count files, $rounds rounds"
{
  for ((r = 0; r < rounds; r++)); do
    line=""
    for ((k = 0; k < n; k++)); do line+="${t[$r,$k]} "; done
    echo "$line"
  done
} | /usr/bin/python3 -c '
import statistics, sys
names = sys.argv[1].split("|")
rows = [[int(x) / 1000 for x in l.split()] for l in sys.stdin if l.strip()]
for k, name in enumerate(names):
    col = [r[k] for r in rows]
    print("  %-20s best %7.1f ms  median %7.1f ms" % (name, min(col), statistics.median(col)))
def ratio(name, own, peer, goal):
    if own >= len(names):
        return
    v = [r[own] / r[peer] for r in rows]
    print("  %-38s %.2f to %.2f (median %.2f; goal <= %s)" % (name, min(v), max(v), statistics.median(v), goal))
ratio("info --tags v1 -t / floor", 2, 0, 1.3)
ratio("info -t / TagLib probe", 3, 1, 0.5)
ratio("info block / TagLib probe", 4, 1, 1.0)
ratio("other info --tags v1 -t / floor", 5, 0, 1.3)
ratio("other info -t / TagLib probe", 6, 1, 0.5)
ratio("other info block / TagLib probe", 7, 1, 1.0)
' "$(IFS='|'; echo "${names[*]}")"
