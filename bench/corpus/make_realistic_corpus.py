"""Realistic MP3 corpus for the benchmarks (run through make-realistic-corpus.sh).

32 sources are encoded with lame from generated sound (24 CBR, 8 VBR with a
Xing header, MPEG-1 and MPEG-2, stereo and mono), each sized to fall between
1 and 4 MB. File i of the corpus is a copy of source i % 32 (so a quarter are
VBR), tagged by a random generator seeded with i: about 30 % get an ID3v2 tag
(v2.3 or v2.4; a sixth of those a 200 to 600 KB front cover), about 8 % an
APEv2 tag and about 70 % an ID3v1 tag. Everything is deterministic: the same
count gives the same bytes. OUTDIR/corpus.tsv lists each file and what it
holds; OUTDIR/.complete marks a finished corpus, which a rerun keeps.
"""

import concurrent.futures
import math
import os
import random
import shutil
import subprocess
import sys
import tempfile
from array import array

from mutagen.apev2 import APEv2
from mutagen.id3 import APIC, COMM, ID3, TALB, TCON, TDRC, TIT2, TPE1, TRCK

SOURCES = 32
TRACKS_PER_ALBUM = 12
ALBUMS_PER_ARTIST = 4
RATE = 44100
BLOCK_SECONDS = 4

# lame arguments of each source; None as the bit rate marks VBR (sized by a
# trial encode). The input is 44.1 kHz stereo; --resample / -m m change that.
KINDS = [
    ("-b 128 -m j", 128), ("-b 128 -m j -t", 128), ("-b 192 -m j", 192), ("-b 320 -m j", 320),
    ("-b 128 -m s", 128), ("-b 256 -m j -t", 256), ("-b 160 -m j", 160), ("-b 192 -m s -t", 192),
    ("-V 0", None), ("-V 2", None),
    ("-b 128 -m j", 128), ("-b 320 -m j -t", 320), ("-b 112 -m j", 112), ("-b 192 -m j --resample 48", 192),
    ("-b 128 -m j -t", 128), ("-b 224 -m j", 224), ("-b 96 -m m", 96), ("-b 256 -m s", 256),
    ("-V 2", None), ("-V 4", None),
    ("-b 128 -m j --resample 48 -t", 128), ("-b 192 -m j", 192), ("-b 320 -m s", 320),
    ("-b 64 -m j --resample 22.05", 64), ("-b 160 -m j -t", 160), ("-b 128 -m m", 128),
    ("-V 5", None), ("-V 6", None),
    ("-b 192 -m j -t", 192), ("-b 256 -m j", 256),
    ("-V 2 --resample 22.05", None), ("-V 3 --resample 48", None),
]
assert len(KINDS) == SOURCES and sum(k[1] is None for k in KINDS) == SOURCES // 4

GENRES = ["Rock", "Pop", "Jazz", "Classical", "Blues", "Electronic", "Folk", "Metal"]


def block(seed):
    """BLOCK_SECONDS of 16-bit stereo: a few partials with a tremolo and some noise."""
    rng = random.Random(seed)
    partials = [(rng.uniform(60, 5000), rng.uniform(800, 5000), rng.uniform(0, 6.28)) for _ in range(rng.randint(3, 6))]
    noise = rng.uniform(300, 3000)
    tremolo = rng.uniform(0.2, 3.0)
    state = seed * 2654435761 % 2**32 or 1
    out = array("h")
    two_pi = 2 * math.pi
    for n in range(RATE * BLOCK_SECONDS):
        t = n / RATE
        v = sum(a * math.sin(two_pi * f * t + p) for f, a, p in partials)
        v *= 0.75 + 0.25 * math.sin(two_pi * tremolo * t)
        state = (1103515245 * state + 12345) % 2**31
        left = v + noise * (state / 2**30 - 1)
        state = (1103515245 * state + 12345) % 2**31
        right = 0.8 * v + noise * (state / 2**30 - 1)
        out.append(max(-32768, min(32767, int(left))))
        out.append(max(-32768, min(32767, int(right))))
    if sys.byteorder != "little":
        out.byteswap()
    return out.tobytes()


def encode(pcm, seconds, args, path):
    raw = path + ".raw"
    with open(raw, "wb") as f:
        left = int(seconds * RATE) * 4
        while left > 0:
            f.write(pcm[:left])
            left -= len(pcm)
    command = ["lame", "--quiet", "-r", "-s", "44.1", "--bitwidth", "16", "--signed", "--little-endian",
               "-q", "7", *args.split(), raw, path]
    lame = subprocess.run(command, stderr=subprocess.PIPE, text=True)
    os.remove(raw)
    if lame.returncode != 0:
        raise RuntimeError("lame failed: " + " ".join(command) + "\n" + lame.stderr)


def make_source(index, folder):
    args, kbps = KINDS[index]
    rng = random.Random(1000 + index)
    size = rng.uniform(1.1, 3.4) * 1024 * 1024
    pcm = block(index + 1)
    path = os.path.join(folder, "source%02d.mp3" % index)
    if kbps is None:  # VBR: the rate this sound gets, from a trial encode
        trial = 3 * BLOCK_SECONDS
        encode(pcm, trial, args, path)
        kbps = os.path.getsize(path) * 8 / 1000 / trial
    encode(pcm, size * 8 / 1000 / kbps, args, path)
    return path


def id3v1(title, artist, album, year, track, genre):
    def field(text, size):
        return text.encode("latin-1")[:size].ljust(size, b"\0")
    return (b"TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4)
            + field("Ripped", 28) + b"\0" + bytes([track, genre]))


def make_file(i, sources, out):
    rng = random.Random(i)
    artist_no = i // (TRACKS_PER_ALBUM * ALBUMS_PER_ARTIST)
    album_no = i // TRACKS_PER_ALBUM
    track = i % TRACKS_PER_ALBUM + 1
    artist, album, title = "Artist %03d" % artist_no, "Album %04d" % album_no, "Title %05d" % i
    relative = os.path.join(artist, album, "%02d %s.mp3" % (track, title))
    path = os.path.join(out, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    source = i % SOURCES
    shutil.copyfile(sources[source], path)
    has_v2 = rng.random() < 0.30
    picture = has_v2 and rng.random() < 1 / 6
    has_ape = rng.random() < 0.08
    has_v1 = rng.random() < 0.70
    year = str(1960 + rng.randrange(60))
    genre = rng.randrange(len(GENRES))
    if has_v2:
        tag = ID3()
        tag.add(TIT2(encoding=3, text=title))
        tag.add(TPE1(encoding=3, text=artist))
        tag.add(TALB(encoding=3, text=album))
        tag.add(TDRC(encoding=3, text=year))
        tag.add(TRCK(encoding=3, text="%d/%d" % (track, TRACKS_PER_ALBUM)))
        tag.add(TCON(encoding=3, text=GENRES[genre]))
        tag.add(COMM(encoding=3, lang="eng", desc="", text="Ripped"))
        if picture:
            size = rng.randint(200_000, 600_000)
            data = b"\xff\xd8\xff\xe0\0\x10JFIF\0" + rng.randbytes(size - 11)
            tag.add(APIC(encoding=3, mime="image/jpeg", type=3, desc="Cover", data=data))
        tag.save(path, v1=0, v2_version=rng.choice([3, 4]))
    if has_ape:
        ape = APEv2()
        ape["Title"], ape["Artist"], ape["Album"], ape["Year"] = title, artist, album, year
        ape.save(path)
    if has_v1:
        with open(path, "ab") as f:
            f.write(id3v1(title, artist, album, year, track, [17, 13, 8, 32, 0, 52, 80, 9][genre]))
    kind = KINDS[source][0]
    return "\t".join([relative, kind, "vbr" if KINDS[source][1] is None else "cbr",
                      "id3v2" if has_v2 else "-", "picture" if picture else "-",
                      "ape" if has_ape else "-", "id3v1" if has_v1 else "-"])


def main():
    out = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 3000
    done = os.path.join(out, ".complete")
    if os.path.exists(done) and open(done).read().strip() == str(count):
        print("%s: complete (%d files)" % (out, count))
        return
    if os.path.exists(out) and os.listdir(out):
        sys.exit("%s exists and is not a finished corpus of %d files: remove it first" % (out, count))
    os.makedirs(out, exist_ok=True)
    workers = len(os.sched_getaffinity(0))
    with tempfile.TemporaryDirectory(prefix="trackmill-corpus-") as tmp, \
            concurrent.futures.ProcessPoolExecutor(workers) as pool:
        sources = list(pool.map(make_source, range(SOURCES), [tmp] * SOURCES))
        rows = list(pool.map(make_file, range(count), [sources] * count, [out] * count, chunksize=50))
    with open(os.path.join(out, "corpus.tsv"), "w") as f:
        f.write("path\tlame\tstream\tid3v2\tpicture\tape\tid3v1\n")
        f.write("\n".join(rows) + "\n")
    with open(done, "w") as f:
        f.write("%d\n" % count)
    print("%s: %d files" % (out, count))


if __name__ == "__main__":
    main()
