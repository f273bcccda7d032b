// Saving whole or not at all: what replaces the target, what stays of it
// (mode, links), and that a failed save leaves the old file byte for byte
// and no new file behind.
#include "platform/Errors.h"
#include "platform/SaveWhole.h"

#include "ScratchMount.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

using platform::File;
using platform::SaveWhole;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

std::function<void(File&)> Writes(std::string text)
{
    return [text](File& f) { f.Write(text.data(), text.size()); };
}

mode_t ModeOf(const std::string& path)
{
    struct stat st{};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// The names in a folder, to see that no new file was left behind.
std::vector<std::string> Names(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The message of the EFCreateError a save raises ("" when it raised none).
std::string FailureOf(const std::function<void()>& save)
{
    try {
        save();
    } catch (const platform::EFCreateError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(SaveWhole, ReplacesKeepingTheModeAndAppendsIntoACopy)
{
    TempDir dir;
    const std::string list = dir / "list.m3u";
    WriteFile(list, "old\r\n");
    ASSERT_EQ(chmod(list.c_str(), 0640), 0);
    struct stat before{};
    stat(list.c_str(), &before);

    SaveWhole(list, Writes("new\r\n"));
    EXPECT_EQ(ReadFile(list), "new\r\n");
    EXPECT_EQ(ModeOf(list), 0640u);
    struct stat after{};
    stat(list.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the name";

    SaveWhole(list, Writes("more\r\n"), true);
    EXPECT_EQ(ReadFile(list), "new\r\nmore\r\n");
    EXPECT_EQ(ModeOf(list), 0640u);

    // A new file: 0666 less the umask; appending to none writes only the new lines.
    const mode_t mask = umask(022);
    SaveWhole(dir / "fresh.m3u", Writes("a\r\n"), true);
    umask(mask);
    EXPECT_EQ(ReadFile(dir / "fresh.m3u"), "a\r\n");
    EXPECT_EQ(ModeOf(dir / "fresh.m3u"), 0644u);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"fresh.m3u", "list.m3u"}));
}

TEST(SaveWhole, WritesThroughSymbolicLinks)
{
    TempDir dir;
    WriteFile(dir / "real/list.m3u", "old\r\n");
    ASSERT_EQ(chmod((dir / "real/list.m3u").c_str(), 0600), 0);
    fs::create_directory(dir / "links");
    // A relative link to a relative link: both stay, the file at the end changes.
    fs::create_symlink("../real/list.m3u", dir / "links/first.m3u");
    fs::create_symlink("first.m3u", dir / "links/second.m3u");
    fs::create_symlink("../real/new.m3u", dir / "links/dangling.m3u");

    SaveWhole(dir / "links/second.m3u", Writes("new\r\n"));
    EXPECT_TRUE(fs::is_symlink(dir / "links/second.m3u"));
    EXPECT_TRUE(fs::is_symlink(dir / "links/first.m3u"));
    EXPECT_EQ(ReadFile(dir / "real/list.m3u"), "new\r\n");
    EXPECT_EQ(ModeOf(dir / "real/list.m3u"), 0600u);
    SaveWhole(dir / "links/first.m3u", Writes("next\r\n"), true);
    EXPECT_EQ(ReadFile(dir / "real/list.m3u"), "new\r\nnext\r\n");

    // A dangling link is refused: nothing is made where it points.
    EXPECT_EQ(FailureOf([&] { SaveWhole(dir / "links/dangling.m3u", Writes("made\r\n")); }),
              "Cannot create file " + (dir / "links/dangling.m3u") + ": it is a symbolic link to nothing ("
                  + (dir / "links/../real/new.m3u") + ")");
    EXPECT_TRUE(fs::is_symlink(dir / "links/dangling.m3u"));
    EXPECT_EQ(Names(dir / "real"), (std::vector<std::string>{"list.m3u"}));

    // A loop of links is an error, not a hang.
    fs::create_symlink("loop-b", dir / "links/loop-a");
    fs::create_symlink("loop-a", dir / "links/loop-b");
    EXPECT_EQ(FailureOf([&] { SaveWhole(dir / "links/loop-a", Writes("x")); }),
              "Cannot create file " + (dir / "links/loop-a") + ": it is a loop of symbolic links");
}

TEST(SaveWhole, FailuresLeaveTheOldFileAndNoNewOne)
{
    TempDir dir;
    const std::string list = dir / "list.m3u";
    WriteFile(list, "old\r\n");
    ASSERT_EQ(mkfifo((dir / "fifo.m3u").c_str(), 0644), 0);
    fs::create_directory(dir / "folder.m3u");

    struct Case { const char* name; std::string path; std::function<void(File&)> write; std::string message; };
    const Case cases[] = {
        {"a write that fails", list,
         [](File& f) { f.Write("partial", 7); throw platform::EInOutError(ENOSPC); },
         "Cannot create file " + list + ": Disk full"},
        {"a FIFO is not replaced", dir / "fifo.m3u", Writes("x"),
         "Cannot create file " + (dir / "fifo.m3u") + ": not a regular file"},
        {"a folder is not replaced", dir / "folder.m3u", Writes("x"),
         "Cannot create file " + (dir / "folder.m3u") + ": not a regular file"},
        {"a missing folder", dir / "none/list.m3u", Writes("x"),
         "Cannot create file " + (dir / "none/list.m3u") + ": Path not found"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FailureOf([&] { SaveWhole(c.path, c.write); }), c.message) << c.name;
        EXPECT_EQ(ReadFile(list), "old\r\n") << c.name;
        EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"fifo.m3u", "folder.m3u", "list.m3u"})) << c.name;
    }
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.m3u"));

    // Another error of the writer reaches the caller as it is; the new file goes.
    EXPECT_THROW(SaveWhole(list, [](File&) { throw platform::EListError(3); }), platform::EListError);
    EXPECT_EQ(ReadFile(list), "old\r\n");
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"fifo.m3u", "folder.m3u", "list.m3u"}));
}

// A file we may not write to stays, even where the folder would let us put
// another file in its place (run as an unprivileged user: root may write).
TEST(SaveWhole, ReadOnlyFileInAWritableFolderIsNotReplaced)
{
    TempDir dir;
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::others_exec);
    fs::create_directory(dir / "shared");
    fs::permissions(dir / "shared", fs::perms::all);
    const std::string list = dir / "shared/list.m3u";
    WriteFile(list, "old\r\n");
    ASSERT_EQ(chmod(list.c_str(), 0444), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(3);
        const std::string message = FailureOf([&] { SaveWhole(list, Writes("new\r\n")); });
        _exit(message == "Cannot create file " + list + ": File access denied" ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFile(list), "old\r\n");
    EXPECT_EQ(Names(dir / "shared"), std::vector<std::string>{"list.m3u"});
}

// On a real full disk and a real read-only mount.
TEST(SaveWhole, FullDiskAndReadOnlyMount)
{
    TempDir dir;
    fs::create_directory(dir / "disk");
    testsupport::ScratchMount disk(dir / "disk", 64 * 1024);
    if (!disk.Mounted())
        GTEST_SKIP() << disk.WhyNot();
    const std::string list = dir / "disk/list.m3u";
    std::string old;
    for (int i = 0; i < 400; ++i)
        old += "/music/folder/track " + std::to_string(i) + ".mp3\r\n";
    WriteFile(list, old);
    ASSERT_EQ(ReadFile(list), old);

    const std::string big(100 * 1024, 'x');
    EXPECT_EQ(FailureOf([&] { SaveWhole(list, Writes(big)); }), "Cannot create file " + list + ": Disk full");
    EXPECT_EQ(ReadFile(list), old);
    EXPECT_EQ(FailureOf([&] { SaveWhole(list, Writes(big), true); }), "Cannot create file " + list + ": Disk full");
    EXPECT_EQ(ReadFile(list), old);
    EXPECT_EQ(Names(dir / "disk"), std::vector<std::string>{"list.m3u"});

    ASSERT_TRUE(disk.MakeReadOnly());
    EXPECT_EQ(FailureOf([&] { SaveWhole(list, Writes("new\r\n")); }),
              "Cannot create file " + list + ": File access denied");
    EXPECT_EQ(ReadFile(list), old);
}
