// On a file system that shares blocks (a scratch Btrfs image, loop-mounted
// in the test's own folder), a tag that outgrows its padding gives a new file
// whose audio shares the old file's blocks instead of copying them. Needs
// mkfs.btrfs and the rights to mount (root on CI); skipped without them.
#include "id3v2/ID3v2Tag.h"

#include "TagBytes.h"
#include "TempDir.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace tagbytes;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A 160 MB Btrfs image in a scratch folder, mounted through a loop device
// (mount's own "loop" option frees the device when unmounted).
class ScratchBtrfs {
public:
    ScratchBtrfs()
    {
        const std::string image = FDir / "fs.img", point = FDir / "mnt";
        std::filesystem::create_directory(point);
        if (std::system(("truncate -s 160M '" + image + "' && mkfs.btrfs -q -f '" + image + "' >/dev/null 2>&1").c_str()) != 0) {
            FWhyNot = "no Btrfs image can be made (mkfs.btrfs, from btrfs-progs)";
            return;
        }
        if (std::system(("mount -o loop '" + image + "' '" + point + "' 2>/dev/null").c_str()) != 0) {
            FWhyNot = "the Btrfs image cannot be mounted (needs root and a loop device)";
            return;
        }
        FPoint = point;
    }
    ~ScratchBtrfs()
    {
        if (!FPoint.empty())
            ::umount2(FPoint.c_str(), MNT_DETACH);
    }
    const std::string& WhyNot() const { return FWhyNot; }
    std::string operator/(const std::string& name) const { return FPoint + "/" + name; }

private:
    TempDir FDir;
    std::string FPoint, FWhyNot;
};

// Bytes of the file in extents the file system marks as shared.
std::int64_t SharedBytes(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::vector<char> buffer(sizeof(fiemap) + 256 * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = 256;
    std::int64_t shared = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_FIEMAP, map) == 0)
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
            if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED)
                shared += static_cast<std::int64_t>(map->fm_extents[i].fe_length);
    if (fd >= 0)
        ::close(fd);
    return shared;
}

} // namespace

TEST(ID3v2SharedBlocks, AGrownTagsFileSharesTheAudioBlocks)
{
    ScratchBtrfs fs;
    if (!fs.WhyNot().empty())
        GTEST_SKIP() << fs.WhyNot();
    struct Case {
        const char* name;
        std::string tag;
    };
    const Case cases[] = {
        {"a small tag that grows past its padding", Tag(3, {Frame(3, "TIT2", Latin1("Old"))}, 20)},
        {"a file without an ID3v2 tag gets one", ""},
    };
    const std::string tail = Audio(2500) + V1("v1"); // about 1 MB
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = fs / "f.mp3";
        WriteFile(path, c.tag + tail);
        ::sync();
        // The old file stays open: its blocks live on, shared if cloned.
        const int old = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        id3v2::TTagWrite w;
        w.V2 = id3v2::TV2Action::Create;
        w.Title = std::string(3000, 'n');
        ASSERT_EQ(id3v2::WriteTags(path, w), "");
        const std::string out = ReadFile(path);
        EXPECT_TRUE(out.substr(TagEnd(out)) == tail);
        EXPECT_GE(SharedBytes(path), static_cast<std::int64_t>(tail.size()) - 2 * 4096);
        ::close(old);
        std::filesystem::remove(path);
    }
}
