// Opening playlist files: what becomes an entry, and the files that are
// refused before a byte is read.
#include "mpegaudio/PlaylistReader.h"
#include "platform/Errors.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using mpegaudio::ReadPlaylist;
using testsupport::TempDir;
using testsupport::WriteFile;

// Each case rewrites the same playlist and compares the full list of entries, so order matters as
// well as content.
TEST(ReadPlaylist, EntriesAsAPlayerShowsThem)
{
    TempDir dir;
    // The playlist lies one level down, so that "../d.mp3" still resolves to a path inside the
    // scratch folder.
    const std::string list = dir / "lists/list.m3u";
    const std::string folder = dir / "lists/";
    struct Case { const char* name; std::string bytes; std::vector<std::string> want; };
    // Absolute entries keep even a doubled slash, while relative ones are tidied: "./c.mp3" loses
    // its dot. A byte-order mark on a later line makes that line start with something other than
    // '/', so it counts as relative and lands behind the folder.
    const Case cases[] = {
        {"absolute entries as written, CR LF, LF and CR breaks", "/m/a.mp3\r\n/m//b.mp3\n/m/c.mp3\r/m/d.mp3",
         {"/m/a.mp3", "/m//b.mp3", "/m/c.mp3", "/m/d.mp3"}},
        {"a byte-order mark is not part of the first entry", "\xEF\xBB\xBF/m/a.mp3\r\n", {"/m/a.mp3"}},
        {"a byte-order mark before a comment", "\xEF\xBB\xBF#EXTM3U\r\n/m/a.mp3\r\n", {"/m/a.mp3"}},
        {"a byte-order mark further on stays", "/m/a.mp3\r\n\xEF\xBB\xBF/m/b.mp3\r\n",
         {"/m/a.mp3", folder + "\xEF\xBB\xBF/m/b.mp3"}},
        {"comment lines and blank lines are no entries",
         "#EXTM3U\r\n#EXTINF:123,Artist - Title\r\n/m/a.mp3\r\n\r\n   \r\n\t\r\n#\r\n/m/b.mp3\r\n",
         {"/m/a.mp3", "/m/b.mp3"}},
        {"a # inside an entry is part of it", "/m/#1.mp3\r\n", {"/m/#1.mp3"}},
        {"relative entries resolve against the playlist's folder", "a.mp3\r\nsub/b.mp3\r\n./c.mp3\r\n../d.mp3\r\n",
         {folder + "a.mp3", folder + "sub/b.mp3", folder + "c.mp3", dir / "d.mp3"}},
        {"blanks around a name belong to it", " a.mp3\r\n", {folder + " a.mp3"}},
        {"file URIs are decoded as drops decode them", "file:///m/a%20b.mp3\r\nfile://localhost/m/c.mp3\r\nfile:/m/d.mp3\r\n",
         {"/m/a b.mp3", "/m/c.mp3", "/m/d.mp3"}},
        {"a file URI of another host or with an escaped zero byte is skipped",
         "file://elsewhere.example/m/a.mp3\r\nfile:/%00\r\n/m/b.mp3\r\n", {"/m/b.mp3"}},
        {"an empty file", "", {}},
        {"only a byte-order mark", "\xEF\xBB\xBF", {}},
    };
    for (const Case& c : cases) {
        WriteFile(list, c.bytes);
        EXPECT_EQ(ReadPlaylist(list), c.want) << c.name;
    }
}

// All targets but the last are refused with an exception whose whole text is compared; a file of
// exactly the limit must still be read.
TEST(ReadPlaylist, OnlyRegularFilesOfAtMost64MiB)
{
    TempDir dir;
    // A FIFO whose writer never writes: refused without waiting for it.
    const std::string fifo = dir / "fifo.m3u";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // Opening a FIFO for both reading and writing does not wait for a partner on Linux. The
    // descriptor stays open through the loop, so a reader that got past the check would wait for
    // bytes that never come.
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // 65 MiB, and 64 MiB exactly (a long comment line, then one entry).
    const std::string big = dir / "big.m3u", limit = dir / "limit.m3u";
    WriteFile(big, "/m/a.mp3\r\n");
    // truncate lengthens the file with zero bytes without writing them out. The valid entry in
    // front leaves the size as the reason for refusal.
    ASSERT_EQ(truncate(big.c_str(), 65 << 20), 0);
    WriteFile(limit, "#");
    // Six bytes short of 64 MiB, because the "\na.mp3" appended below is six bytes long. The zero
    // bytes sit in a comment line, where they do no harm, unlike in a path.
    ASSERT_EQ(truncate(limit.c_str(), (64 << 20) - 6), 0);
    {
        std::FILE* f = std::fopen(limit.c_str(), "ab");
        ASSERT_TRUE(f);
        std::fputs("\na.mp3", f);
        std::fclose(f);
    }
    // Checks the sum above: a file one byte too short would pass without testing the limit.
    ASSERT_EQ(std::filesystem::file_size(limit), 64u << 20);

    struct Case { const char* name; std::string path; std::string message; };
    const Case cases[] = {
        {"FIFO with a silent writer", fifo, "Cannot open file " + fifo + ": not a regular file"},
        {"device that never ends", "/dev/zero", "Cannot open file /dev/zero: not a regular file"},
        {"folder", dir / "", "Cannot open file " + (dir / "") + ": not a regular file"},
        {"65 MiB", big, "Cannot open file " + big + ": larger than 64 MiB"},
        {"missing", dir / "none.m3u", "Cannot open file " + (dir / "none.m3u")},
    };
    for (const Case& c : cases) {
        // An exception of another type is not caught here and fails the test, so callers can rely
        // on EFOpenError.
        try {
            ReadPlaylist(c.path);
            ADD_FAILURE() << c.name << ": read";
        } catch (const platform::EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.name;
        }
    }
    close(writer);
    EXPECT_EQ(ReadPlaylist(limit), std::vector<std::string>{dir / "a.mp3"});
}

TEST(ReadPlaylist, RefusedWithTheReason)
{
    TempDir dir;
    const std::string list = dir / "list.m3u";
    std::string many;
    // Two bytes for each "/\n", with room for the one entry too many. At 4000000 entries this is
    // about 8 MB, far below 64 MiB, so the count and not the size causes the refusal.
    many.reserve(2 * (mpegaudio::MaxPlaylistEntries + 1));
    for (std::size_t i = 0; i < mpegaudio::MaxPlaylistEntries; ++i)
        many += "/\n";
    struct Case { const char* name; std::string bytes; std::string message; };
    const Case cases[] = {
        {"a zero byte in a path", std::string("/m/a.mp3\r\n/m/b") + '\0' + "c.mp3\r\n", ": line 2 holds a zero byte, which no path can"},
        {"one entry past the most", many + "/\n", ": more than 4000000 entries"},
    };
    for (const Case& c : cases) {
        WriteFile(list, c.bytes);
        try {
            ReadPlaylist(list);
            ADD_FAILURE() << c.name << ": read";
        } catch (const platform::EFOpenError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open file " + list + c.message) << c.name;
        }
    }
    // The most, and a file of line breaks only, are read.
    WriteFile(list, many + std::string(1 << 20, '\n'));
    // Exactly the most entries pass, and the 1048576 blank lines behind them do not count towards
    // the limit.
    EXPECT_EQ(ReadPlaylist(list).size(), mpegaudio::MaxPlaylistEntries);
}
