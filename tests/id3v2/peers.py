#!/usr/bin/python3
"""Independent tag tools for the ID3v2 round-trip test.

make VARIANT SRC DST   copy SRC to DST and tag it with mutagen or eyeD3
check BEFORE AFTER TITLE ARTIST COMMENT TRACK GENRE
                       print every difference between the files that the
                       write of those fields should not have made, and
                       every field mutagen or eyeD3 does not read back;
                       nothing when all is well
check-album BEFORE AFTER PICTURE
                       the same for the album fields of ALBUM_FIELDS and the
                       front cover PICTURE, read back by mutagen, eyeD3 and
                       kid3-cli
"""
import hashlib
import logging
import os
import shutil
import subprocess
import sys

from mutagen import id3

PICTURE = b"\xff\xd8\xff\xe0" + os.urandom(600 * 1024)
SET_IDS = {"TIT2", "TPE1", "COMM", "TRCK", "TCON"}


def mutagen_tag(path, version, enc, lyrics=True):
    t = id3.ID3()
    t.add(id3.TIT2(encoding=enc, text="Old title"))
    t.add(id3.TPE1(encoding=enc, text="Old artist"))
    t.add(id3.TALB(encoding=enc, text="Album kept"))
    t.add(id3.TCON(encoding=enc, text="(17)"))
    t.add(id3.COMM(encoding=enc, lang="eng", desc="", text="old comment"))
    t.add(id3.COMM(encoding=enc, lang="eng", desc="iTunNORM", text=" 0000 1111"))
    t.add(id3.APIC(encoding=enc, mime="image/jpeg", type=3, desc="cover", data=PICTURE))
    if lyrics:
        t.add(id3.USLT(encoding=enc, lang="eng", desc="", text="la la la\nlo lo"))
    t.add(id3.TXXX(encoding=enc, desc="replaygain_track_gain", text="-3.20 dB"))
    t.add(id3.TSOP(encoding=enc, text="Artist, Old"))
    t.add(id3.PRIV(owner="trackmill.test", data=b"\x00\x01\x02\xff"))
    if version == 3:
        t.add(id3.TYER(encoding=enc, text="1999"))
        t.add(id3.TDAT(encoding=enc, text="0312"))
    else:
        t.add(id3.TDRC(encoding=enc, text="1999-12-03"))
    t.save(path, v2_version=version)


def eyed3_tag(path, version, encoding):
    import eyed3
    logging.getLogger("eyed3").setLevel(logging.ERROR)
    a = eyed3.load(path)
    a.initTag(version=(2, version, 0))
    t = a.tag
    t.title = "Old title"
    t.artist = "Old artist"
    t.album = "Album kept"
    t.comments.set("old comment")
    t.images.set(3, PICTURE, "image/jpeg", "cover")
    t.lyrics.set("la la la")
    t.save(version=(2, version, 0), encoding=encoding)


def v22_tag(path):
    """A 2.2 tag put together from mutagen's own frame writers."""
    frames = [id3.TT2(encoding=1, text="Old title"), id3.TP1(encoding=0, text="Old artist"),
              id3.TAL(encoding=0, text="Album kept"), id3.TYE(encoding=0, text="1999"),
              id3.COM(encoding=0, lang="eng", desc="", text="old comment"),
              id3.PIC(encoding=0, mime="JPG", type=3, desc="cover", data=PICTURE),
              id3.ULT(encoding=0, lang="eng", desc="", text="la la la")]
    body = b""
    for f in frames:
        data = f._writeData()
        body += type(f).__name__.encode() + len(data).to_bytes(3, "big") + data
    body += b"\x00" * 256
    size = len(body)
    header = b"ID3\x02\x00\x00" + bytes([(size >> 21) & 127, (size >> 14) & 127, (size >> 7) & 127, size & 127])
    with open(path, "rb") as f:
        audio = f.read()
    with open(path, "wb") as f:
        f.write(header + body + audio)


VARIANTS = {
    "mutagen-2.3-latin1": lambda p: mutagen_tag(p, 3, 0),
    "mutagen-2.3-utf16": lambda p: mutagen_tag(p, 3, 1),
    "mutagen-2.4-utf8": lambda p: mutagen_tag(p, 4, 3),
    "mutagen-2.4-utf16": lambda p: mutagen_tag(p, 4, 1, lyrics=False),
    "eyed3-2.3-utf16": lambda p: eyed3_tag(p, 3, "utf16"),
    "eyed3-2.4-utf8": lambda p: eyed3_tag(p, 4, "utf8"),
    "mutagen-2.2": v22_tag,
}


def raw_frames(data):
    """(version, end of the tag, [(frame ID, payload)]) of the tag at the start."""
    if data[:3] != b"ID3":
        return 0, 0, []
    version = data[3]
    size = (data[6] << 21) | (data[7] << 14) | (data[8] << 7) | data[9]
    end = 10 + size
    hs = 6 if version == 2 else 10
    pos, frames = 10, []
    while pos + hs <= end and data[pos] != 0:
        if version == 2:
            fid, n = data[pos:pos + 3], int.from_bytes(data[pos + 3:pos + 6], "big")
        else:
            fid, s = data[pos:pos + 4], data[pos + 4:pos + 8]
            n = ((s[0] << 21) | (s[1] << 14) | (s[2] << 7) | s[3]) if version == 4 else int.from_bytes(s, "big")
        frames.append((fid.decode(), data[pos + hs:pos + hs + n]))
        pos += hs + n
    return version, end, frames


def audio(data):
    _, end, _ = raw_frames(data)
    stop = len(data) - 128 if data[-128:-125] == b"TAG" else len(data)
    return data[end:stop]


def pcm(path):
    out = subprocess.run(["mpg123", "-q", "-s", path], capture_output=True, check=True).stdout
    return hashlib.sha256(out).hexdigest()


def pictures(path):
    return sorted(hashlib.sha256(p.data).hexdigest() for p in id3.ID3(path).getall("APIC"))


def check(before, after, title, artist, comment, track, genre):
    problems = []
    old, new = open(before, "rb").read(), open(after, "rb").read()
    v_old, _, f_old = raw_frames(old)
    v_new, _, f_new = raw_frames(new)
    if v_new != (3 if v_old == 2 else v_old):
        problems.append("version 2.%d became 2.%d" % (v_old, v_new))
    if v_old != 2:
        kept = [f for f in f_old if f[0] not in SET_IDS or (f[0] == "COMM" and b"iTunNORM" in f[1])]
        for f in kept:
            if f not in f_new:
                problems.append("frame %s not kept as it was" % f[0])
    if audio(old) != audio(new):
        problems.append("the bytes between the tags changed")
    if pcm(before) != pcm(after):
        problems.append("the decoded audio changed")
    if pictures(before) != pictures(after) or not pictures(after):
        problems.append("the picture changed")
    t = id3.ID3(after)
    got = {"title": str(t.get("TIT2")), "artist": str(t.get("TPE1")), "track": str(t.get("TRCK")),
           "genre": t["TCON"].genres[0] if "TCON" in t else "",
           "comment": next((str(c) for c in t.getall("COMM") if c.desc == ""), ""),
           "album": str(t.get("TALB"))}
    want = {"title": title, "artist": artist, "track": track, "genre": genre, "comment": comment, "album": "Album kept"}
    for k in want:
        if got[k] != want[k]:
            problems.append("mutagen reads %s %r, not %r" % (k, got[k], want[k]))
    import eyed3
    logging.getLogger("eyed3").setLevel(logging.ERROR)
    e = eyed3.load(after).tag
    eyed = {"title": e.title, "artist": e.artist, "album": e.album,
            "comment": next((c.text for c in e.comments if c.description == ""), "")}
    for k in eyed:
        if eyed[k] != want[k]:
            problems.append("eyeD3 reads %s %r, not %r" % (k, eyed[k], want[k]))
    for p in problems:
        print(p)


# What trackmill-tag sets in check-album, and the frames that write may touch.
ALBUM_FIELDS = {"album artist": "Die \u00c4lteren", "composer": "J. S. B\u00e4ch", "disc": "2/3",
                "track": "4/12", "lyrics": "Erste Zeile\nzweite \u00fc", "replaygain": "-1.50 dB",
                "copyright": "2024 Trackmill"}
ALBUM_IDS = {"TPE2", "TCOM", "TPOS", "TRCK", "USLT", "TXXX", "TCOP", "APIC"}


def check_album(before, after, picture):
    problems = []
    old, new = open(before, "rb").read(), open(after, "rb").read()
    v_old, _, f_old = raw_frames(old)
    v_new, _, f_new = raw_frames(new)
    if v_new != v_old:
        problems.append("version 2.%d became 2.%d" % (v_old, v_new))
    old_t = id3.ID3(before)
    for f in f_old:
        if f[0] not in ALBUM_IDS and f not in f_new:
            problems.append("frame %s not kept as it was" % f[0])
    # Of the pictures, lyrics and user texts only the one set may change.
    for p in old_t.getall("APIC"):
        if p.type != 3 and p.data not in [q.data for q in id3.ID3(after).getall("APIC")]:
            problems.append("a picture of type %d changed" % p.type)
    for x in old_t.getall("TXXX"):
        if x.desc != "replaygain_track_gain" and str(x) not in [str(y) for y in id3.ID3(after).getall("TXXX")]:
            problems.append("TXXX %s changed" % x.desc)
    if audio(old) != audio(new):
        problems.append("the bytes between the tags changed")
    if pcm(before) != pcm(after):
        problems.append("the decoded audio changed")
    cover = open(picture, "rb").read()
    want = ALBUM_FIELDS
    t = id3.ID3(after)
    lyrics = t.getall("USLT")
    got = {"album artist": str(t.get("TPE2")), "composer": str(t.get("TCOM")), "disc": str(t.get("TPOS")),
           "track": str(t.get("TRCK")), "lyrics": lyrics[0].text if lyrics else "",
           "replaygain": str(t.get("TXXX:replaygain_track_gain")), "copyright": str(t.get("TCOP"))}
    for k in want:
        if got[k] != want[k]:
            problems.append("mutagen reads %s %r, not %r" % (k, got[k], want[k]))
    fronts = [p for p in t.getall("APIC") if p.type == 3]
    if len(fronts) != 1 or fronts[0].data != cover:
        problems.append("mutagen finds %d front covers, not the one set" % len(fronts))
    old_lyrics = old_t.getall("USLT")
    if old_lyrics and lyrics and (lyrics[0].lang, lyrics[0].desc) != (old_lyrics[0].lang, old_lyrics[0].desc):
        problems.append("the lyrics lost their language or description")
    import eyed3
    logging.getLogger("eyed3").setLevel(logging.ERROR)
    e = eyed3.load(after).tag
    eyed = {"album artist": e.album_artist, "composer": e.composer,
            "disc": "%d/%d" % e.disc_num, "track": "%d/%d" % e.track_num,
            "lyrics": e.lyrics[0].text if len(e.lyrics) else ""}
    for k in eyed:
        if eyed[k] != want[k]:
            problems.append("eyeD3 reads %s %r, not %r" % (k, eyed[k], want[k]))
    if not any(i.picture_type == 3 and i.image_data == cover for i in e.images):
        problems.append("eyeD3 finds no such front cover")
    out = subprocess.run(["kid3-cli", "-c", "get all", after], capture_output=True, text=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    kid3 = {}
    for line in out.splitlines():
        if line.startswith("  ") and not line.startswith("   "):
            name, _, value = line.strip().partition("  ")
            kid3.setdefault(name.strip(), value.strip())
    wanted_kid3 = {"Album Artist": want["album artist"], "Composer": want["composer"], "Disc Number": want["disc"],
                   "Track Number": want["track"], "Copyright": want["copyright"],
                   "replaygain_track_gain": want["replaygain"]}
    for k, v in wanted_kid3.items():
        if kid3.get(k) != v:
            problems.append("kid3-cli reads %s %r, not %r" % (k, kid3.get(k), v))
    if "Picture: Cover (front)" not in out:
        problems.append("kid3-cli finds no front cover")
    for p in problems:
        print(p)


if __name__ == "__main__":
    if sys.argv[1] == "make":
        shutil.copyfile(sys.argv[3], sys.argv[4])
        VARIANTS[sys.argv[2]](sys.argv[4])
    elif sys.argv[1] == "check-album":
        check_album(*sys.argv[2:5])
    else:
        check(*sys.argv[2:9])
