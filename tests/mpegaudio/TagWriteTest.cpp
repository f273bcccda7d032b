/*
 * Checks writing and cutting of the 128-byte tag block at the end of an audio file, mostly by
 * comparing the whole file byte for byte. The usual path is to build a file from generated frames
 * and perhaps a block, attach a TMPEGAudio with setFileName, change its fields, call WriteTag or
 * RemoveTag, then read the file back. The failure tests separate three outcomes: -1 for a missing
 * file, an error code for a refused open, and an exception when an append fails. Resource limits
 * and signal handling belong to the whole process, so the tests that change them put them back.
 */
#include "mpegaudio/MPEGAudio.h"
#include "platform/Errors.h"

#include "Fixtures.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

using namespace mpegaudio;
using fixtures::Frames;
using fixtures::Tag;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Audio without a tag. Its size is also the offset at which an appended block must start.
const std::string kAudio = Frames(3);

// Sets a resource limit for the length of a scope.
class ScopedLimit {
public:
    // Lowers the soft limit only. The hard limit stays, so the destructor can raise the soft one
    // again without privileges.
    ScopedLimit(int resource, rlim_t soft) : FResource(resource)
    {
        getrlimit(resource, &FOld);
        rlimit low = FOld;
        low.rlim_cur = soft;
        setrlimit(resource, &low);
    }
    ~ScopedLimit() { setrlimit(FResource, &FOld); }

private:
    int FResource;
    rlimit FOld{};
};

// dup returns the lowest unused number, and close frees it again. RLIMIT_NOFILE is one above the
// highest number allowed, so with 0 to 2 in use the result is 3, and a limit of 3 makes the next
// open fail.
rlim_t LowestFreeDescriptor()
{
    const int fd = dup(0);
    close(fd);
    return static_cast<rlim_t>(fd);
}

} // namespace

TEST(WriteTag, ReplacesOrAppendsOnlyTheLast128Bytes)
{
    // kept counts the leading bytes that must survive, and the new block follows them. A file of
    // exactly 128 bytes counts as audio even if it looks like a tag, so it grows to 256.
    struct Case { const char* name; std::string before; std::size_t kept; };
    const Case cases[] = {
        {"tag replaced in place", kAudio + Tag("Old", "Old artist", "", "1980", "old", 3, 1), kAudio.size()},
        {"tag appended", kAudio, kAudio.size()},
        {"last bytes not a tag: appended", kAudio + std::string(128, 'x'), kAudio.size() + 128},
        {"file that is only a tag: a second block", Tag("Only"), 128},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "w.mp3";
        WriteFile(path, c.before);
        TMPEGAudio a;
        a.setFileName(path);
        a.Info.Title = "New title";
        a.SetArtist("New artist");
        a.SetAlbum("New album");
        a.SetYear("2026");
        a.SetComment("New comment");
        a.SetGenre(12);
        a.Info.Track = 9;
        EXPECT_EQ(a.WriteTag(), 0);
        const std::string after = ReadFile(path);
        // Stops here on a wrong size, because substr below throws when its start lies past the
        // end.
        ASSERT_EQ(after.size(), c.kept + 128);
        EXPECT_EQ(after.substr(0, c.kept), c.before.substr(0, c.kept)) << "bytes before the tag changed";
        EXPECT_EQ(after.substr(c.kept), Tag("New title", "New artist", "New album", "2026", "New comment", 9, 12));
    }
}

TEST(WriteTag, ThirtyCharacterCommentLosesItsLastCharacterToTheTrack)
{
    TempDir dir;
    const std::string path = dir / "c.mp3";
    WriteFile(path, kAudio);
    TMPEGAudio a;
    a.setFileName(path);
    // 30 characters, of which the last shares its byte with the track. Track 0 therefore
    // overwrites the final '3', and 29 characters remain.
    a.SetComment("abcdefghijklmnopqrstuvwxyz0123");
    a.Info.Track = 0;
    ASSERT_EQ(a.WriteTag(), 0);
    const std::string block = ReadFile(path).substr(kAudio.size());
    // The explicit length of 30 keeps the closing zero byte, which a plain literal would lose.
    EXPECT_EQ(block.substr(97, 30), std::string("abcdefghijklmnopqrstuvwxyz012\0", 30));
    EXPECT_EQ(a.Info.Comment.str(), "abcdefghijklmnopqrstuvwxyz012");
    EXPECT_EQ(a.Info.Track, 0);
    // The reload took the values back from the file.
    EXPECT_EQ(a.Info.Header.str(), "TAG");
    // No title or artist was set, so after the reload the title shows the file name and the artist
    // a placeholder.
    EXPECT_EQ(a.Info.Title.str(), "c.mp3");
    EXPECT_EQ(a.Info.Artist.str(), "[notag]");
}

TEST(WriteTag, WithATrackTheCommentKeeps28BytesAndByte125IsZero)
{
    // ID3v1.1, so other readers find the track: comments of 27 to 30 bytes,
    // with and without a track.
    const std::string c30 = "abcdefghijklmnopqrstuvwxyz0123";
    struct Case {
        std::size_t length;
        std::uint8_t track;
        std::string stored; // bytes 97..126
    };
    // With a track, the comment takes bytes 97 to 124, 125 is zero and 126 is the track, so 29 and
    // 30 characters are both cut to 28. Without one, up to 29 characters fit.
    const Case cases[] = {
        {27, 0, c30.substr(0, 27) + std::string(3, '\0')},
        {28, 0, c30.substr(0, 28) + std::string(2, '\0')},
        {29, 0, c30.substr(0, 29) + std::string(1, '\0')},
        {30, 0, c30.substr(0, 29) + std::string(1, '\0')},
        {27, 7, c30.substr(0, 27) + std::string("\0\0\x07", 3)},
        {28, 7, c30.substr(0, 28) + std::string("\0\x07", 2)},
        {29, 7, c30.substr(0, 28) + std::string("\0\x07", 2)},
        {30, 7, c30.substr(0, 28) + std::string("\0\x07", 2)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " bytes, track " + std::to_string(c.track));
        const std::string path = dir / "c.mp3";
        WriteFile(path, kAudio);
        TMPEGAudio a;
        a.setFileName(path);
        a.SetComment(c30.substr(0, c.length));
        a.Info.Track = c.track;
        ASSERT_EQ(a.WriteTag(), 0);
        EXPECT_EQ(ReadFile(path).substr(kAudio.size() + 97, 30), c.stored);
    }
    // A comment that fills its 30 bytes (ID3v1.0: the reader's Track is its
    // last byte) goes back as it was read.
    const std::string path = dir / "v10.mp3";
    // Here the track reads as the character '3', not as a real track number. Applying the 28-byte
    // cut to it would destroy the end of the comment, so the write must reproduce the block
    // exactly.
    WriteFile(path, kAudio + Tag("T", "", "", "", c30));
    TMPEGAudio a;
    a.setFileName(path);
    ASSERT_EQ(a.Info.Track, '3');
    ASSERT_EQ(a.WriteTag(), 0);
    EXPECT_EQ(ReadFile(path), kAudio + Tag("T", "", "", "", c30));
}

TEST(RemoveTag, CutsOneBlockOnly)
{
    struct Case { const char* name; std::string before; std::string after; };
    // A block is cut only if the last 128 bytes are a tag and something precedes them. With two
    // blocks just the last goes, and having nothing to cut still returns 0.
    const Case cases[] = {
        {"tag removed", kAudio + Tag("T"), kAudio},
        {"one of two blocks", kAudio + Tag("A") + Tag("B"), kAudio + Tag("A")},
        {"no tag: unchanged", kAudio + std::string(128, 'x'), kAudio + std::string(128, 'x')},
        {"128 bytes are never cut", Tag("Only"), Tag("Only")},
    };
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir / "r.mp3";
        WriteFile(path, c.before);
        TMPEGAudio a;
        a.setFileName(path);
        EXPECT_EQ(a.RemoveTag(), 0);
        EXPECT_EQ(ReadFile(path), c.after);
    }
}

TEST(WriteTag, MissingFileChangesNothing)
{
    TempDir dir;
    TMPEGAudio a;
    a.setFileName(dir / "gone.mp3");
    a.SetArtist("X");
    EXPECT_EQ(a.WriteTag(), -1);
    EXPECT_EQ(a.RemoveTag(), -1);
    // A failed write does not reload, so the value set in memory stays.
    EXPECT_EQ(a.Info.Artist.str(), "X");
    EXPECT_FALSE(std::filesystem::exists(dir / "gone.mp3"));
}

// A FIFO (or a link to one) opens without blocking and is never written to.
TEST(WriteTag, NoRegularFileIsNotWritten)
{
    TempDir dir;
    const std::string fifo = dir / "fifo.mp3", link = dir / "link.mp3";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // The target is relative and resolves from the link's own directory.
    std::filesystem::create_symlink("fifo.mp3", link);
    for (const std::string& path : {fifo, link}) {
        SCOPED_TRACE(path);
        TMPEGAudio a;
        a.setFileName(path);
        a.SetArtist("X");
        EXPECT_EQ(a.WriteTag(), EINVAL);
        EXPECT_EQ(a.RemoveTag(), EINVAL);
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    }
}

TEST(WriteTag, RefusedOpenReturnsItsCodeAndLeavesTheFile)
{
    TempDir dir;
    const std::string path = dir / "locked.mp3";
    const std::string bytes = kAudio + Tag("Kept");
    WriteFile(path, bytes);
    TMPEGAudio a;
    // Attached before the limit is lowered, since loading the file needs a descriptor too.
    a.setFileName(path);
    a.SetArtist("Changed");
    // Kept for checking after the scope, because ReadFile below can open the file only once the
    // limit is lifted.
    std::int32_t write, remove;
    {
        ScopedLimit noDescriptors(RLIMIT_NOFILE, LowestFreeDescriptor());
        write = a.WriteTag();
        remove = a.RemoveTag();
    }
    EXPECT_EQ(write, EMFILE);
    EXPECT_EQ(remove, EMFILE);
    EXPECT_EQ(ReadFile(path), bytes);
}

TEST(WriteTag, FailedAppendLeavesTheFileAsItWas)
{
    TempDir dir;
    const std::string path = dir / "full.mp3";
    WriteFile(path, kAudio);
    // Growing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write fail with an error instead.
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    TMPEGAudio a;
    a.setFileName(path);
    a.Info.Title = "Does not fit";
    {
        // The file may not grow: the append fails as on a full disk.
        ScopedLimit noGrowth(RLIMIT_FSIZE, kAudio.size() + 10);
        // Only 10 of the block's 128 bytes fit, so a partly written block must be taken off again
        // before the exception leaves.
        EXPECT_THROW(a.WriteTag(), platform::EInOutError);
    }
    EXPECT_EQ(ReadFile(path), kAudio);
    EXPECT_FALSE(a.Loading());

    // Replacing a tag never makes the file longer, so it works under the same limit.
    WriteFile(path, kAudio + Tag("Old"));
    // Set again so that the object loads the file just rewritten with a tag.
    a.setFileName(path);
    a.Info.Title = "Fits";
    {
        // The limit equals the file's present length, so overwriting its last 128 bytes stays
        // within it.
        ScopedLimit noGrowth(RLIMIT_FSIZE, kAudio.size() + 128);
        EXPECT_EQ(a.WriteTag(), 0);
    }
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(ReadFile(path), kAudio + Tag("Fits"));
    EXPECT_EQ(a.Info.Title.str(), "Fits");
}
