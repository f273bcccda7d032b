/*
 * Checks small platform helpers against fixed results: paths, tag and terminal texts, fixed-length
 * strings, DOS stamps, error messages, file attributes and reads from a FIFO. Most tests are
 * tables of input and wanted output, and those that need real files make them in a temporary
 * folder of their own. The tag texts are converted without naming a set, so they count on
 * Windows-1252 being the set in use.
 */
#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/File.h"
#include "platform/FileFacts.h"
#include "platform/FixedString.h"
#include "platform/Path.h"
#include "platform/Charset.h"

#include "TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace platform;

// The folder keeps its final slash, so folder and name joined give the path again. Only a dot in
// the last part starts an extension: "/a.b/c" has none, while ".hidden" is all extension.
TEST(Path, NameAndFolderParts)
{
    struct Case { const char* path; const char* name; const char* folder; const char* ext; };
    const Case cases[] = {
        {"/music/a.mp3", "a.mp3", "/music/", ".mp3"},
        {"/a.b/c", "c", "/a.b/", ""},
        {"/", "", "/", ""},
        {"plain", "plain", "", ""},
        {"/x/.hidden", ".hidden", "/x/", ".hidden"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExtractFileName(c.path), c.name);
        EXPECT_EQ(ExtractFilePath(c.path), c.folder);
        EXPECT_EQ(ExtractFileExt(c.path), c.ext);
    }
}

// A ".." takes away the part before it and is dropped at the root: in "/a/b/../../.." the first
// two remove b and a, and the third finds nothing left. A final slash stays, but a final "." goes
// together with its slash. "..b" and "..." are ordinary names.
TEST(Path, ExpandFileNameIsLexical)
{
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"/a/./b/../c", "/a/c"},
        {"//a//b/", "/a/b/"},
        {"/..", "/"},
        {"/a/b/../../..", "/"},
        {"/a/b/.", "/a/b"},
        {"/a/b/..", "/a"},
        // Already absolute and normal: as it is.
        {"/", "/"},
        {"/a/b/c.mp3", "/a/b/c.mp3"},
        {"/a/b/", "/a/b/"},
        {"/a/.hidden/..b/...", "/a/.hidden/..b/..."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpandFileName(c.in), c.out) << c.in;
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // In the root folder the prefix has to be empty, or the wanted path would start with two
    // slashes.
    EXPECT_EQ(ExpandFileName("x.mp3"), std::string(cwd == std::string("/") ? "" : cwd) + "/x.mp3");
}

TEST(Path, FolderIsNoFile)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "f", "x");
    EXPECT_TRUE(FileExists(dir / "f"));
    EXPECT_FALSE(FileExists(dir.Path().string()));
    EXPECT_TRUE(DirectoryExists(dir.Path().string()));
    EXPECT_FALSE(FileExists(dir / "missing"));
}

TEST(TagTexts, RoundTripsEveryDefinedByte)
{
    // The five bytes that Windows-1252 leaves undefined pass too, because they become C1 controls
    // that are written back as the same byte.
    for (int b = 1; b < 256; ++b) {
        const std::string one(1, static_cast<char>(b));
        EXPECT_EQ(Utf8ToTag(TagToUtf8(one)), one) << b;
    }
    EXPECT_EQ(TagToUtf8("\x80\xE9"), "\u20AC\u00E9");
    EXPECT_EQ(Utf8ToTag("\u4E2D a \xFF"), "? a ?");
    // Counts characters, not bytes: the text takes 3 + 1 + 1 + 2 = 7 bytes and has 4 characters.
    EXPECT_EQ(Utf8Length("\u20ACab\u00E9"), 4u);
    EXPECT_EQ(Utf8Left("\u20ACab", 1), "\u20AC");
    // The length is given because a plain literal would already end at the zero.
    EXPECT_EQ(UpToFirstZero(std::string_view("ab\0cd", 5)), "ab");
}

TEST(Utf8Texts, EscapeForTerminal)
{
    struct Case { const char* name; std::string in; std::string want; };
    const Case cases[] = {
        {"printable text and UTF-8 stay", "Caf\u00E9 \u20AC \U0001F3B5 \\x", "Caf\u00E9 \u20AC \U0001F3B5 \\x"},
        {"C0 controls, tab and line feed", std::string("a\x1b[2J\t\n\0b", 9), "a\\x1b[2J\\x09\\x0a\\x00b"},
        {"DEL", "\x7f", "\\x7f"},
        {"C1 controls", "\u0081\u009b", "\\u0081\\u009b"},
        {"a lone byte", "a\xFF" "b", "a\uFFFDb"},
        {"a cut character", "\xE2\x82", "\uFFFD\uFFFD"},
        {"an overlong slash", "\xC0\xAF", "\uFFFD\uFFFD"},
        {"a surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EscapeForTerminal(c.in), c.want) << c.name;
}

TEST(FixedString, CutsOnAssignAndKeepsZeroBytes)
{
    // Five zero bytes are cut to four, which shows that the size comes from the length given and
    // not from a search for a zero.
    String04 y = std::string_view("\0\0\0\0\0", 5);
    EXPECT_EQ(y.size(), 4u);
    String30 t = std::string(40, 'x');
    EXPECT_EQ(t.size(), 30u);
    String30 h = "TAG";
    EXPECT_TRUE(h == "TAG");
    EXPECT_TRUE(h == std::string("TAG"));
    EXPECT_FALSE(h == std::string_view("TA"));
}

TEST(DateTime, DosStampsAreClampedAndDecoded)
{
    // Keeps the expected clock times independent of the machine's time zone; tzset makes the
    // change take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    // 1970 lies before the first DOS year, so the stamp is raised to the earliest date: year 0
    // from bit 25, month 1 from bit 21, day 1 from bit 16.
    EXPECT_EQ(UnixToDosDateTime(0), (0 << 25 | 1 << 21 | 1 << 16)); // 1980-01-01
    // DOS stamps count seconds in steps of two, so the even 40 comes back unchanged.
    const std::int32_t stamp = UnixToDosDateTime(1000000000);      // 2001-09-09 01:46:40
    int y, m, d, h, n, s, ms;
    DecodeDate(DosDateTimeToDateTime(stamp), y, m, d);
    DecodeTime(DosDateTimeToDateTime(stamp), h, n, s, ms);
    EXPECT_EQ(std::vector<int>({y, m, d, h, n, s}), std::vector<int>({2001, 9, 9, 1, 46, 40}));
    // Dates are counted in days from this one, which is therefore zero.
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0.0);
    EXPECT_EQ(FormatTimeHMS(EncodeTime(18, 12, 15)), "18:12:15");
}

TEST(File, ErrorsCarryCodesAndTexts)
{
    File f;
    // Open hands back the errno value and does not throw.
    EXPECT_EQ(f.Open("/nonexistent/x", File::Mode::Read), ENOENT);
    EXPECT_STREQ(EInOutError(ENOENT).what(), "File not found");
    EXPECT_STREQ(EFOpenError("a.m3u").what(), "Cannot open file a.m3u");
    EXPECT_STREQ(EListError(-1).what(), "List index out of bounds (-1)");
    EXPECT_STREQ(EMaskError("*.[mp3", 6).what(), "'*.[mp3' is an invalid mask at (6)");
}

TEST(FileFacts, AttributesFollowTheMapping)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / ".h", "x");
    struct stat st;
    ASSERT_EQ(stat((dir / ".h").c_str(), &st), 0);
    // Hidden comes from the dot in the name passed in, not from the stat data.
    EXPECT_EQ(AttributesOf(".h", st), faHidden | faArchive);
    chmod((dir / ".h").c_str(), 0444);
    // The facts are read again because st still holds the mode from before the chmod.
    ASSERT_EQ(stat((dir / ".h").c_str(), &st), 0);
    EXPECT_TRUE(AttributesOf("h", st) & faReadOnly);
    ASSERT_EQ(stat(dir.Path().c_str(), &st), 0);
    EXPECT_EQ(AttributesOf("d", st) & (faDirectory | faArchive), faDirectory);
}

TEST(File, FifoNeverBlocksTheOpenAndReadsWaitForData)
{
    testsupport::TempDir dir;
    const std::string fifo = dir / "pipe.mp3";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    platform::File file;
    ASSERT_EQ(file.Open(fifo, platform::File::Mode::Read), 0); // no writer: returns at once
    EXPECT_EQ(file.Size(), 0);
    // Opening for writing returns at once only because a reader already has the FIFO open.
    const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    // The descriptor stays non-blocking; a read before the data arrives
    // waits for it instead of failing.
    std::thread later([writer] {
        // Gives the main thread time to be inside Read before the data comes.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(::write(writer, "late", 4), 4);
        ::close(writer);
    });
    char buffer[8] = {};
    // Four bytes are enough to return; Read does not wait for the buffer of eight to fill.
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::string(buffer, 4), "late");
    // After the join the writer's end is closed, so the next read finds the end of the data. A
    // thread still joinable when destroyed would also end the program.
    later.join();
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u); // the writer is gone: the end
}
