// ID3v2 tags: the fields Trackmill shows and sets, read from the tag at the
// start of a file (2.2, 2.3 or 2.4), and a write that loses nothing.
//
// Reading takes title (TIT2), artist (TPE1), album (TALB), year (TDRC, or
// TYER), comment (the first COMM with an empty description, else the first
// COMM), track (TRCK), genre (TCON, "(n)" and plain number references
// named through the genre table), album artist (TPE2), composer (TCOM), disc
// (TPOS) and lyrics (the first USLT). Texts are UTF-8.
//
// Writing sets those frames and keeps every other frame byte for byte. A
// 2.3 or 2.4 tag keeps its version; a 2.2 tag is written as 2.3 (its frames
// converted). Where the file keeps its size and the changed bytes lie in one
// 4 KiB page of the ID3v2 tag (and, besides it, in the ID3v1 block), they
// are written in place under a rollback record of the folder (WriteGroup.h,
// platform/Rollback.h). Otherwise, whenever the ID3v2 tag changes, the whole
// file is written anew beside the old one under a hidden temporary name in
// the same folder, synced, renamed over the old one and the folder synced;
// a tag that grows or shrinks is padded so the audio keeps its offset modulo
// 4 KiB (a file system that shares blocks then clones it). At any moment the
// file holds the old tags or the new ones, and its audio bytes never change.
// The new file keeps the owner, group, mode and extended attributes; a file
// with more than one hard link, or whose owner cannot be kept, is refused.
// A write that changes only the ID3v1 block writes it in place. Both go
// through platform/SafeReplace.h's rules for what may be written (a regular
// file, links only to one, no hard links, unchanged until the rename), and a
// temporary file left by an interrupted write is removed by the next write
// to that folder.
//
// A damaged tag is never written: one that claims more bytes than the file
// holds, whose frames cannot be followed to their end, or whose frames pass
// a bound (16 MiB inflated per frame, 256 MiB per tag, chapters nested 32
// deep). Frames a write does not change are kept as bytes, never parsed.
//
// No TagLib type appears here; TagLib stays inside this module.
#pragma once

#include "id3v1/Block.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace id3v2 {

// The fields of one ID3v2 tag.
struct TID3v2Tag {
    int Version = 0; // 2, 3 or 4 for ID3v2.2, 2.3, 2.4; 0: the file has no ID3v2 tag
    std::string Title;
    std::string Artist;
    std::string Album;
    std::string Year;    // as stored: "1999", or "1999-05-03" in TDRC
    std::string Comment;
    std::string Track;   // as stored: "3" or "3/12"
    std::string Genre;   // names; several joined with " / "
    std::string AlbumArtist; // TPE2
    std::string Composer;    // TCOM
    std::string Disc;        // TPOS as stored: "1" or "1/2"
    std::string Lyrics;      // the first USLT
    // Why the tag could not be read whole, empty when it could: it claims
    // more bytes than the file has, its frames cannot be followed to their
    // end, a frame inflates past its bound or chapters nest too deep. The
    // fields hold what could be read; a write to the file is refused.
    std::string Damage;
};

// Reads the ID3v2 tag of the file into `tag` (all fields empty and Version 0
// when it has none). Returns an empty text, or a message naming the file and
// the reason it could not be read.
std::string ReadID3v2(const std::string& path, TID3v2Tag& tag);
// The same, and (when `v1` is given) the file's ID3v1 block, read through
// the same opening: none when the file is not longer than a block or its
// last 128 bytes do not begin with "TAG".
std::string ReadID3v2(const std::string& path, TID3v2Tag& tag, std::optional<id3v1::TBlock>* v1);

// The same from a file the caller has open and reads itself: `readAt`
// copies up to `count` bytes at `offset` and returns how many (raising
// platform::EInOutError); `fileSize` bounds the tag. `path` only names the
// file in the message.
using TReadAt = std::function<std::size_t(void* buffer, std::size_t count, std::int64_t offset)>;
std::string ReadID3v2(const std::string& path, const TReadAt& readAt, std::int64_t fileSize, TID3v2Tag& tag);

enum class TV2Action {
    Keep,   // leave the ID3v2 tag as it is
    Update, // set the given frames of an existing tag; a file without one stays so
    Create, // the same, and give a file without a tag a new one of NewVersion
    Remove, // take the ID3v2 tag away
};

// A picture of an APIC frame.
struct TPicture {
    int Type = 3;            // 3: the front cover (ID3v2's picture types 0 to 20)
    std::string Mime;        // "image/jpeg", "image/png"
    std::string Description;
    std::string Data;
};

enum class TV1Action {
    Keep,   // leave the ID3v1 block (or its absence) as it is
    Set,    // the file ends with V1Block: it replaces an existing block or is appended
    Remove, // the file ends without an ID3v1 block
};

struct TTagWrite {
    TV2Action V2 = TV2Action::Update;
    int NewVersion = 3; // 3 (UTF-16 texts) or 4 (UTF-8 texts), for Create
    // Frames to set, UTF-8. Not given: the frame stays as it is; an empty
    // text removes the frame.
    std::optional<std::string> Title, Artist, Album, Year, Comment, Track, Genre;
    std::optional<std::string> AlbumArtist, Composer, Disc;
    // The first USLT frame (its language and description kept; the others
    // stay as they are).
    std::optional<std::string> Lyrics;
    // Any text frame by its ID ("TCOP"), or a TXXX frame by its description
    // ("TXXX:replaygain_track_gain"): the frames of that ID (that TXXX) give
    // way to one holding the text, in the place of the first; an empty text
    // removes them.
    std::vector<std::pair<std::string, std::string>> Frames;
    // Every APIC frame goes; then Picture, if given, is added.
    bool RemovePictures = false;
    // Replaces the first picture of its type (keeping that one's description
    // when it has none of its own), or is added when there is none; no other
    // picture is touched.
    std::optional<TPicture> Picture;
    // 3 or 4 (0: as it is): the tag is written in that version. Frames that
    // version cannot hold are dropped only with DropFrames; otherwise the
    // write is refused, naming them.
    int ConvertTo = 0;
    bool DropFrames = false;
    TV1Action V1 = TV1Action::Keep;
    std::array<unsigned char, id3v1::BlockSize> V1Block{}; // for Set: a block beginning with "TAG"
};

// Writes the file's tags as asked. A tag whose given fields already hold
// the given values is not rewritten. Returns an empty text on success,
// otherwise a message naming the file and the reason; then the file is
// unchanged (the one exception says so: the new file is in place but its
// folder could not be synced).
std::string WriteTags(const std::string& path, const TTagWrite& request);

// The tag bytes of a file as stored: the ID3v2 tag at its start (header to
// the end of padding and footer) and the ID3v1 block at its end.
struct TTagBytes {
    std::string V2; // empty: no ID3v2 tag
    std::string V1; // empty: no ID3v1 block, else its 128 bytes
};

// Reads the file's tag bytes into `tags`. An empty text, or a message naming
// the file and the reason.
std::string ReadTagBytes(const std::string& path, TTagBytes& tags);

// How many bytes ReadTagBytes would give, read from the tag's header: -1
// when the file cannot be read.
std::int64_t TagBytesSize(const std::string& path);

// Gives the file exactly these tag bytes around its audio bytes, through the
// same writing as WriteTags (a new ID3v2 tag: the whole file written anew;
// an ID3v1 change alone: in place). Returns an empty text or a message
// naming the file and the reason; then the file is unchanged.
std::string RestoreTagBytes(const std::string& path, const TTagBytes& tags);

// One frame of a tag as a listing shows it.
struct TFrameEntry {
    std::string Id;          // "TIT2", "TXXX", ...
    std::string Description; // of TXXX, COMM, USLT, APIC, WXXX; else empty
    std::string Value;       // UTF-8 text (a URL for W frames), empty for binary frames
    std::int64_t Binary = -1; // the bytes of a binary frame (a picture's data); -1 for text
};

// Every frame of the file's ID3v2 tag, in order (`version` 0 and none when it
// has no tag): an empty text, or a message naming the file and the reason.
std::string ListFrames(const std::string& path, int& version, std::vector<TFrameEntry>& frames);

// The IDs of the frames of the file's ID3v2 tag that a conversion to
// `version` (3 or 4) would drop, for a question before the write.
std::string ConversionDrops(const std::string& path, int version, std::vector<std::string>& ids);

// The pictures of the file's ID3v2 tag, in order.
std::string ReadPictures(const std::string& path, std::vector<TPicture>& pictures);

// The genre table: a name for 0..114 (the ID3v1 table) and the further
// numbers of the ID3v1 extensions, empty for a number without a name.
std::string GenreName(int number);
// The number of a genre name of the table (letter case ignored), -1 if none.
int GenreNumber(std::string_view name);


} // namespace id3v2
