#!/usr/bin/env bash
# A deterministic collection for the playing-time benchmark, made with lame
# and mutagen: 13 kinds of file (CBR with and without an Info header, VBR and
# ABR with Xing headers, MPEG-2 and 2.5, ID3v1 only, ID3v2 with and without
# cover pictures of 30 KB to 600 KB, APEv2), each 30 s of the same tones,
# copied to COUNT files (default 5,000) in folders of 100.
#
# Usage: bench/mpegaudio/make-playing-time-corpus.sh OUTDIR [COUNT]
set -euo pipefail
out=${1:?usage: $0 OUTDIR [COUNT]}
count=${2:-5000}
mkdir -p "$out/.src"
src=$out/.src
/usr/bin/python3 - "$src/tone.raw" <<'PY'
import math, struct, sys
rate, seconds = 44100, 30
with open(sys.argv[1], "wb") as f:
    for i in range(rate * seconds):
        t = i / rate
        l = int(9000 * math.sin(2 * math.pi * (220 + 40 * math.sin(t)) * t))
        r = int(7000 * math.sin(2 * math.pi * 330 * t) * (0.2 + 0.8 * abs(math.sin(t / 3))))
        f.write(struct.pack("<hh", l, r))
PY
enc() { # name lame-args...
  local name=$1
  shift
  lame --quiet -r -s 44.1 --bitwidth 16 --signed --little-endian "$@" "$src/tone.raw" "$src/$name.mp3"
}
tags=(--tt "A Title" --ta "An Artist" --tl "An Album" --ty 2001 --tn 3 --tg Rock)
enc cbr128 -b 128 --cbr "${tags[@]}" --id3v1-only
enc cbr192 -b 192 --cbr -t "${tags[@]}" --id3v1-only
enc cbr320 -b 320 --cbr "${tags[@]}" --add-id3v2
enc v0 -V 0 "${tags[@]}" --add-id3v2
enc v2 -V 2 "${tags[@]}" --add-id3v2
enc v2b -V 2 "${tags[@]}" --id3v1-only
enc v5 -V 5 "${tags[@]}" --add-id3v2
enc abr -m j --abr 160 "${tags[@]}" --add-id3v2
enc mpeg2 -V 4 --resample 22.05 "${tags[@]}" --add-id3v2
enc mpeg25 -V 6 --resample 11.025 "${tags[@]}" --id3v1-only
cp "$src/v2.mp3" "$src/v2pic.mp3"
cp "$src/cbr320.mp3" "$src/cbr320pic.mp3"
cp "$src/v0.mp3" "$src/v0ape.mp3"
/usr/bin/python3 - "$src" <<'PY'
import sys
from mutagen.id3 import ID3, APIC
from mutagen.apev2 import APEv2
src = sys.argv[1]
def picture(size):
    return bytes((i * 7919 + (i >> 7)) & 0xFF for i in range(size))
for name, size in (("v2pic", 30 * 1024), ("cbr320pic", 600 * 1024)):
    t = ID3(f"{src}/{name}.mp3")
    t.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="Cover", data=picture(size)))
    t.save()
a = APEv2()
a["Title"] = "A Title"
a["Artist"] = "An Artist"
a.save(f"{src}/v0ape.mp3")
PY
kinds=(cbr128 cbr192 cbr320 v0 v2 v2b v5 abr mpeg2 mpeg25 v2pic cbr320pic v0ape)
for ((i = 0; i < count; i++)); do
  folder=$out/folder$((i / 100))
  mkdir -p "$folder"
  cp "$src/${kinds[i % ${#kinds[@]}]}.mp3" "$folder/track$i.mp3"
done
echo "$count files in $out"
