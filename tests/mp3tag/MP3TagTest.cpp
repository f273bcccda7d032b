// TMP3Tag against real files built here byte by byte.
#include "mp3tag/MP3Tag.h"

#include "mpegaudio/MPEGAudio.h"
#include "platform/Errors.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

using mp3tag::TMP3Tag;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

using namespace std::string_literals;

// A 128-byte ID3v1 block: "TAG", then each field padded with `pad`.
struct Block {
    // Starts as 128 zero bytes, so a field that a test doesn't set reads as zero bytes, not
    // blanks, and an unset genre byte is 0.
    std::string Bytes = std::string(128, '\0');
    Block() { Bytes.replace(0, 3, "TAG"); }
    // Cuts the text to the field's width and fills the rest with `pad`, so that exactly `width`
    // bytes replace `width` bytes and the block keeps its 128. Title("abc", ' ') writes "abc" and
    // 27 blanks.
    Block& Put(std::size_t offset, std::size_t width, std::string_view text, char pad = '\0')
    {
        std::string field(text.substr(0, width));
        field.resize(width, pad);
        Bytes.replace(offset, width, field);
        return *this;
    }
    // Needs exactly three characters, since it replaces without padding: a shorter identifier
    // would shrink the block and shift the fields behind it. This is why the short one is passed
    // as "TA " with its blank.
    Block& Id(std::string_view id) { Bytes.replace(0, 3, id); return *this; }
    // The five text fields lie end to end from byte 3 to byte 126 (30, 30, 30, 4 and 30 bytes),
    // with the genre in byte 127. The comment's 30 bytes include the last two, where a track
    // number can be stored.
    Block& Title(std::string_view t, char pad = '\0') { return Put(3, 30, t, pad); }
    Block& Artist(std::string_view t, char pad = '\0') { return Put(33, 30, t, pad); }
    Block& Album(std::string_view t, char pad = '\0') { return Put(63, 30, t, pad); }
    Block& Year(std::string_view t, char pad = '\0') { return Put(93, 4, t, pad); }
    Block& Comment(std::string_view t, char pad = '\0') { return Put(97, 30, t, pad); }
    Block& Genre(unsigned char g) { Bytes[127] = static_cast<char>(g); return *this; }
};

// Records the events of a tag in the order they fire.
struct Recorder {
    std::vector<std::string> Events;
    // The handlers capture this recorder by address, so it must stay alive and in place while the
    // tag can still fire. Attaching after some calls leaves their events out of the list; several
    // tests use that.
    void Attach(TMP3Tag& tag)
    {
        tag.onError = [this](TMP3Tag*, const std::string& e) { Events.push_back("error:" + e); };
        tag.onFileNameChange = [this](TMP3Tag*) { Events.push_back("filename"); };
        tag.onChange = [this](TMP3Tag*) { Events.push_back("change"); };
    }
};

std::string Str(const platform::String30& s) { return s.str(); }

// Before a read or an assignment, genre 0 has an empty name, although a tag read from a file with
// genre byte 0 gives "Blues". The number alone therefore doesn't tell whether a genre was set.
TEST(MP3Tag, StartsEmptyWithGenreZero)
{
    TMP3Tag tag;
    EXPECT_FALSE(tag.Valid());
    EXPECT_EQ(tag.GenreID(), 0);
    EXPECT_EQ(tag.Genre(), "");
    EXPECT_EQ(tag.Error(), "");
    EXPECT_TRUE(tag.EditAutoSave());
    EXPECT_TRUE(tag.Title().empty());
}

TEST(MP3Tag, DecodesEachFieldByItsRules)
{
    // What an untouched field must read as: its full width in zero bytes, because only trailing
    // blanks are trimmed.
    const std::string z30(30, '\0'), z4(4, '\0');
    struct Case {
        const char* Name;
        Block B;
        std::string Title, Artist, Album, Year, Comment;
        int Genre;
        std::string GenreName;
    };
    // The `s` suffix matters wherever a text holds a zero byte, as a plain literal would end
    // there. Artist(" x \0 "s, ' ') is five bytes plus 25 blanks; trimming runs back over the
    // blanks and stops at the zero byte, which leaves the four bytes " x \0" with the blank before
    // the zero byte intact.
    const Case cases[] = {
        {"trailing blanks go", Block().Title("abc", ' ').Artist("Art", ' ').Album("Alb", ' ').Year("19", ' ').Comment("c", ' ').Genre(17),
         "abc", "Art", "Alb", "19", "c", 17, "Rock"},
        {"zero bytes stay, all of them", Block().Title("abc").Year("19"),
         "abc" + std::string(27, '\0'), z30, z30, "19\0\0"s, z30, 0, "Blues"},
        {"leading blanks stay", Block().Title("  abc", ' ').Artist(" x \0 "s, ' '),
         "  abc", " x \0"s, z30, z4, z30, 0, "Blues"},
        {"a blank before a zero byte stays", Block().Title("ab \0"s, ' ').Genre(80),
         "ab \0"s, z30, z30, z4, z30, 80, "Folk"},
        {"comment keeps the track byte", Block().Comment(std::string(28, 'k') + "\0\x07"s).Genre(114),
         z30, z30, z30, z4, std::string(28, 'k') + "\0\x07"s, 114, "Folklore"},
        {"genre past the table has no name", Block().Title(std::string(30, 'T')).Genre(200),
         std::string(30, 'T'), z30, z30, z4, z30, 200, ""},
        {"a full year, the last genre of the short table", Block().Year("1999").Genre(79),
         z30, z30, z30, "1999", z30, 79, "Hard Rock"},
        {"bytes above 127 as they are", Block().Title("Caf\xe9", ' ').Genre(255),
         "Caf\xe9", z30, z30, z4, z30, 255, ""},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir / "a.mp3";
        // The 500 filler bytes put the block at the end of the file and lift the size over the 128
        // bytes that are still too small for a tag.
        WriteFile(path, std::string(500, '\x55') + c.B.Bytes);
        // A new tag for each case, because an error text survives later reads and would spoil the
        // check for an empty one.
        TMP3Tag tag;
        tag.setFilename(path);
        ASSERT_TRUE(tag.Valid());
        EXPECT_EQ(Str(tag.Title()), c.Title);
        EXPECT_EQ(Str(tag.Artist()), c.Artist);
        EXPECT_EQ(Str(tag.Album()), c.Album);
        EXPECT_EQ(tag.Year().str(), c.Year);
        EXPECT_EQ(Str(tag.Comment()), c.Comment);
        EXPECT_EQ(tag.GenreID(), c.Genre);
        EXPECT_EQ(tag.Genre(), c.GenreName);
        EXPECT_EQ(tag.Error(), "");
    }
}

// Whatever the cause, a failed read must leave the same state: not valid, empty artist, genre 12.
// Only the title differs: it takes the file's name when the file was long enough to be examined
// but had no tag, and stays empty when the file was missing or too small.
TEST(MP3Tag, FailedReadsByTheirCause)
{
    TempDir dir;
    // A complete block, yet as a whole file it is refused: the size must be above 128, not equal
    // to it.
    const std::string tag128 = Block().Title("x").Bytes;
    WriteFile(dir / "exact128.mp3", tag128);
    WriteFile(dir / "empty.mp3", "");
    WriteFile(dir / "lower.mp3", std::string(10, 'a') + Block().Id("tag").Title("x").Bytes);
    WriteFile(dir / "short-id.mp3", std::string(10, 'a') + Block().Id("TA ").Title("x").Bytes);
    const std::string longName = std::string(31, 'n') + ".mp3"; // 35 characters
    WriteFile(dir / longName, std::string(300, 'a'));
    // The name holds an accented letter as two UTF-8 bytes, C3 A9. The title must show it as the
    // single byte E9, which makes the conversion visible.
    WriteFile(dir / "caf\xc3\xa9.mp3", std::string(300, 'a'));
    std::filesystem::create_directory(dir / "folder.mp3");

    struct Case {
        const char* Name;
        std::string Path;
        std::string_view Error;
        std::string Title;
    };
    // In the case with the zero byte, the path is that of an existing file followed by "\0x". If
    // the name were cut at the zero byte, lower.mp3 would be opened and the error would be the one
    // for a missing tag.
    const Case cases[] = {
        {"128 bytes are too small, tag or not", dir / "exact128.mp3", mp3tag::ErrFileTooSmall, ""},
        {"empty file", dir / "empty.mp3", mp3tag::ErrFileTooSmall, ""},
        {"no file", dir / "missing.mp3", mp3tag::ErrFileDoesNotExist, ""},
        {"empty name", "", mp3tag::ErrFileDoesNotExist, ""},
        {"a folder is no file", dir / "folder.mp3", mp3tag::ErrFileDoesNotExist, ""},
        {"a zero byte in the name names no file", dir / "lower.mp3" + "\0x"s, mp3tag::ErrFileDoesNotExist, ""},
        {"lower-case tag is no tag", dir / "lower.mp3", mp3tag::ErrNoTag, "lower.mp3"},
        {"trimmed identifier is no tag", dir / "short-id.mp3", mp3tag::ErrNoTag, "short-id.mp3"},
        {"long name cut to 30", dir / longName, mp3tag::ErrNoTag, longName.substr(0, 30)},
        {"name as Windows-1252", dir / "caf\xc3\xa9.mp3", mp3tag::ErrNoTag, "caf\xe9.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMP3Tag tag;
        Recorder rec;
        rec.Attach(tag);
        // Old values, so that the checks below can tell a reset from a field that was never
        // filled.
        tag.setGenreID(3);
        tag.setArtist("old");
        // The two setters have just fired onChange; dropping those events leaves only what the
        // read itself fires.
        rec.Events.clear();
        tag.setFilename(c.Path);
        EXPECT_FALSE(tag.Valid());
        EXPECT_EQ(tag.Error(), c.Error);
        EXPECT_EQ(Str(tag.Title()), c.Title);
        EXPECT_EQ(Str(tag.Artist()), "");
        EXPECT_EQ(tag.GenreID(), 12);
        EXPECT_EQ(tag.Genre(), "Other");
        // The property keeps the path as assigned, even when nothing could be read from it.
        EXPECT_EQ(tag.Filename(), c.Path);
        // onError with the new text, then onFileNameChange; never onChange.
        EXPECT_EQ(rec.Events, (std::vector<std::string>{"error:" + std::string(c.Error), "filename"}));
    }
}

TEST(MP3Tag, ReadsTheLast128BytesOnly)
{
    TempDir dir;
    // 129 bytes: the block starts at byte 1, so byte 0 is not part of it.
    const std::string path = dir / "one.mp3";
    // The smallest size that is accepted. The file begins "TTAG", so a reader that started at byte
    // 0 would see "TTA" and find no tag.
    WriteFile(path, "T" + Block().Title("Song", ' ').Genre(5).Bytes);
    TMP3Tag tag;
    tag.setFilename(path);
    EXPECT_TRUE(tag.Valid());
    EXPECT_EQ(Str(tag.Title()), "Song");
    EXPECT_EQ(tag.GenreID(), 5);
    EXPECT_EQ(tag.Genre(), "Funk");
}

// Assigning a path that the tag already holds must not be skipped as unchanged: the content may
// have changed on disk. The event fires again as well.
TEST(MP3Tag, EveryAssignmentReadsAgain)
{
    TempDir dir;
    const std::string path = dir / "a.mp3";
    WriteFile(path, std::string(200, 'a') + Block().Title("First", ' ').Bytes);
    TMP3Tag tag;
    Recorder rec;
    rec.Attach(tag);
    tag.setFilename(path);
    // The new file is as long as the old one, 328 bytes, so only reading its content again can
    // reveal the second title.
    WriteFile(path, std::string(200, 'a') + Block().Title("Second", ' ').Bytes);
    tag.setFilename(path);
    EXPECT_EQ(Str(tag.Title()), "Second");
    EXPECT_EQ(rec.Events, (std::vector<std::string>{"filename", "filename"}));
}

// Error() keeps the text of the last failure, so a caller must ask Valid() whether the latest read
// worked; an error text alone doesn't say so.
TEST(MP3Tag, ErrorOutlivesALaterSuccessfulRead)
{
    TempDir dir;
    const std::string good = dir / "good.mp3";
    WriteFile(good, std::string(200, 'a') + Block().Title("ok", ' ').Bytes);
    TMP3Tag tag;
    tag.setFilename(dir / "missing.mp3");
    EXPECT_EQ(tag.GenreID(), 12);
    tag.setFilename(good);
    EXPECT_TRUE(tag.Valid());
    EXPECT_EQ(tag.Error(), mp3tag::ErrFileDoesNotExist);
}

TEST(MP3Tag, SettersChangeMemoryOnlyAndFireChange)
{
    TempDir dir;
    const std::string path = dir / "a.mp3";
    const std::string bytes = std::string(200, 'a') + Block().Title("Disk", ' ').Bytes;
    WriteFile(path, bytes);
    TMP3Tag tag;
    tag.setFilename(path);
    // Attached after the read, so the list below holds the events of the setters and no
    // "filename".
    Recorder rec;
    rec.Attach(tag);

    // Texts are cut to the width of their field in the file: 35 characters become 30 here, and the
    // year "20245" becomes "2024" below.
    tag.setTitle(std::string(35, 't'));
    EXPECT_EQ(Str(tag.Title()), std::string(30, 't'));
    tag.setArtist("Artist");
    tag.setAlbum(std::string(31, 'b'));
    EXPECT_EQ(tag.Album().size(), 30u);
    tag.setYear("20245");
    EXPECT_EQ(tag.Year().str(), "2024");
    tag.setComment("same");
    tag.setComment("same"); // an unchanged value fires too
    // A number without a name is stored as it is; only its name is empty.
    tag.setGenreID(200);
    EXPECT_EQ(tag.GenreID(), 200);
    EXPECT_EQ(tag.Genre(), "");
    tag.setGenreID(13);
    EXPECT_EQ(tag.Genre(), "Pop");
    tag.setEditAutoSave(false); // a plain store
    // Eight changes: title, artist, album, year, the comment twice and the genre twice. The
    // auto-save property adds none.
    EXPECT_EQ(rec.Events, std::vector<std::string>(8, "change"));
    // The setters ran while auto-save still had its starting value, true, and even so the file
    // holds the bytes it was written with.
    EXPECT_EQ(ReadFile(path), bytes);
}

TEST(MP3Tag, GenreNamesExtendTheAnalysersTable)
{
    // An assertion that ends the test, because the loop and the two lookups below index the table
    // and need it to be long enough.
    ASSERT_EQ(mp3tag::TagGenreNames.size(), 115u);
    for (std::size_t i = 0; i < mpegaudio::GenreNames.size(); ++i)
        EXPECT_EQ(mp3tag::TagGenreNames[i], mpegaudio::GenreNames[i]) << i;
    // Pins the name exactly as the table spells it, since users of Genre() may compare or show
    // this text.
    EXPECT_EQ(mp3tag::TagGenreNames[84], "Bebob");
    EXPECT_EQ(mp3tag::TagGenreNames[108], "Porn Groove");
}

// A socket is a file that exists but that no one can open for reading, root
// included: the open error propagates and no event fires.
TEST(MP3Tag, OpenErrorPropagatesWithoutEvents)
{
    TempDir dir;
    const std::string path = dir / "sock.mp3";
    // Binding a Unix socket to a path creates the file that the test needs; the socket never has
    // to listen or connect.
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path and its final zero byte must fit the fixed array of the address. With a very long
    // temporary directory the test fails here instead of copying past the array's end.
    ASSERT_LT(path.size(), sizeof(addr.sun_path));
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);

    TMP3Tag tag;
    // Leaves an error text behind, so that the end of the test can show that the open error didn't
    // replace it.
    tag.setFilename(dir / "missing");
    WriteFile(dir / "good.mp3", std::string(200, 'a') + Block().Title("ok", ' ').Bytes);
    // A successful read in between gives the tag a title and a valid state, which the failing read
    // must then clear.
    tag.setFilename(dir / "good.mp3");
    Recorder rec;
    rec.Attach(tag);
    try {
        tag.setFilename(path);
        // Reached only when nothing was thrown. It records the failure without leaving the test,
        // so the socket below is still closed.
        ADD_FAILURE() << "no error raised";
    } catch (const platform::EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + path);
    }
    close(s);
    // The fields are reset before the file is opened, so they are already empty when the exception
    // leaves the setter. The title isn't the file's name here, unlike after a read that finds no
    // tag.
    EXPECT_FALSE(tag.Valid());
    EXPECT_EQ(Str(tag.Title()), "");
    EXPECT_EQ(tag.GenreID(), 12);
    EXPECT_EQ(tag.Error(), mp3tag::ErrFileDoesNotExist); // unchanged
    EXPECT_TRUE(rec.Events.empty());
}

// A sysfs attribute claims 4096 bytes but holds a few: reading the last 128
// of them comes back short, which is a read error.
TEST(MP3Tag, ShortReadIsAStreamReadError)
{
    std::string path;
    for (const char* p : {"/sys/kernel/uevent_seqnum", "/sys/kernel/profiling", "/sys/power/state", "/sys/kernel/mm/transparent_hugepage/enabled"}) {
        // The claimed size must exceed 128, or the file would be refused as too small before any
        // read. The real content must end before the claimed size less 128: with 4096 claimed, the
        // read starts at byte 3968, where a file of a few bytes has nothing to give.
        struct stat st;
        if (stat(p, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 128 && access(p, R_OK) == 0
            && ReadFile(p).size() < static_cast<std::size_t>(st.st_size) - 128) {
            path = p;
            break;
        }
    }
    // These files depend on the kernel and on access rights, so a machine without a suitable one
    // skips the test rather than failing it.
    if (path.empty())
        GTEST_SKIP() << "no sysfs file that claims more than it holds";
    TMP3Tag tag;
    Recorder rec;
    rec.Attach(tag);
    EXPECT_THROW(tag.setFilename(path), platform::EReadError);
    EXPECT_FALSE(tag.Valid());
    EXPECT_EQ(tag.GenreID(), 12);
    EXPECT_TRUE(rec.Events.empty());
}

// Two MPEG-1 Layer III frames (128 kbit/s, 44.1 kHz, 417 bytes each) and a
// tag: both readers accept the file, each decodes the block its own way.
TEST(MP3Tag, SideBySideWithTheAnalyser)
{
    // Without padding the length is 144 * 128000 / 44100 = 417.9, cut to 417. The second frame
    // must begin exactly there, because the analyser accepts a header only when another one
    // follows at the computed distance.
    std::string frame(417, '\0');
    frame[0] = '\xFF';
    frame[1] = '\xFB';
    frame[2] = '\x90';
    frame[3] = '\x00';
    // The fields are chosen so that the two readers disagree on most of them: a zero byte inside
    // the title, a blank-padded year, a track number behind the comment and a genre above 79.
    const std::string block = Block()
                                  .Title("Song\0junk"s)
                                  .Artist("Band", ' ')
                                  .Album("  Lp", ' ')
                                  .Year("99 ", ' ')
                                  .Comment(std::string(28, 'c') + "\0\x05"s)
                                  .Genre(90)
                                  .Bytes;
    TempDir dir;
    const std::string path = dir / "side.mp3";
    WriteFile(path, frame + frame + block);

    mpegaudio::TMPEGAudio analyser;
    // The result 0 says only that the file could be read. It is 0 for the file without a frame
    // below too, so validity needs its own check.
    ASSERT_EQ(analyser.setFileName(path), 0);
    ASSERT_TRUE(analyser.IsValid());
    TMP3Tag tag;
    tag.setFilename(path);
    ASSERT_TRUE(tag.Valid());

    // The analyser cuts a text at its first zero byte; the component keeps all.
    EXPECT_EQ(analyser.Info.Title.str(), "Song");
    // Nine bytes of text with the zero byte among them, and 21 of padding, make up the full 30.
    EXPECT_EQ(Str(tag.Title()), "Song\0junk"s + std::string(21, '\0'));
    EXPECT_EQ(analyser.Info.Artist.str(), "Band");
    EXPECT_EQ(Str(tag.Artist()), "Band");
    // Leading blanks stay in both.
    EXPECT_EQ(analyser.Info.Album.str(), "  Lp");
    EXPECT_EQ(Str(tag.Album()), "  Lp");
    // The analyser keeps the year raw; the component trims its blanks.
    EXPECT_EQ(analyser.Info.Year.str(), "99  ");
    EXPECT_EQ(tag.Year().str(), "99");
    // The analyser splits off the track byte; the component keeps 30 bytes.
    EXPECT_EQ(analyser.Info.Comment.str(), std::string(28, 'c'));
    EXPECT_EQ(analyser.Info.Track, 5);
    EXPECT_EQ(Str(tag.Comment()), std::string(28, 'c') + "\0\x05"s);
    // The analyser names 80 genres, the component 115.
    EXPECT_EQ(analyser.Info.Genre, 90);
    EXPECT_EQ(analyser.GenreText(), "Unknown");
    EXPECT_EQ(tag.GenreID(), 90);
    EXPECT_EQ(tag.Genre(), "Gothic Rock");

    // Without a frame the analyser ignores the tag; the component does not look.
    const std::string noFrame = dir / "noframe.mp3";
    // Zero bytes can't form a frame header, which starts with a byte 0xFF, so the file has a tag
    // but no audio.
    WriteFile(noFrame, std::string(600, '\0') + block);
    ASSERT_EQ(analyser.setFileName(noFrame), 0);
    EXPECT_FALSE(analyser.IsValid());
    EXPECT_EQ(analyser.Info.Title.str(), "[notag]");
    tag.setFilename(noFrame);
    EXPECT_TRUE(tag.Valid());
    EXPECT_EQ(Str(tag.Artist()), "Band");
}

} // namespace
