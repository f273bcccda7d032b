// What a whole-file write keeps (owner, group, mode, extended attributes,
// a symbolic link), what it refuses (hard links, an owner it cannot give),
// and the temporary files it leaves for nobody.
#include "id3v2/ID3v2Tag.h"

#include "TagBytes.h"
#include "TempDir.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

using namespace tagbytes;
using id3v2::TTagWrite;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Writes a new title to a small tagged file and then looks at what the file system shows: lstat
// data, the names in the folder and the bytes. A write that succeeds is expected to leave the old
// name with its old attributes; a refused one must return a message and change neither the file
// nor the folder listing. The title stored here is Old because a request for the value already
// present would rewrite nothing.
const std::string kFile = Tag(3, {Frame(3, "TIT2", Latin1("Old"))}) + Audio() + V1("v1");

TTagWrite NewTitle(const char* title = "New")
{
    TTagWrite w;
    w.Title = title;
    return w;
}

// The listing is compared whole and in order, dot files included, so a forgotten temporary file
// fails a test even where the write itself went well.
std::vector<std::string> Names(const TempDir& dir) { return FolderNames(dir.Path()); }

// Uses lstat, not stat, so a symbolic link is reported as the link and not as its target; the link
// test depends on that.
struct stat Facts(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0);
    return st;
}

} // namespace

TEST(ID3v2Safety, OwnerModeAndAttributesKept)
{
    TempDir dir;
    const std::string path = dir / "f.mp3";
    WriteFile(path, kFile);
    // A mode with the set-user-ID bit, which a newly created file would not have by default, so it
    // survives only if the writer copies it.
    ASSERT_EQ(::chmod(path.c_str(), 04751), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 1234, 5678), 0);
    }
    // The value is 7 bytes with a zero in the middle; a copy that treated it as a C string would
    // keep 5. Some file systems refuse user attributes, and then this part is left out.
    const bool xattrs = ::setxattr(path.c_str(), "user.trackmill.test", "value\0x", 7, 0) == 0;
    // Taken after chown, because on Linux that call can itself clear the set-user-ID bit. The
    // comparison is with the mode the file really had, not with 04751.
    const struct stat before = Facts(path);

    ASSERT_EQ(id3v2::WriteTags(path, NewTitle()), "");
    const struct stat after = Facts(path);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    if (xattrs) {
        char value[16] = {};
        EXPECT_EQ(::getxattr(path.c_str(), "user.trackmill.test", value, sizeof value), 7);
        EXPECT_EQ(std::string(value, 7), std::string("value\0x", 7));
    } else {
        std::cout << "extended attributes not supported in " << dir.Path() << ": not checked\n";
    }
    EXPECT_EQ(Names(dir), std::vector<std::string>{"f.mp3"});
}

TEST(ID3v2Safety, SymbolicLinkStaysALink)
{
    TempDir dir;
    const std::string target = dir / "real.mp3", link = dir / "link.mp3";
    WriteFile(target, kFile);
    // The target is a relative name, resolved from the link's own folder.
    ASSERT_EQ(::symlink("real.mp3", link.c_str()), 0);
    ASSERT_EQ(id3v2::WriteTags(link, NewTitle()), "");
    EXPECT_TRUE(S_ISLNK(Facts(link).st_mode));
    id3v2::TID3v2Tag tag;
    // Read through the target's own name: if the writer had put a new file in place of the link,
    // this one would still say Old.
    ASSERT_EQ(id3v2::ReadID3v2(target, tag), "");
    EXPECT_EQ(tag.Title, "New");
}

TEST(ID3v2Safety, RefusalsLeaveTheFileAsItWas)
{
    struct Case {
        const char* name;
        std::function<std::string(const TempDir&)> setUp; // returns the path to write
        std::string message;                                // after "<path>: "
    };
    const Case cases[] = {
        {"two hard links",
         [](const TempDir& d) {
             WriteFile(d / "f.mp3", kFile);
             EXPECT_EQ(::link((d / "f.mp3").c_str(), (d / "other.mp3").c_str()), 0);
             return d / "f.mp3";
         },
         "not written: it has 2 hard links, which a new file in its place would break"},
        {"missing", [](const TempDir& d) { return d / "none.mp3"; }, "not written: File not found"},
        {"a folder", [](const TempDir& d) { std::filesystem::create_directory(d / "dir.mp3"); return d / "dir.mp3"; },
         "not written: not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = c.setUp(dir);
        // Listed after the set-up and before the write, so that the second listing shows whether
        // the refused write left a temporary file.
        const auto names = Names(dir);
        EXPECT_EQ(id3v2::WriteTags(path, NewTitle()), path + ": " + c.message);
        // The missing file and the folder have no content to compare.
        if (std::filesystem::is_regular_file(path)) {
            EXPECT_EQ(ReadFile(path), kFile);
        }
        EXPECT_EQ(Names(dir), names);
    }
}

// A user who is not the owner may write into a folder of others, but the
// new file would be theirs: refused. Needs root to play both users.
TEST(ID3v2Safety, OwnerThatCannotBeKeptIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    TempDir dir;
    const std::string path = dir / "f.mp3";
    WriteFile(path, kFile);
    // An open folder and a file writable by others remove the ordinary permission obstacles, so
    // what remains to stop the write is the ownership.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    // The child gives up root for good, and the parent keeps it for the checks and the cleaning
    // up.
    const pid_t child = ::fork();
    if (child == 0) {
        // The group goes first: once the user ID is no longer root, setgid would be refused. Exit
        // status 3 tells this failure from a wrong message, which gives 1.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(3);
        // The result travels back as an exit status, and _exit ends the child without running the
        // destructor of its copy of the TempDir, which belongs to the parent.
        const std::string e = id3v2::WriteTags(path, NewTitle());
        ::_exit(e == path + ": not written: its owner and group (0:0) cannot be kept: File access denied" ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadFile(path), kFile);
    EXPECT_EQ(Names(dir), std::vector<std::string>{"f.mp3"});
}

TEST(ID3v2Safety, LeftoversGoWithTheNextWriteButNotALiveOne)
{
    TempDir dir;
    const std::string path = dir / "f.mp3";
    WriteFile(path, kFile);
    WriteFile(dir / ".trackmill-AbC123", "left by a killed write");
    // The suffix has seven characters, where the names taken for leftovers have six after the
    // dash.
    WriteFile(dir / ".trackmill-notours", "not of the pattern");
    // A write in progress elsewhere holds the lock on its file.
    WriteFile(dir / ".trackmill-live00", "being written");
    // A flock lock belongs to this open file, not to the process, so the writer meets it although
    // it runs in the same process. Closing the descriptor further down releases it.
    const int live = ::open((dir / ".trackmill-live00").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(live, LOCK_EX), 0);

    ASSERT_EQ(id3v2::WriteTags(path, NewTitle()), "");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{".trackmill-live00", ".trackmill-notours", "f.mp3"}));
    ::close(live);
    // A different title again, since repeating New would leave nothing to write.
    ASSERT_EQ(id3v2::WriteTags(path, NewTitle("Newer")), "");
    EXPECT_EQ(Names(dir), (std::vector<std::string>{".trackmill-notours", "f.mp3"}));
}
