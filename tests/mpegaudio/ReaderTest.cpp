/*
 * Loads small files built from bytes into TMPEGAudio objects and checks the record, the return
 * code and the formatted text that come out. A load starts with setFileName, which resets the
 * record, searches for the first frame and then fills in the tag or its default texts. The return
 * code tells whether the file could be opened, and IsValid whether audio was found in it. Some
 * tests change state of the whole process, such as the pump hook, the current directory or the
 * descriptor limit, and put it back before they check results.
 */
#include "mpegaudio/MPEGAudio.h"
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/FileFacts.h"
#include "platform/Pump.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace mpegaudio;
using fixtures::Frames;
using fixtures::Tag;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Two frames of audio (834 bytes) as the body of every test file.
const std::string kAudio = Frames(2);

// The state of a record that got no tag from its file. The title is passed in because it may be
// taken from the file's name. The year is four blanks, not an empty text.
void ExpectDefaultTag(const TMPEGInfo& i, std::string_view title)
{
    EXPECT_EQ(i.Header.str(), "BAD");
    EXPECT_EQ(i.Title.str(), title);
    EXPECT_EQ(i.Artist.str(), "[notag]");
    EXPECT_EQ(i.Album.str(), "[notag]");
    EXPECT_EQ(i.Year.str(), "    ");
    EXPECT_EQ(i.Comment.str(), "[notag]");
    EXPECT_EQ(i.Genre, 255);
    EXPECT_EQ(i.Track, 0);
}

} // namespace

// A new object differs from one whose load found no tag: the header is empty and not "BAD", and
// the genre is 0 and not 255.
TEST(TMPEGAudio, NewObjectIsEmptyAndNotValid)
{
    TMPEGAudio a;
    EXPECT_FALSE(a.IsValid());
    EXPECT_EQ(a.Info.Genre, 0);
    EXPECT_TRUE(a.Info.Title.empty());
    EXPECT_TRUE(a.Info.Header.empty());
    EXPECT_TRUE(a.FileName().empty());
    EXPECT_TRUE(a.FormattedText.empty());
}

TEST(ReadData, ValidFileWithTag)
{
    TempDir dir;
    const std::string path = dir / "song.mp3";
    // Two frames of 417 bytes and a block of 128 make the 962 bytes expected as FileLength below.
    WriteFile(path, kAudio + Tag("Song", "Artist", "Album", "1999", "Comment", 7, 17));
    TMPEGAudio a;
    EXPECT_EQ(a.setFileName(path), 0);
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.FirstFramePos, 0);
    const auto& i = a.Info;
    EXPECT_EQ(i.Header.str(), "TAG");
    EXPECT_EQ(i.Title.str(), "Song");
    EXPECT_EQ(i.Artist.str(), "Artist");
    EXPECT_EQ(i.Album.str(), "Album");
    EXPECT_EQ(i.Year.str(), "1999");
    EXPECT_EQ(i.Comment.str(), "Comment");
    EXPECT_EQ(i.Track, 7);
    EXPECT_EQ(i.Genre, 17);
    EXPECT_EQ(a.GenreText(), "Rock");
    EXPECT_EQ(i.FileLength, 834 + 128);
    EXPECT_EQ(i.BitRate, 128);
    EXPECT_EQ(i.FileName.str(), path);
    EXPECT_EQ(i.FileAttr, platform::faArchive);
    // The date is kept in packed DOS form; FileDateTime is the same moment converted.
    EXPECT_EQ(i.FileDate, platform::FileAge(path));
    EXPECT_EQ(a.FileDateTime, platform::DosDateTimeToDateTime(i.FileDate));
}

TEST(ReadData, TagTexts)
{
    struct Case { const char* name; std::string title; std::string comment; int track; std::string year;
                  std::string wantTitle; std::string wantComment; int wantTrack; std::string wantYear; };
    const std::string letters30 = "abcdefghijklmnopqrstuvwxyz0123";
    // The comment field runs from byte 97 to 126, so 30 characters also cover the track byte: its
    // last character '3' is reported as track 51 while the comment keeps it. The year "19 \0"
    // reaches the block as three characters, the fourth byte being zero already, so the expected
    // text needs its length of 4 spelled out.
    const Case cases[] = {
        {"zero padded", "Song", "", 0, "2001", "Song", "", 0, "2001"},
        {"blank padded", "Song" + std::string(26, ' '), "", 0, "2001", "Song", "", 0, "2001"},
        {"leading blanks stay", "  Song", "", 0, "2001", "  Song", "", 0, "2001"},
        {"cut at the first zero", std::string("So\0ng", 5), "", 0, "2001", "So", "", 0, "2001"},
        {"track after a zero byte 125", "T", "Short", 7, "2001", "T", "Short", 7, "2001"},
        {"comment of 30 bytes", "T", letters30, 0, "2001", "T", letters30, '3', "2001"},
        {"year of four zero bytes", "T", "", 0, std::string(4, '\0'), "T", "", 0, std::string(4, '\0')},
        {"year kept raw", "T", "", 0, "19 \0", "T", "", 0, std::string("19 \0", 4)},
        {"Windows-1252 bytes as they are", "Caf\xE9 \x80", "", 0, "", "Caf\xE9 \x80", "", 0, std::string(4, '\0')},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "t.mp3";
        std::string tag = Tag("", "", "", "", "", c.track);
        // Writes over as many bytes as the text has, so the block stays 128 bytes long. 3, 93 and
        // 97 are the offsets fixtures::Tag uses for title, year and comment.
        tag.replace(3, c.title.size(), c.title);
        tag.replace(93, c.year.size(), c.year);
        tag.replace(97, c.comment.size(), c.comment);
        WriteFile(path, kAudio + tag);
        TMPEGAudio a;
        a.setFileName(path);
        EXPECT_EQ(a.Info.Title.str(), c.wantTitle);
        EXPECT_EQ(a.Info.Comment.str(), c.wantComment);
        EXPECT_EQ(a.Info.Track, c.wantTrack);
        EXPECT_EQ(a.Info.Year.str(), c.wantYear);
    }
}

TEST(ReadData, FilesWithoutTagOrFrame)
{
    TempDir dir;
    struct Case { const char* name; std::string file; std::string bytes; std::int32_t result; bool valid; std::string title; std::int32_t length; };
    // A title taken from the name is converted from UTF-8 to Windows-1252, with '?' for what has
    // no place there, and cut to 30 characters. The literal "\xEF" "code" is split because 'c' is
    // a hex digit and would be read as part of the escape. The two 48-byte frames make 96 bytes,
    // too short for the name to be used, so the title stays "[notag]".
    const Case cases[] = {
        {"valid, no tag: title is the file name", "Ünïcode name.mp3", kAudio, 0, true, "\xDCn\xEF" "code name.mp3", 834},
        {"long name cut to 30 characters", "a-name-of-more-than-thirty-characters.mp3", kAudio, 0, true,
         "a-name-of-more-than-thirty-cha", 834},
        {"name outside Windows-1252", "\xE2\x99\xAB.mp3", kAudio, 0, true, "?.mp3", 834},
        {"valid file of 128 bytes or less", "short.mp3", fixtures::Frame(0xFFFF1800, 48) + fixtures::Frame(0xFFFF1800, 48), 0, true, "[notag]", 96},
        {"tag but no frame", "junk.mp3", std::string(500, 'x') + Tag("Ignored"), 0, false, "[notag]", 628},
        {"five bytes", "five.mp3", "\xFF\xFB\x90\x64\x00", 0, false, "[notag]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / c.file;
        WriteFile(path, c.bytes);
        TMPEGAudio a;
        // 0 does not mean that audio was found: junk.mp3 opens and gives 0, yet is not valid, and
        // its tag is ignored.
        EXPECT_EQ(a.setFileName(path), c.result);
        EXPECT_EQ(a.IsValid(), c.valid);
        ExpectDefaultTag(a.Info, c.title);
        EXPECT_EQ(a.Info.FileLength, c.length);
        // The path keeps its UTF-8 bytes; only the title is converted.
        EXPECT_EQ(a.FileName(), path);
    }
}

TEST(ReadData, MissingFileAndFolder)
{
    TempDir dir;
    struct Case { std::string name; std::string title; };
    // "[not found: " takes 12 of the title's 30 characters. An 18-character name fills the rest
    // exactly, so the closing bracket falls off.
    const Case cases[] = {
        {"gone.mp3", "[not found: gone.mp3]"},
        {"eighteen-chars.mp3", "[not found: eighteen-chars.mp3"}, // 18 characters: the "]" is cut
        {"caf\xC3\xA9.mp3", "[not found: caf\xE9.mp3]"},
    };
    for (const auto& c : cases) {
        TMPEGAudio a;
        a.Template = "%T,T%";
        EXPECT_EQ(a.setFileName(dir / c.name), -1);
        EXPECT_EQ(a.Info.Title.str(), c.title);
        EXPECT_EQ(a.FileName(), dir / c.name);
        EXPECT_EQ(a.FormattedText, "[notag]"); // the expansion made when the record was reset
    }
    TMPEGAudio folder;
    // A folder exists but gives the same -1 as a missing file.
    EXPECT_EQ(folder.setFileName(dir.Path().string()), -1);
    EXPECT_FALSE(folder.IsValid());
}

TEST(ReadData, RelativePathBecomesAbsoluteAndKeepsPathsLongerThan255)
{
    TempDir dir;
    std::string deep = dir.Path().string();
    // Each part adds 61 characters, so the path passes 400 while every single name stays well
    // within what a file system allows.
    while (deep.size() < 400)
        deep += "/" + std::string(60, 'd');
    const std::string path = deep + "/a.mp3";
    WriteFile(path, kAudio);
    TMPEGAudio a;
    EXPECT_EQ(a.setFileName(path), 0);
    EXPECT_TRUE(a.IsValid());
    EXPECT_EQ(a.FileName(), path);

    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(deep);
    TMPEGAudio b;
    // There is no folder x, so the kernel would fail on this path; it loads because "x/.." is
    // removed from the text first.
    EXPECT_EQ(b.setFileName("./x/../a.mp3"), 0);
    // Restored before the check, because the current directory belongs to the whole process.
    // FileName must still be the absolute path, fixed when the load was made.
    std::filesystem::current_path(cwd);
    EXPECT_EQ(b.FileName(), path);
}

TEST(ReadData, RefusedOpenGivesTheErrorCode)
{
    TempDir dir;
    const std::string path = dir / "a.mp3";
    WriteFile(path, kAudio);
    // No descriptor left: the file exists but cannot be opened (also as root).
    rlimit old{};
    getrlimit(RLIMIT_NOFILE, &old);
    // dup returns the lowest free descriptor number. With that number as the limit no further
    // descriptor fits: if 0, 1 and 2 are open, dup gives 3 and a limit of 3 allows just 0 to 2.
    const int next = dup(0);
    close(next);
    // Copying the old limits leaves the hard limit as it was, so the soft one can be raised again
    // afterwards.
    rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(next);
    setrlimit(RLIMIT_NOFILE, &low);
    TMPEGAudio a;
    const std::int32_t result = a.setFileName(path);
    // Put back before the checks, so that nothing after the load runs short of descriptors.
    setrlimit(RLIMIT_NOFILE, &old);
    // A failed open gives the positive errno value, unlike the -1 for a missing file, and the
    // title does not claim "not found".
    EXPECT_EQ(result, EMFILE);
    EXPECT_EQ(a.Info.Title.str(), "[notag]");
    EXPECT_EQ(a.FileName(), path);
}

TEST(ReadData, NestedLoadThroughThePumpIsRefused)
{
    TempDir dir;
    const std::string slow = dir / "slow.mp3", other = dir / "other.mp3";
    // The zero bytes in front make the frame search long enough for the pump to run during the
    // load. They also put the first frame at 10000.
    WriteFile(slow, std::string(10000, '\0') + kAudio + Tag("Slow"));
    WriteFile(other, kAudio + Tag("Other"));
    TMPEGAudio a, b;
    std::vector<std::int32_t> nested;
    // The hook runs inside a's own load and calls back into a. Each call must return
    // ELoadInProgress without touching the half-filled record or the file on disk. The refusal is
    // per object, so b can load.
    auto previous = platform::SetPumpHook([&] {
        nested.push_back(a.setFileName(other));
        nested.push_back(a.ReadData());
        nested.push_back(a.WriteTag());
        nested.push_back(a.RemoveTag());
        b.setFileName(other); // another object loads normally meanwhile
    });
    EXPECT_EQ(a.setFileName(slow), 0);
    platform::SetPumpHook(previous);
    // Without this the loop below would pass on an empty list if the pump had never run.
    ASSERT_FALSE(nested.empty());
    for (auto r : nested)
        EXPECT_EQ(r, ELoadInProgress);
    EXPECT_EQ(a.Info.Title.str(), "Slow");
    EXPECT_EQ(a.FirstFramePos, 10000);
    EXPECT_EQ(a.FileName(), slow);
    EXPECT_EQ(b.Info.Title.str(), "Other");
    EXPECT_FALSE(a.Loading());
    // The refused WriteTag and RemoveTag must not have reached the file named in the refused
    // setFileName.
    EXPECT_EQ(ReadFile(other), kAudio + Tag("Other"));
}

TEST(TMPEGAudio, SettersGenreAndDuration)
{
    TMPEGAudio a;
    // Setters cut to the width of the tag's field: 30 characters for texts, 4 for the year.
    a.SetArtist(std::string(40, 'a'));
    EXPECT_EQ(a.Info.Artist.str(), std::string(30, 'a'));
    a.SetYear("19999");
    EXPECT_EQ(a.Info.Year.str(), "1999");
    a.SetAlbum("Album");
    a.SetComment("Comment");
    EXPECT_EQ(a.Info.Album.str(), "Album");
    EXPECT_EQ(a.Info.Comment.str(), "Comment");
    a.Template = "%G,T%/%A,T%";
    a.SetGenre(79);
    // The text is up to date right after SetGenre, with no load in between.
    EXPECT_EQ(a.FormattedText, "Hard Rock/" + std::string(30, 'a'));
    EXPECT_EQ(a.GenreText(), "Hard Rock");
    // 79 is the last genre with a name, so 80 is the first to give "Unknown".
    a.SetGenre(80);
    EXPECT_EQ(a.GenreText(), "Unknown");
    a.SetGenre(255);
    EXPECT_EQ(a.GenreText(), "Unknown");
    EXPECT_EQ(GenreNames[0], "Blues");
    EXPECT_EQ(GenreNames[67], "Psychadelic");

    struct Case { std::uint16_t seconds; int h, m, s; };
    // 3725 is 1 * 3600 + 2 * 60 + 5. 65535, the most the 16-bit field holds, is 18:12:15, so a
    // duration never reaches a full day.
    for (const Case c : {Case{3725, 1, 2, 5}, Case{65535, 18, 12, 15}, Case{0, 0, 0, 0}}) {
        a.Info.Duration = c.seconds;
        EXPECT_DOUBLE_EQ(a.DurationTime(), platform::EncodeTime(c.h, c.m, c.s)) << c.seconds;
    }
}

TEST(ReadData, FormattedTextIsExpandedOncePerLoad)
{
    // The inserted-text filter runs once per value taken into an expansion:
    // it counts the expansions. Without a pump a load expands once, at its
    // end, or as the reset left it when it stops early; with a pump bound
    // the reset's expansion is there during the frame search too.
    TempDir dir;
    const std::string song = dir / "song.mp3";
    // The 600 zero bytes keep the search from ending at the first byte, so that the pump's handler
    // gets to run.
    WriteFile(song, std::string(600, '\0') + kAudio + Tag("Song"));
    const std::string tiny = dir / "tiny.mp3";
    WriteFile(tiny, "abc");
    struct Case {
        const char* Name;
        std::string Path;
        bool Pump;
        std::int32_t Result;
        const char* Text;
        int Expansions;
        const char* DuringSearch; // FormattedText seen by the pump's handler
    };
    // "[|[notag]]" is the template over a reset record: an empty file name and the default title.
    // A load that stops early never expands again, so it counts one expansion with or without a
    // pump.
    const Case cases[] = {
        {"a file, no pump", song, false, 0, "[song.mp3|Song]", 1, nullptr},
        {"a file, a pump bound", song, true, 0, "[song.mp3|Song]", 2, "[|[notag]]"},
        {"no such file", dir / "gone.mp3", false, -1, "[|[notag]]", 1, nullptr},
        {"no such file, a pump bound", dir / "gone.mp3", true, -1, "[|[notag]]", 1, nullptr},
        {"5 bytes or fewer", tiny, false, 0, "[|[notag]]", 1, nullptr},
        {"a folder", dir.Path().string(), false, -1, "[|[notag]]", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMPEGAudio a;
        a.Template = "[%FN,T%|%T,T%]";
        int values = 0;
        // Hands each value back unchanged, so counting does not alter the text under test.
        a.InsertedTextFilter = [&](std::string_view v) {
            ++values;
            return std::string(v);
        };
        // A load that left the old text alone would be caught by this value.
        a.FormattedText = "stale";
        std::string during;
        std::function<void()> previous;
        if (c.Pump)
            previous = platform::SetPumpHook([&] { during = a.FormattedText; });
        EXPECT_EQ(a.setFileName(c.Path), c.Result);
        // The handler refers to this round's a and during, so it has to be removed before they are
        // destroyed.
        if (c.Pump)
            platform::SetPumpHook(previous);
        EXPECT_EQ(a.FormattedText, c.Text);
        // The template takes in two values, the file name and the title: one expansion gives 2
        // calls, the load with a pump gives 4.
        EXPECT_EQ(values, 2 * c.Expansions); // two values per expansion
        if (c.DuringSearch) {
            EXPECT_EQ(during, c.DuringSearch);
        }
    }
}
