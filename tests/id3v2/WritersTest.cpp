// Every writer of the program against targets it must refuse, in a scratch
// folder with scratch device nodes made there (never the system's own), and
// the append that races a write.
#include "id3v2/ID3v2Tag.h"
#include "platform/Errors.h"
#include "platform/LineFile.h"
#include "platform/SafeReplace.h"
#include "platform/SaveWhole.h"

#include "TagBytes.h"
#include "TempDir.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace tagbytes;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// The starting content of each regular file these tests make, and what must still be read back
// after a refusal: a tag in front, audio, an ID3v1 block at the end.
const std::string kFile = Tag(3, {Frame(3, "TIT2", Latin1("Old"))}) + Audio() + V1("v1");

// A writer of the program: the reason it gives for refusing `path`, "" when it wrote.
struct Writer {
    const char* name;
    std::function<std::string(const std::string& path)> write;
};

// Adapts the writers that throw. The exception's text is cut down to the bare reason, so one
// expected text serves writers of both kinds. Exceptions of another type pass through and fail the
// test.
std::string Created(const std::function<void()>& save, const std::string& path)
{
    try {
        save();
    } catch (const platform::EFCreateError& e) {
        const std::string prefix = "Cannot create file " + path + ": ";
        const std::string m = e.what();
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test. For path /t/f.mp3, "Cannot create file /t/f.mp3: not a regular file" gives
        // "not a regular file". A message without the prefix is returned whole and shows up in the
        // failed comparison.
        return m.rfind(prefix, 0) == 0 ? m.substr(prefix.size()) : m;
    }
    return "";
}

// Adapts the writers that return their refusal as text. An empty result has no prefix to strip and
// stays empty, which means "written".
std::string Tagged(const std::string& result, const std::string& path)
{
    const std::string prefix = path + ": not written: ";
    return result.rfind(prefix, 0) == 0 ? result.substr(prefix.size()) : result;
}

// Both tests below loop over this table, so a writer added here is held to every target and to the
// append race.
const Writer kWriters[] = {
    {"lines (playlists, text exports)",
     [](const std::string& p) { return Created([&] { platform::WriteLines(p, {"a", "b"}); }, p); }},
    {"appending save",
     [](const std::string& p) {
         return Created([&] { platform::SaveWhole(p, [](platform::File& f) { f.Write("x", 1); }, true); }, p);
     }},
    {"tag write",
     [](const std::string& p) {
         id3v2::TTagWrite w;
         w.Title = "New";
         return Tagged(id3v2::WriteTags(p, w), p);
     }},
    {"undo's restore of tag bytes",
     [](const std::string& p) {
         // The title differs from the one in kFile, so a restore that went through would show when
         // the file is read back.
         id3v2::TTagBytes bytes;
         bytes.V2 = Tag(3, {Frame(3, "TIT2", Latin1("Back"))});
         return Tagged(id3v2::RestoreTagBytes(p, bytes), p);
     }},
};

// What a target looks like, to see that nothing changed it.
std::string Shape(const std::string& path)
{
    // lstat describes a link itself and does not follow it, so a link that was replaced by a
    // regular file shows as a change.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return "none";
    // The inode number gives away a file that was swapped for a new one of the same size. An
    // overwrite in place with equally many bytes would not show here; the test reads the content
    // for that.
    std::string s = std::to_string(st.st_mode) + "/" + std::to_string(st.st_ino) + "/" + std::to_string(st.st_size);
    if (S_ISLNK(st.st_mode))
        s += " -> " + fs::read_symlink(path).string();
    return s;
}

} // namespace

// Runs each writer against each target: build the target, record the folder's names and shapes,
// write, then compare the reason and the folder. It runs as root, whom file permissions do not
// stop, so the refusals must come from the program's own checks.
TEST(Writers, RefuseEveryTargetButTheUsersRegularFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root for device nodes and another user's file";
    struct Target {
        const char* name;
        std::function<std::string(const TempDir&)> make; // returns the path to write
        // An '@' stands for the scratch folder, whose path is known only once the target is being
        // tried.
        std::string reason;
    };
    const Target targets[] = {
        {"a device node",
         [](const TempDir& d) {
             // EXPECT and not ASSERT in these lambdas: ASSERT leaves with a plain return, which
             // does not compile in a function that returns a string.
             EXPECT_EQ(::mknod((d / "null.mp3").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
             return d / "null.mp3";
         },
         "not a regular file"},
        {"a link to a device node",
         [](const TempDir& d) {
             EXPECT_EQ(::mknod((d / "zero").c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
             // The link's text is relative, so it resolves against the folder that holds the link,
             // whatever the current directory is.
             fs::create_symlink("zero", d / "link.mp3");
             return d / "link.mp3";
         },
         "it is a symbolic link to a device, not to a regular file"},
        {"a link to a FIFO",
         [](const TempDir& d) {
             EXPECT_EQ(::mkfifo((d / "fifo").c_str(), 0644), 0);
             fs::create_symlink("fifo", d / "link.mp3");
             return d / "link.mp3";
         },
         "it is a symbolic link to a FIFO, not to a regular file"},
        {"a link to a socket",
         [](const TempDir& d) {
             const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un a{};
             a.sun_family = AF_UNIX;
             const std::string p = d / "sock";
             // copy adds no terminator. The structure was zeroed above and one byte is left out of
             // the count, so the path always ends in a zero byte.
             p.copy(a.sun_path, sizeof a.sun_path - 1);
             // bind is what creates the socket's name in the folder. The name outlives the
             // descriptor, so the socket can be closed at once.
             EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
             ::close(s);
             fs::create_symlink("sock", d / "link.mp3");
             return d / "link.mp3";
         },
         "it is a symbolic link to a socket, not to a regular file"},
        {"a link to a folder",
         [](const TempDir& d) {
             fs::create_directory(d / "folder");
             fs::create_symlink("folder", d / "link.mp3");
             return d / "link.mp3";
         },
         "it is a symbolic link to a folder, not to a regular file"},
        {"a loop of links",
         [](const TempDir& d) {
             // A link may be made before its target exists, which is what allows two links to
             // point at each other.
             fs::create_symlink("b.mp3", d / "a.mp3");
             fs::create_symlink("a.mp3", d / "b.mp3");
             return d / "a.mp3";
         },
         "it is a loop of symbolic links"},
        {"a dangling link",
         [](const TempDir& d) {
             fs::create_symlink("gone.mp3", d / "link.mp3");
             return d / "link.mp3";
         },
         "it is a symbolic link to nothing (" + std::string("@/gone.mp3") + ")"},
        {"a link to another user's file",
         [](const TempDir& d) {
             WriteFile(d / "theirs.mp3", kFile);
             // The test runs as user 0, so any other owner makes this another user's file. Giving
             // a file away needs root.
             EXPECT_EQ(::chown((d / "theirs.mp3").c_str(), 65534, 65534), 0);
             fs::create_symlink("theirs.mp3", d / "link.mp3");
             return d / "link.mp3";
         },
         "it is a symbolic link to a file of another user (@/theirs.mp3)"},
        {"a file with a second hard link",
         [](const TempDir& d) {
             WriteFile(d / "f.mp3", kFile);
             EXPECT_EQ(::link((d / "f.mp3").c_str(), (d / "g.mp3").c_str()), 0);
             return d / "f.mp3";
         },
         "it has 2 hard links, which a new file in its place would break"},
    };
    for (const Writer& writer : kWriters) {
        for (const Target& t : targets) {
            SCOPED_TRACE(std::string(writer.name) + ", " + t.name);
            // A new folder for each pair lets the targets reuse names such as link.mp3 and keeps
            // one writer's damage from the next.
            TempDir dir;
            const std::string path = t.make(dir);
            const auto names = FolderNames(dir.Path());
            std::vector<std::string> shapes;
            for (const auto& n : names)
                shapes.push_back(Shape(dir / n));
            std::string reason = t.reason;
            // Only the first '@' is replaced: "@/gone.mp3" becomes the folder's path followed by
            // "/gone.mp3".
            if (const auto at = reason.find('@'); at != std::string::npos)
                reason.replace(at, 1, dir.Path().string());
            EXPECT_EQ(writer.write(path), reason);
            EXPECT_EQ(FolderNames(dir.Path()), names) << "a file was made or removed";
            // Walks the names recorded before the write, with shapes[i] belonging to names[i]. The
            // targets of links lie in the same folder, so they are compared too; a vanished one
            // gives "none".
            for (std::size_t i = 0; i < names.size(); ++i)
                EXPECT_EQ(Shape(dir / names[i]), shapes[i]) << names[i];
            // symlink_status does not follow links, so only the target with two hard links gets
            // here. Reading through the other paths could block on the FIFO or never end on a
            // device.
            if (fs::is_regular_file(fs::symlink_status(path))) {
                EXPECT_EQ(ReadFile(path), kFile);
            }
        }
    }
}

// Each writer starts from an ordinary file it may replace, and the hook makes that file grow just
// before the final check. The refusal must leave the other program's bytes in place.
TEST(Writers, AnAppendBeforeTheRenameIsRefusedAndKept)
{
    const std::string appended(100000, 'z');
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        TempDir dir;
        const std::string path = dir / "f.mp3";
        WriteFile(path, kFile);
        // Another program appends while the new file waits to be renamed.
        platform::SetBeforeLastCheckHook([&](const std::string& target) {
            // Opened without O_CREAT, so the bytes go into the existing file: its inode stays the
            // same and only its size and times can give the change away.
            const int fd = ::open(target.c_str(), O_WRONLY | O_APPEND);
            // A failed ASSERT leaves only this lambda, not the test, so the write still runs on
            // and is judged below.
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, appended.data(), appended.size()), static_cast<ssize_t>(appended.size()));
            ::close(fd);
        });
        const std::string reason = writer.write(path);
        // The hook outlives the call and refers to this test's locals, so it must be taken out
        // before they go.
        platform::SetBeforeLastCheckHook(nullptr);
        EXPECT_EQ(reason, "it was changed by another program while the new file was written (" + std::to_string(kFile.size())
                              + " bytes before, " + std::to_string(kFile.size() + appended.size()) + " now)");
        EXPECT_EQ(ReadFile(path), kFile + appended);
        // The new file that was waiting for its rename must be gone as well.
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f.mp3"});
    }
}
