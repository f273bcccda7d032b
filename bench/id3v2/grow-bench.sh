#!/usr/bin/env bash
# trackmill-tag growing the ID3v2 tag of a 10 MB file (the whole file written
# anew, synced and renamed over the old one) against cp of the same file
# followed by sync of the copy, alternately, in one run; prints the medians
# and their ratio.
# Usage: bench/id3v2/grow-bench.sh path/to/trackmill-tag [rounds]
set -euo pipefail
tag=$1
rounds=${2:-15}
dir=$(mktemp -d "${TMPDIR:-/tmp}/trackmill-grow-XXXXXX")
trap 'rm -rf "$dir"' EXIT

# A 2.3 tag with a title and little padding, then 10 MB of frames.
python3 - "$dir/f.mp3" <<'PY'
import sys
frame = b"\xff\xfb\x90\x64" + b"\x55" * 413
title = b"TIT2" + (6).to_bytes(4, "big") + b"\x00\x00" + b"\x00Title"
body = title + b"\x00" * 64
size = len(body)
head = b"ID3\x03\x00\x00" + bytes([(size >> 21) & 127, (size >> 14) & 127, (size >> 7) & 127, size & 127])
with open(sys.argv[1], "wb") as f:
    f.write(head + body + frame * (10 * 1024 * 1024 // len(frame)))
PY

now() { date +%s%N; }
own=() peer=()
for ((i = 1; i <= rounds; i++)); do
    # Every round outgrows the padding the round before left.
    title=$(head -c $((i * 2000)) /dev/zero | tr '\0' 't')
    t0=$(now)
    "$tag" --v2 update --title "$title" "$dir/f.mp3"
    t1=$(now)
    cp "$dir/f.mp3" "$dir/copy.mp3"
    sync "$dir/copy.mp3"
    t2=$(now)
    rm -f "$dir/copy.mp3"
    own+=($(((t1 - t0) / 1000)))
    peer+=($(((t2 - t1) / 1000)))
done
median() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
m_own=$(median "${own[@]}")
m_peer=$(median "${peer[@]}")
echo "trackmill-tag growing the tag: median ${m_own} us; cp + sync: median ${m_peer} us"
awk -v a="$m_own" -v b="$m_peer" 'BEGIN { printf "ratio %.2f (goal at most 1.5)\n", a / b }'
