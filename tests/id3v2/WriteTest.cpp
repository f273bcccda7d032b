// Writes on byte-built files: the fields set, every other frame kept byte
// for byte, the audio and the ID3v1 block untouched, and the cases where
// nothing may be rewritten.
#include "id3v2/ID3v2Tag.h"

#include "TagBytes.h"
#include "TempDir.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace tagbytes;
using id3v2::TID3v2Tag;
using id3v2::TTagWrite;
using id3v2::TV1Action;
using id3v2::TV2Action;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using Member = std::optional<std::string> TTagWrite::*;

// Puts files together from hand-built frames, runs WriteTags on them and splits the result at the
// end of its tag, so that frames, audio and ID3v1 block can be compared apart. Reading back checks
// the meaning, searching for stored frames checks the bytes, and inode numbers tell a replaced
// file from one that was kept. Requests come from this helper as pairs of member pointer and text:
// a member not named stays unset and leaves its field alone, while an empty text counts as a value
// and removes the field.
TTagWrite Request(std::initializer_list<std::pair<Member, const char*>> fields, TV2Action v2 = TV2Action::Update, int version = 3)
{
    TTagWrite w;
    w.V2 = v2;
    w.NewVersion = version;
    for (const auto& [member, value] : fields)
        w.*member = value;
    return w;
}

// The version comes first, so a 2.2 tag that was written as 2.3 shows in the same comparison as
// its fields.
std::string Fields(const std::string& path)
{
    TID3v2Tag t;
    EXPECT_EQ(id3v2::ReadID3v2(path, t), "");
    return std::to_string(t.Version) + "|" + t.Title + "|" + t.Artist + "|" + t.Album + "|" + t.Year + "|" + t.Comment
        + "|" + t.Track + "|" + t.Genre;
}

// A file put in place of another has a different number; one changed in place, or not written at
// all, keeps its own.
ino_t Inode(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

// The prefix is 14 bytes with its zeros: encoding, MIME type and end, picture type 3, empty
// description.
const std::string kPicture = Frame(3, "APIC", std::string("\0image/jpeg\0\x03\0", 14) + std::string(3000, '\xD8'));
const std::string kUnknown = Frame(3, "XYZW", "private bytes");
const std::string kLyrics = Frame(3, "USLT", std::string("\0eng\0la la", 10));
// Written in a form the writer would not produce itself: Latin-1, a reference before the name and
// a closing zero. It still reads as Rock, so only a search for these bytes shows whether the frame
// was rewritten.
const std::string kGenre = Frame(3, "TCON", Latin1("(17)Rock") + std::string(1, '\0'));
const std::string kDescribed = Frame(3, "COMM", Comment("iTunNORM", "0000"));
// A 2.4 frame with a data length indicator: kept as stored, flags and all.
const std::string kFlagged = Frame(4, "TXXX", Synchsafe(9) + Latin1(std::string("gain\0-3dB", 8)), 0x0001);

} // namespace

TEST(ID3v2Write, FieldsSetOtherFramesKept)
{
    struct Case {
        const char* name;
        std::string tag;
        TTagWrite request;
        // Searched for as byte strings, header included, so a changed flag or size fails as well
        // as a changed payload.
        std::vector<std::string> kept; // frames that must be in the new tag as they were
        std::vector<std::string> made; // frames that must be there as written here
        std::string fields;            // read back
    };
    // In the third case the kept entry is three frames joined into one string, so it also proves
    // their order and that nothing lies between them. The 3000-letter title is a temporary whose
    // c_str stays valid until Request has returned, and Request copies the text into the result.
    // Setting Genre to Rock counts as no change because the stored (17)Rock reads as Rock; the
    // title in the same request is still written.
    const Case cases[] = {
        {"2.3: title replaced in place; picture, unknown frame, lyrics and genre kept",
         Tag(3, {Frame(3, "TIT2", Latin1("Old")), kPicture, kUnknown, kLyrics, kGenre}, 64),
         Request({{&TTagWrite::Title, "New"}}),
         {kPicture, kUnknown, kLyrics, kGenre}, {Frame(3, "TIT2", Utf16("New"))}, "3|New||||||Rock"},
        {"2.3: a value equal to the stored one leaves its frame as stored",
         Tag(3, {kGenre, Frame(3, "TIT2", Latin1("Old"))}),
         Request({{&TTagWrite::Genre, "Rock"}, {&TTagWrite::Title, "New"}}),
         {kGenre}, {}, "3|New||||||Rock"},
        {"2.4: new frames in UTF-8 after the kept ones, a flagged frame kept as stored",
         Tag(4, {kFlagged, Frame(4, "TIT2", Utf8("T"))}),
         Request({{&TTagWrite::Artist, "Ärtist"}, {&TTagWrite::Year, "2024-01-02"}}),
         {kFlagged + Frame(4, "TIT2", Utf8("T")) + Frame(4, "TPE1", Utf8("Ärtist"))}, {Frame(4, "TDRC", Utf8("2024-01-02"))},
         "4|T|Ärtist||2024-01-02|||"},
        {"2.3: the year is TYER; the comment without a description is set, the described one kept",
         Tag(3, {kDescribed, Frame(3, "COMM", Comment("", "old")), Frame(3, "TYER", Latin1("1999"))}),
         Request({{&TTagWrite::Comment, "new"}, {&TTagWrite::Year, "2000"}}),
         {kDescribed}, {Frame(3, "TYER", Utf16("2000"))}, "3||||2000|new||"},
        {"2.3: an empty text removes the frame and its duplicates",
         Tag(3, {Frame(3, "TALB", Latin1("A")), kUnknown, Frame(3, "TALB", Latin1("B")), Frame(3, "COMM", Comment("", "x"))}),
         Request({{&TTagWrite::Album, ""}, {&TTagWrite::Comment, ""}}),
         {kUnknown}, {}, "3|||||||"},
        {"2.3: a second TIT2 goes when the title is set",
         Tag(3, {Frame(3, "TIT2", Latin1("A")), Frame(3, "TIT2", Latin1("B"))}),
         Request({{&TTagWrite::Title, "C"}}), {}, {Frame(3, "TIT2", Utf16("C"))}, "3|C||||||"},
        {"2.3: a tag that grows past its padding",
         Tag(3, {kUnknown}, 10), Request({{&TTagWrite::Title, std::string(3000, 'x').c_str()}}),
         {kUnknown}, {}, "3|" + std::string(3000, 'x') + "||||||"},
        {"2.2 is written as 2.3, its frames converted",
         Tag(2, {Frame(2, "TT2", Latin1("Old")), Frame(2, "TP1", Latin1("Artist")), Frame(2, "TYE", Latin1("1990"))}),
         Request({{&TTagWrite::Title, "New"}}), {}, {Frame(3, "TPE1", Latin1("Artist")), Frame(3, "TYER", Latin1("1990"))},
         "3|New|Artist||1990|||"},
        {"create 2.3: UTF-16 texts", "", Request({{&TTagWrite::Title, "T"}, {&TTagWrite::Genre, "Rock"}}, TV2Action::Create, 3),
         {}, {Frame(3, "TIT2", Utf16("T")), Frame(3, "TCON", Utf16("Rock"))}, "3|T||||||Rock"},
        {"create 2.4: UTF-8 texts, the comment in English", "",
         Request({{&TTagWrite::Title, "T"}, {&TTagWrite::Comment, "c"}}, TV2Action::Create, 4),
         {}, {Frame(4, "TIT2", Utf8("T")), Frame(4, "COMM", "\x03" "eng" + std::string(1, '\0') + "c")}, "4|T||||c||"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "f.mp3", tail = Audio() + V1("v1");
        WriteFile(path, c.tag + tail);
        ASSERT_EQ(id3v2::WriteTags(path, c.request), "");
        const std::string out = ReadFile(path);
        const std::size_t end = TagEnd(out);
        // Stops here if no tag was found, since the tag and the tail could not be told apart
        // below.
        ASSERT_GT(end, 0u);
        // The tag's end includes its padding, so what follows must be the old audio and ID3v1
        // block to the last byte, even where the tag grew.
        EXPECT_EQ(out.substr(end), tail);
        const std::string tag = out.substr(0, end);
        // The search accepts a frame at any place in the tag; what must be gone is left to the
        // field comparison at the end.
        for (const auto& f : c.kept)
            EXPECT_NE(tag.find(f), std::string::npos) << "kept frame " << f.substr(0, 4) << " is not as it was";
        for (const auto& f : c.made)
            EXPECT_NE(tag.find(f), std::string::npos) << "frame " << f.substr(0, 4) << " is not as expected";
        EXPECT_EQ(Fields(path), c.fields);
    }
}

TEST(ID3v2Write, NothingToChangeRewritesNothing)
{
    struct Case {
        const char* name;
        std::string file;
        TTagWrite request;
    };
    const std::string tagged = Tag(3, {Frame(3, "TIT2", Latin1("Same")), kUnknown}, 20) + Audio() + V1("v1");
    // Each request is without effect for its own reason: an equal value, no tag to update or
    // remove, no field to create a tag from, or Keep, which outranks the values given with it.
    const Case cases[] = {
        {"the same value", tagged, Request({{&TTagWrite::Title, "Same"}})},
        {"update of a file without a tag", Audio(), Request({{&TTagWrite::Title, "T"}})},
        {"create with no field given", Audio(), Request({}, TV2Action::Create)},
        {"keep, with values given", tagged, Request({{&TTagWrite::Title, "Other"}}, TV2Action::Keep)},
        {"remove of a file without a tag", Audio(), Request({}, TV2Action::Remove)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "f.mp3";
        WriteFile(path, c.file);
        // The bytes alone would not do: a new file with the same content would pass that check,
        // and the inode shows it.
        const ino_t before = Inode(path);
        ASSERT_EQ(id3v2::WriteTags(path, c.request), "");
        EXPECT_EQ(ReadFile(path), c.file);
        EXPECT_EQ(Inode(path), before);
    }
}

TEST(ID3v2Write, TheID3v1Block)
{
    const std::string tag = Tag(3, {Frame(3, "TIT2", Latin1("Old"))});
    const std::string block = V1("new v1", 17);
    struct Case {
        const char* name;
        std::string file;
        // Chooses between the two ways of writing: a new title gives a new file, while the title
        // already stored leaves the tag as it is and the change to the block is made in the
        // existing file.
        bool changeV2;
        TV1Action v1;
        std::string expectedTail; // after the (new) tag
        bool sameInode;
    };
    const Case cases[] = {
        {"whole file: an old block is kept", tag + Audio() + V1("old"), true, TV1Action::Keep, Audio() + V1("old"), false},
        {"whole file: a block replaces the old", tag + Audio() + V1("old"), true, TV1Action::Set, Audio() + block, false},
        {"whole file: a block is added", tag + Audio(), true, TV1Action::Set, Audio() + block, false},
        {"whole file: the block goes", tag + Audio() + V1("old"), true, TV1Action::Remove, Audio(), false},
        {"in place: a block replaces the old", tag + Audio() + V1("old"), false, TV1Action::Set, Audio() + block, true},
        {"in place: a block is appended", Audio(), false, TV1Action::Set, Audio() + block, true},
        {"in place: the block is cut", tag + Audio() + V1("old"), false, TV1Action::Remove, Audio(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "f.mp3";
        WriteFile(path, c.file);
        const ino_t before = Inode(path);
        // Old equals the stored title. In the case without an ID3v2 tag it has no effect either,
        // because Update does not create one.
        TTagWrite w = Request({{&TTagWrite::Title, c.changeV2 ? "New" : "Old"}});
        w.V1 = c.v1;
        // Filled in for Keep and Remove as well, where it must be ignored: Keep expects the old
        // block at the end and Remove expects bare audio.
        std::copy(block.begin(), block.end(), w.V1Block.begin());
        ASSERT_EQ(id3v2::WriteTags(path, w), "");
        const std::string out = ReadFile(path);
        // For the file without an ID3v2 tag the split is at 0, so the whole file is compared.
        EXPECT_EQ(out.substr(TagEnd(out)), c.expectedTail);
        EXPECT_EQ(Inode(path) == before, c.sameInode);
    }
}

TEST(ID3v2Write, RemovingTheTagLeavesAudioAndBlock)
{
    TempDir dir;
    const std::string path = dir / "f.mp3";
    // The padding of 100 bytes belongs to the tag and must go with it, so that the file starts
    // with the audio.
    WriteFile(path, Tag(4, {kFlagged}, 100) + Audio() + V1("v1"));
    ASSERT_EQ(id3v2::WriteTags(path, Request({}, TV2Action::Remove)), "");
    EXPECT_EQ(ReadFile(path), Audio() + V1("v1"));
}

namespace {

// An APIC frame: Latin-1, MIME type, picture type, description, data.
std::string Apic(int version, int type, const std::string& description, const std::string& data)
{
    // Zeros are added as one-character strings because a zero inside a plain literal would end the
    // text there. With an empty description, its closing zero follows the type byte directly.
    return Frame(version, "APIC", std::string(1, '\0') + "image/png" + std::string(1, '\0')
                                      + std::string(1, static_cast<char>(type)) + description + std::string(1, '\0') + data);
}

// The frames of a 2.3 or 2.4 tag as stored, up to its padding.
std::vector<std::string> StoredFrames(const std::string& tag)
{
    std::vector<std::string> frames;
    const int version = tag[3];
    // Goes through unsigned char, since a byte of 0x80 or more could otherwise turn negative and
    // fill the upper bits of the size when the four are joined.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(tag[i])); };
    // Starts after the 10-byte tag header. A zero where a frame ID should begin is padding, and
    // fewer than 10 bytes left cannot hold a frame header.
    for (std::size_t at = 10; at + 10 <= tag.size() && tag[at] != '\0';) {
        // Version 2.4 keeps 7 bits in each size byte. A front cover with 800 bytes of data has a
        // payload of 813, stored as 6 and 45: 6 * 128 + 45. Read with the 2.3 rule the same bytes
        // would give 1581, and the walk would lose its way.
        const std::uint32_t size = version == 4 ? byte(at + 4) << 21 | byte(at + 5) << 14 | byte(at + 6) << 7 | byte(at + 7)
                                                : byte(at + 4) << 24 | byte(at + 5) << 16 | byte(at + 6) << 8 | byte(at + 7);
        frames.push_back(tag.substr(at, 10 + size));
        // The stored size leaves out the frame's own header, hence the extra 10.
        at += 10 + size;
    }
    return frames;
}

} // namespace

TEST(ID3v2Write, OnePictureRemovedEveryOtherFrameKept)
{
    // Picture data of different sizes, so a frame that moves shows.
    const std::string title3 = Frame(3, "TIT2", Latin1("T")), priv3 = Frame(3, "PRIV", std::string("me\0abc", 6));
    // Two pictures share type 4 and differ in description and length, so removal by type can be
    // told from removal of the first match.
    const std::string front3 = Apic(3, 3, "", std::string(900, 'f')), back3 = Apic(3, 4, "back", std::string(700, 'b'));
    const std::string artist3 = Apic(3, 8, "band", std::string(500, 'a')), back3b = Apic(3, 4, "inlay", std::string(300, 'i'));
    const std::string front4 = Apic(4, 3, "", std::string(800, 'F')), front4b = Apic(4, 3, "other", std::string(600, 'G'));
    const std::string back4 = Apic(4, 4, "", std::string(400, 'B'));
    // RemoveFrontCover takes away one frame: the first of type 3 or, if there is none, the first
    // picture of another type. RemovePictureTypes takes away every picture of the listed types and
    // has no such fallback.
    TTagWrite frontCover;
    frontCover.RemoveFrontCover = true;
    TTagWrite backCovers;
    backCovers.RemovePictureTypes = {4};
    TTagWrite backAndArtist;
    backAndArtist.RemovePictureTypes = {4, 8};
    struct Case {
        const char* name;
        int version;
        std::vector<std::string> frames;
        TTagWrite request;
        std::vector<std::string> after; // the frames afterwards, as stored
        bool unchanged = false;         // the file stays byte for byte
    };
    // In the second case no picture has type 3, so back3 goes as the first one, although its type
    // is 4. In the two-types case back3 and artist3 go, and the private frame between or behind
    // pictures stays. Where the front cover was the tag's single frame, an empty list is expected
    // but the tag itself remains.
    const Case cases[] = {
        {"the front cover among others: it alone goes", 3, {title3, back3, front3, priv3, artist3}, frontCover,
         {title3, back3, priv3, artist3}},
        {"no picture of type 3: the first picture is the front cover", 3, {title3, back3, artist3}, frontCover,
         {title3, artist3}},
        {"two of type 3 (2.4): the first goes", 4, {front4, front4b, back4}, frontCover, {front4b, back4}},
        {"the front cover alone", 4, {front4}, frontCover, {}},
        {"no picture: nothing written", 3, {title3, priv3}, frontCover, {}, true},
        {"by type: every back cover, nothing else", 3, {title3, back3, front3, back3b, artist3}, backCovers,
         {title3, front3, artist3}},
        {"by two types", 3, {back3, front3, artist3, priv3}, backAndArtist, {front3, priv3}},
        {"by type, none of it: nothing written", 3, {title3, front3, artist3}, backCovers, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "f.mp3", tail = Audio() + V1("v1");
        std::string body;
        for (const auto& f : c.frames)
            body += f;
        // The tag size counts the frames and 32 bytes of padding but not the 10-byte header. The
        // two zeros after the version are the revision and the flags.
        const std::string tag = "ID3" + std::string(1, static_cast<char>(c.version)) + std::string(2, '\0')
            + Synchsafe(static_cast<std::uint32_t>(body.size() + 32)) + body + std::string(32, '\0');
        WriteFile(path, tag + tail);
        ASSERT_EQ(id3v2::WriteTags(path, c.request), "");
        const std::string out = ReadFile(path);
        // The list of frames afterwards is left empty in these cases and not looked at; the whole
        // file, padding included, must be as before.
        if (c.unchanged) {
            EXPECT_EQ(out, tag + tail);
            continue;
        }
        const std::size_t end = TagEnd(out);
        EXPECT_EQ(out.substr(end), tail);
        // Also shows that a tag header is still there when no frame is left.
        EXPECT_EQ(static_cast<int>(out[3]), c.version);
        // Compares the complete list, so a frame that is lost, doubled, reordered or altered
        // fails, not just one that should have gone.
        EXPECT_EQ(StoredFrames(out.substr(0, end)), c.after);
    }
}
