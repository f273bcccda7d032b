/*
 * Saves lists of audio files as playlists and compares the written bytes, the result code and the
 * stored error. Every test gets a fresh folder tree from the fixture, fills a TMPEGAudioList
 * through AddFile and then calls SavePlaylist. The save filters the entries, offers each remaining
 * one to OnSaveItem if set, and writes its path absolute or relative. A result of 0 means a
 * complete save and -1 a failure, whose cause SaveError keeps until a later save succeeds.
 */
#include "mpegaudio/MPEGAudioList.h"
#include "platform/Errors.h"
#include "platform/Pump.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

using namespace mpegaudio;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// The folder names are picked for the relative-path test: musical begins with music, and Music
// differs from it only in case. The tree therefore needs a case-sensitive file system.
class Playlist : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"music/a.mp3", "music/Rock/b.mp3", "musical/c.mp3", "Music/d.mp3", "other/e.mp3"})
            WriteFile(dir / name, fixtures::Frames(2));
        // A thousand letters contain no frame sync, so this file exists but never becomes a valid
        // entry.
        WriteFile(dir / "music/bad.mp3", std::string(1000, 'x'));
    }
    std::string P(const char* name) const { return dir / name; }

    TempDir dir;
};

} // namespace

TEST_F(Playlist, OnlyValidEntriesOneAbsolutePathPerLine)
{
    TMPEGAudioList list;
    EXPECT_EQ(list.AddFile(P("music/a.mp3")), 0);
    // AddFile returns the new entry's index even when the file is not audio or does not exist;
    // filtering is left to the save.
    EXPECT_EQ(list.AddFile(P("music/bad.mp3")), 1);
    EXPECT_EQ(list.AddFile(P("other/e.mp3")), 2);
    EXPECT_EQ(list.AddFile(P("music/missing.mp3")), 3);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_FALSE(list.Items(3).IsValid());
    // The three flags are append, relative paths and only valid entries. Every line ends in CR LF,
    // the last one included.
    EXPECT_EQ(list.SavePlaylist(P("list.m3u"), false, false, true), 0);
    EXPECT_EQ(ReadFile(P("list.m3u")), P("music/a.mp3") + "\r\n" + P("other/e.mp3") + "\r\n");

    // Without OnlyValid no entry passes.
    EXPECT_EQ(list.SavePlaylist(P("none.m3u"), false, false, false), 0);
    EXPECT_EQ(ReadFile(P("none.m3u")), "");
}

TEST_F(Playlist, RelativeToThePlaylistsFolder)
{
    TMPEGAudioList list;
    for (const char* name : {"music/a.mp3", "music/Rock/b.mp3", "musical/c.mp3", "Music/d.mp3", "other/e.mp3"})
        list.AddFile(P(name));
    // The playlist lies in music itself, so that folder is stripped from entries beneath it:
    // music/Rock/b.mp3 is written as Rock/b.mp3.
    EXPECT_EQ(list.SavePlaylist(P("music/list.m3u"), false, true, true), 0);
    // A sibling folder that begins with the same letters, and one that differs
    // only in case, stay absolute.
    EXPECT_EQ(ReadFile(P("music/list.m3u")),
              "a.mp3\r\nRock/b.mp3\r\n" + P("musical/c.mp3") + "\r\n" + P("Music/d.mp3") + "\r\n" + P("other/e.mp3") + "\r\n");
}

TEST_F(Playlist, AppendAndReplace)
{
    TMPEGAudioList list;
    list.AddFile(P("music/a.mp3"));
    const std::string m3u = P("out/list.m3u");
    WriteFile(m3u, "old line\r\n");
    EXPECT_EQ(list.SavePlaylist(m3u, true, false, true), 0);
    EXPECT_EQ(ReadFile(m3u), "old line\r\n" + P("music/a.mp3") + "\r\n");
    EXPECT_EQ(list.SavePlaylist(m3u, false, false, true), 0);
    EXPECT_EQ(ReadFile(m3u), P("music/a.mp3") + "\r\n");
    // Appending to a playlist that does not exist yet creates it rather than failing.
    EXPECT_EQ(list.SavePlaylist(P("out/new.m3u"), true, false, true), 0);
    EXPECT_EQ(ReadFile(P("out/new.m3u")), P("music/a.mp3") + "\r\n");
}

TEST_F(Playlist, EmptyListOrUnwritablePlaylistFails)
{
    const std::string m3u = P("keep.m3u");
    WriteFile(m3u, "kept\r\n");
    TMPEGAudioList empty;
    // An empty list is refused before the target is touched, so the old content survives even
    // though append is off.
    EXPECT_EQ(empty.SavePlaylist(m3u, false, false, true), -1);
    EXPECT_EQ(ReadFile(m3u), "kept\r\n");

    TMPEGAudioList list;
    list.AddFile(P("music/a.mp3"));
    EXPECT_EQ(list.SavePlaylist(P("no/such/folder/list.m3u"), false, false, true), -1);
    EXPECT_EQ(list.SavePlaylist(P("music"), false, false, true), -1); // a folder
    // The reason is kept for the caller to show; a save that worked clears it.
    ASSERT_TRUE(list.SaveError());
    try {
        std::rethrow_exception(list.SaveError());
    } catch (const platform::EFCreateError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + P("music") + ": not a regular file");
    }
    EXPECT_EQ(list.SavePlaylist(m3u, false, false, true), 0);
    EXPECT_FALSE(list.SaveError());
}

// A save that fails half way, appending or not, leaves the old playlist as
// it was: the lines already written went into a new file that is removed.
TEST_F(Playlist, FailedSaveLeavesTheOldPlaylist)
{
    TMPEGAudioList list;
    list.AddFile(P("music/a.mp3"));
    list.AddFile(P("other/e.mp3"));
    const std::string m3u = P("list.m3u");
    // The number counts from 1, so the first entry has been accepted when the second one throws.
    list.OnSaveItem = [](TMPEGInfo&, std::int32_t number) {
        if (number == 2)
            throw platform::EInOutError(ENOSPC);
        return true;
    };
    // Both modes are tried because appending also has to keep the old line when it fails.
    for (const bool append : {false, true}) {
        WriteFile(m3u, "old line\r\n");
        EXPECT_EQ(list.SavePlaylist(m3u, append, false, true), -1) << append;
        EXPECT_EQ(ReadFile(m3u), "old line\r\n") << append;
        ASSERT_TRUE(list.SaveError());
        try {
            std::rethrow_exception(list.SaveError());
        } catch (const platform::EFCreateError& e) {
            // The error thrown in the callback does not reach the caller as it was: it comes back
            // as EFCreateError with the playlist's path in front of the reason.
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + m3u + ": Disk full");
        }
    }
    // Looks at the top folder, where the playlist lies; a leftover working file would appear as an
    // extra name.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"Music", "list.m3u", "music", "musical", "other"})) << "no new file left";
}

TEST_F(Playlist, CallbackSeesValidEntriesAndCanStop)
{
    TMPEGAudioList list;
    list.AddFile(P("music/a.mp3"));
    list.AddFile(P("music/bad.mp3"));
    list.AddFile(P("other/e.mp3"));
    list.AddFile(P("musical/c.mp3"));
    std::vector<std::int32_t> seen;
    // Numbers are positions in the whole list: bad.mp3 is skipped without a call, yet e.mp3 still
    // gets 3. Returning false there leaves e.mp3 out and ends the save, so c.mp3 is never offered.
    list.OnSaveItem = [&](TMPEGInfo& info, std::int32_t number) {
        seen.push_back(number);
        EXPECT_TRUE(IsValid(info));
        return number < 3;
    };
    // A stopped save returns neither 0 nor -1, and the lines accepted before the stop are kept.
    EXPECT_EQ(list.SavePlaylist(P("list.m3u"), false, false, true), 2);
    EXPECT_EQ(seen, (std::vector<std::int32_t>{1, 3}));
    EXPECT_EQ(ReadFile(P("list.m3u")), P("music/a.mp3") + "\r\n");
}

TEST_F(Playlist, PumpsBeforeTheFirstTenEntriesOnly)
{
    TMPEGAudioList list;
    for (int i = 0; i < 20; ++i)
        list.AddFile(P("music/a.mp3"));
    int pumps = 0;
    std::vector<int> pumpedBefore;
    list.OnSaveItem = [&](TMPEGInfo&, std::int32_t number) {
        // The count exceeds the recorded entries only if a pump ran since the last one was noted.
        // At entry 1 it is 1 against 0, so 1 is recorded; at entry 11 it is 10 against 10, so
        // nothing is.
        if (pumps > static_cast<int>(pumpedBefore.size()))
            pumpedBefore.push_back(number);
        return true;
    };
    // Installed after the files are added, so only pumps during the save are counted. The hook
    // refers to a local variable and must be replaced by the previous one before the test returns.
    auto previous = platform::SetPumpHook([&] { ++pumps; });
    EXPECT_EQ(list.SavePlaylist(P("list.m3u"), false, false, true), 0);
    platform::SetPumpHook(previous);
    EXPECT_EQ(pumps, 10);
    EXPECT_EQ(pumpedBefore, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST_F(Playlist, ItemsOutOfBounds)
{
    TMPEGAudioList list;
    list.AddFile(P("music/a.mp3"));
    EXPECT_EQ(list.Items(0).FileName(), P("music/a.mp3"));
    try {
        list.Items(5);
        FAIL() << "no error";
    } catch (const platform::EListError& e) {
        // The message carries the index that was asked for, not the size of the list.
        EXPECT_STREQ(e.what(), "List index out of bounds (5)");
    }
    EXPECT_THROW(list.Items(-1), platform::EListError);
}
