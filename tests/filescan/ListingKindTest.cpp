// TFilesScan without sizes: the kind of each entry comes from the folder
// listing, and an entry is looked at (fstatat, counted here by standing in
// for the C library's) only where the listing cannot tell: symbolic links,
// and the owner's write permission when faReadOnly is asked for. The lists
// are those of a scan that looks at every match.
#include "filescan/FilesScn.h"

#include "platform/FileFacts.h"
#include "platform/Pump.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {
int StatCalls = 0;
} // namespace

// Every fstatat of this program comes here first.
extern "C" int fstatat(int fd, const char* path, struct stat* st, int flags) noexcept
{
    using Real = int (*)(int, const char*, struct stat*, int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fstatat"));
    ++StatCalls;
    return real(fd, path, st, flags);
}

namespace {

using filescan::TFilesScan;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

TEST(ListingKind, OnlyWhatTheListingCannotTellIsLookedAt)
{
    // Music/ t00.mp3 ... t39.mp3 (1 byte each), ro.mp3 (read-only, 2 bytes),
    //        album.mp3/x.mp3 (3 bytes), fifo.mp3 (FIFO), notes.txt,
    //        tofile.mp3 -> t00.mp3, gone.mp3 -> nowhere, todir -> album.mp3
    TempDir dir;
    const std::string music = dir / "Music";
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        const std::string name = (i < 10 ? "t0" : "t") + std::to_string(i) + ".mp3";
        WriteFile(music + "/" + name, "a");
        files.push_back(music + "/" + name);
    }
    WriteFile(music + "/ro.mp3", "bb");
    ASSERT_EQ(chmod((music + "/ro.mp3").c_str(), 0444), 0);
    WriteFile(music + "/album.mp3/x.mp3", "ccc");
    WriteFile(music + "/notes.txt", "dddd");
    ASSERT_EQ(mkfifo((music + "/fifo.mp3").c_str(), 0644), 0);
    fs::create_symlink("t00.mp3", music + "/tofile.mp3");
    fs::create_symlink("nowhere", music + "/gone.mp3");
    fs::create_directory_symlink("album.mp3", music + "/todir");
    // The links: one look each, the dangling one twice (followed, then
    // taken for itself).
    const int linkLooks = 4;

    // In name order; the folder the link leads to is walked once.
    std::vector<std::string> regular = {music + "/album.mp3/x.mp3", music + "/ro.mp3"};
    regular.insert(regular.end(), files.begin(), files.end());
    regular.push_back(music + "/tofile.mp3");
    std::vector<std::string> anyKind = regular;
    anyKind.insert(anyKind.begin(), music + "/album.mp3");
    anyKind.insert(anyKind.begin() + 2, {music + "/fifo.mp3", music + "/gone.mp3"});

    struct Case {
        const char* Name;
        filescan::TFileAttributes Attributes;
        bool SizeNeeded;
        std::vector<std::string> List;
        std::int32_t Size;
        bool LooksAtMatches;
    };
    const Case cases[] = {
        {"regular files, no sizes: the links only", platform::faArchive, false, regular, 0, false},
        {"any kind, no sizes: the links only", 0, false, anyKind, 0, false},
        {"read-only ones: every match", platform::faArchive | platform::faReadOnly, false, {music + "/ro.mp3"}, 0, true},
        {"regular files with sizes: every match", platform::faArchive, true, regular, 40 + 2 + 3 + 1, true},
    };
    auto previous = platform::SetPumpHook([] {});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TFilesScan scan;
        scan.setScanDir(music);
        scan.setFileMask("*.mp3");
        scan.setScanOptions(filescan::soSpecifiedDir);
        scan.setAttributes(c.Attributes);
        scan.setSizeNeeded(c.SizeNeeded);
        std::vector<std::int32_t> sizes;
        scan.OnProcess = [&](TFilesScan*, const std::string&, std::int32_t, std::int32_t size) { sizes.push_back(size); };
        scan.OnEndProcess = [&](TFilesScan*, const std::vector<std::string>&, std::int32_t, std::int32_t size) {
            sizes.push_back(size);
        };
        StatCalls = 0;
        scan.Execute();
        EXPECT_EQ(scan.FilesList(), c.List);
        EXPECT_EQ(scan.FilesCount(), static_cast<std::int32_t>(c.List.size()));
        EXPECT_EQ(scan.FilesSize(), c.Size);
        EXPECT_EQ(sizes.back(), c.Size);
        if (c.LooksAtMatches)
            EXPECT_GE(StatCalls, 40 + linkLooks);
        else
            EXPECT_EQ(StatCalls, linkLooks);
    }
    platform::SetPumpHook(previous);
}

} // namespace
