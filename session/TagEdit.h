// The tag edit: what one edit of a file's fields does to its tags. The
// window's "Write ID3 Tag" (one file or a selection) and trackmill-tag all
// write through it, so the same edit gives the same bytes everywhere.
//
// An edit gives each field as unchanged, set to a text (UTF-8) or cleared.
// From the file's present tags it makes one id3v2::TTagWrite:
// - the ID3v2 frames of the fields set or cleared; a tag created for a file
//   without one starts from the fields of its ID3v1 block;
// - the ID3v1 block: the file's own with the edited fields put in, or, for
//   a file without one, a new block from its ID3v2 fields. Texts become
//   bytes of the ID3v1 character set, cut to the field before a character
//   that does not fit whole; fields not edited keep their bytes.
// Rules every writer shares:
// - the track is "N" or "N/TOTAL" (NumberPair.h); the ID3v1 block takes N
//   when it is 1 to 255, and whenever it holds a track the comment keeps at
//   most 28 bytes and byte 125 is zero (ID3v1.1);
// - the genre: "Unknown" and a cleared genre are none (255, no frame); a
//   name of the ID3v1 table (letter case ignored) is its number; any other
//   text is 255 in the ID3v1 block and the text in the frame.
#pragma once

#include "id3v1/Block.h"
#include "id3v2/ID3v2Tag.h"
#include "id3v2/WriteGroup.h"

#include <optional>
#include <utility>
#include <vector>
#include <string>
#include <string_view>

namespace session {

// One field of an edit.
class TFieldEdit {
public:
    enum class TKind { Unchanged, Set, Clear };

    TFieldEdit() = default;
    // Set to the text; an empty text clears the field.
    static TFieldEdit Set(std::string utf8);
    static TFieldEdit Clear();

    TKind Kind() const { return FKind; }
    bool Changed() const { return FKind != TKind::Unchanged; }
    // The text of Set (empty otherwise).
    const std::string& Text() const { return FText; }

private:
    TKind FKind = TKind::Unchanged;
    std::string FText;
};

// Copying the fields of one tag into the other.
enum class TCopy {
    None,
    V1ToV2, // every field the ID3v1 block holds is set in the ID3v2 tag (made when there is none)
    V2ToV1, // every field the ID3v2 tag holds goes into the ID3v1 block, in its character set, cut as edits are
};

struct TTagEdits {
    TFieldEdit Title, Artist, Album, Year, Comment, Track, Genre;
    // The ID3v1 genre byte given by number where the table has no name for
    // it: only the block's byte changes, the frame stays.
    std::optional<unsigned char> GenreByte;
    // ID3v2 alone: album artist (TPE2), composer (TCOM), disc ("N" or
    // "N/TOTAL", TPOS), lyrics (the first USLT).
    TFieldEdit AlbumArtist, Composer, Disc, Lyrics;
    // Any text frame by ID or TXXX by description, pictures, the version of
    // the tag (id3v2::TTagWrite says how).
    std::vector<std::pair<std::string, std::string>> Frames;
    std::optional<id3v2::TPicture> Picture;
    bool RemovePictures = false;
    int ConvertTo = 0;
    bool DropFrames = false;
    TCopy Copy = TCopy::None;

    // Nothing is changed.
    bool Empty() const;
};

// One box of an editor showing a field of the file (or of the files of a
// selection), and the edit it makes. A box is edited when the user changed
// it since the file was shown, or when its Lock kept a text of its own from
// the previous file that differs from this file's; a placeholder (what the
// reader shows for a missing tag, or "(different)") is no text of its own.
struct TBoxState {
    std::string Text;         // UTF-8; empty while it shows a placeholder
    bool UserChanged = false;
    bool Locked = false;
    bool Placeholder = false;
};
// `file`: the field's text in the file, "" when it has none; none when the
// files of a selection differ.
TFieldEdit EditOfBox(const TBoxState& box, const std::optional<std::string>& file);

// Where the ID3v1 block goes.
enum class TV1Rule {
    Auto,   // a file with a block keeps it up to date; a file with an ID3v2 tag
            // alone gets one only with AlsoV1; a file with neither gets one
    Update, // only an existing block is written
    Create, // every file ends with an up-to-date block (a new one where it had none)
    Keep,   // the block (or its absence) stays as it is
    Remove, // the file ends without a block
};

struct TEditOptions {
    // Keep: the ID3v2 tag stays as it is; Update: the edited frames of an
    // existing tag are set; Create: the same, and a file without a tag gets
    // a new one of NewVersion (3: UTF-16 texts, 4: UTF-8); Remove: the tag goes.
    id3v2::TV2Action V2 = id3v2::TV2Action::Update;
    int NewVersion = 3;
    TV1Rule V1 = TV1Rule::Auto;
    bool AlsoV1 = false; // "Also write ID3v1 tags"
    // After the write the file gets back its old modification time.
    bool KeepModificationTime = false;
};

// The tags a file has now.
struct TPresentTags {
    std::optional<id3v1::TBlock> V1;
    id3v2::TID3v2Tag V2; // Version 0: none
};

// Reads the file's tags: an empty text, or a message naming the file and
// the reason.
std::string ReadPresentTags(const std::string& path, TPresentTags& tags);

// Whether the edit's track (or disc) text is one ("N" or "N/TOTAL"), or cleared.
bool ValidTrack(const TFieldEdit& track);

// The write that gives a file with `present` tags the edit. Texts go into
// the ID3v1 block in the character set in use (platform/Charset.h).
id3v2::TTagWrite MakeTagWrite(const TPresentTags& present, const TTagEdits& edits, const TEditOptions& options);

// Reads the file's tags and writes the edit through the crash-safe write of
// id3v2/: an empty text, or a message naming the file and the reason (the
// file then stays as it was).
std::string WriteTagEdit(const std::string& path, const TTagEdits& edits, const TEditOptions& options);

// The same for one file of many: the write is added to `group`, which makes
// it with the next files and reports its result; the text returned says why
// the file's tags could not be read (then nothing was added), else is empty.
// A group does not give back the modification time: an edit with
// KeepModificationTime is written by the call above.
std::string WriteTagEdit(const std::string& path, const TTagEdits& edits, const TEditOptions& options,
                         id3v2::TWriteGroup& group);

} // namespace session
