#!/usr/bin/env bash
# Setting the artist on 2,000 files against mid3v2, in one run, interleaved.
# The files (0.3 to 4 MB in 20 folders; half with an ID3v2.3 tag, 100 of
# those with a 300 KB picture, all with an ID3v1 block) are cut from one lame
# encoding and tagged with mutagen. Two kinds of rounds:
# - create: on fresh copies, `trackmill-tag --v2 create --artist A` (so the
#   untagged half gets a tag: whole files) against `mid3v2 -a A` followed by
#   `sync FILE...`; mid3v2 alone is its first phase;
# - retag: the same files again with a new artist of the same length (every
#   file has its tag now: the change fits its page).
# An optional second tagger (OLD, e.g. a build of an earlier commit) runs in
# the same rounds. Every timed command starts after a `sync`, so no tool pays
# for another's dirty pages. Prints each round and the ranges of the ratios.
# Usage: bench/id3v2/batch-bench.sh TRACKMILL_TAG [OLD_TRACKMILL_TAG] [RETAG_ROUNDS] [CREATE_ROUNDS]
set -euo pipefail
tag=$1
old=${2:-}
retag_rounds=${3:-4}
create_rounds=${4:-2}
py=/usr/bin/python3 # Debian's, with python3-mutagen
dir=$(mktemp -d "${BENCH_DIR:-/var/tmp}/trackmill-batch-XXXXXX")
trap 'rm -rf "$dir"' EXIT

# 250 s of noise at 128 kbit/s: a 4 MB stream to cut the files from.
head -c $((44100 * 4 * 250)) /dev/urandom | lame --quiet -r -s 44.1 --bitwidth 16 -b 128 - "$dir/base.mp3"

"$py" - "$dir" <<'PY'
import os, random, sys
from mutagen.id3 import ID3, TIT2, TPE1, TALB, TRCK, APIC
root = sys.argv[1]
base = open(os.path.join(root, "base.mp3"), "rb").read()
rng = random.Random(34)
picture = bytes(rng.getrandbits(8) for _ in range(300 * 1024))
pristine = os.path.join(root, "pristine")
pictures = 0
for i in range(2000):
    folder = os.path.join(pristine, "d%02d" % (i % 20))
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, "%04d.mp3" % i)
    size = rng.randint(300 * 1024, 4 * 1024 * 1024)
    with open(path, "wb") as f:
        f.write(base[:size])
    if i % 2 == 0:
        tags = ID3()
        tags.add(TIT2(encoding=1, text="Title %d" % i))
        tags.add(TPE1(encoding=1, text="Artist %d" % (i % 7)))
        tags.add(TALB(encoding=1, text="Album %d" % (i % 20)))
        tags.add(TRCK(encoding=1, text=str(i % 12 + 1)))
        if i % 20 == 0:
            tags.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=picture))
            pictures += 1
        tags.save(path, v2_version=3, v1=2)
    else:
        block = bytearray(128)
        block[0:3] = b"TAG"
        name = ("Song %d" % i).encode()
        block[3:3 + len(name)] = name
        block[127] = 12
        with open(path, "ab") as f:
            f.write(bytes(block))
print("2000 files, %d with a picture, %.2f GB" % (pictures, sum(
    os.path.getsize(os.path.join(d, n)) for d, _, ns in os.walk(pristine) for n in ns) / 1e9), file=sys.stderr)
PY

now() { date +%s%N; }
ms() { echo $((($2 - $1) / 1000000)); }
fresh() { rm -rf "$dir/$1"; cp -a "$dir/pristine" "$dir/$1"; sync; }
files() { find "$dir/$1" -name '*.mp3' | sort; }

declare -A ratio_sync ratio_alone ratio_old
run_round() { # kind round artist
    local kind=$1 r=$2 artist=$3
    mapfile -t t_files < <(files t)
    mapfile -t m_files < <(files m)
    sync
    local a b c d
    a=$(now); "$tag" --v2 create --artist "$artist" "${t_files[@]}"; b=$(now)
    local own=$(ms "$a" "$b")
    sync
    a=$(now); mid3v2 -a "$artist" "${m_files[@]}"; b=$(now); sync "${m_files[@]}"; c=$(now)
    local alone=$(ms "$a" "$b") synced=$(ms "$a" "$c")
    local line="$kind $r: trackmill-tag ${own} ms, mid3v2 ${alone} ms, mid3v2 + sync ${synced} ms"
    ratio_sync[$kind]+="$(awk -v x="$own" -v y="$synced" 'BEGIN{printf "%.2f ", x/y}')"
    ratio_alone[$kind]+="$(awk -v x="$own" -v y="$alone" 'BEGIN{printf "%.2f ", x/y}')"
    if [[ -n $old ]]; then
        mapfile -t o_files < <(files o)
        sync
        a=$(now); "$old" --v2 create --artist "$artist" "${o_files[@]}"; d=$(now)
        local older=$(ms "$a" "$d")
        line+=", old trackmill-tag ${older} ms"
        ratio_old[$kind]+="$(awk -v x="$older" -v y="$synced" 'BEGIN{printf "%.2f ", x/y}')"
    fi
    echo "$line"
}

for ((r = 1; r <= create_rounds; r++)); do
    fresh t; fresh m
    [[ -n $old ]] && fresh o
    run_round create "$r" "Artist C$r"
done
for ((r = 1; r <= retag_rounds; r++)); do
    run_round retag "$r" "Artist R$r"
done

range() { printf '%s\n' $1 | sort -n | awk 'NR==1{lo=$1} {hi=$1} END{printf "%s-%s", lo, hi}'; }
for kind in create retag; do
    [[ -n ${ratio_sync[$kind]:-} ]] || continue
    echo "$kind: trackmill-tag / (mid3v2 + sync) $(range "${ratio_sync[$kind]}") x (goal at most 1.0)," \
         "/ mid3v2 $(range "${ratio_alone[$kind]}") x (goal at most 2)"
    [[ -n $old ]] && echo "$kind: old trackmill-tag / (mid3v2 + sync) $(range "${ratio_old[$kind]}") x"
done
