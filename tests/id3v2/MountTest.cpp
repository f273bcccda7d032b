// Writes refused by the file system itself, on real mounts (the tests run
// as root in CI, where file modes refuse nothing): a read-only file system
// and a full one. Each refusal names the file and the reason and leaves the
// file byte for byte as it was, with no temporary file beside it.
#include "id3v2/ID3v2Tag.h"

#include "TagBytes.h"
#include "ScratchMount.h"
#include "TempDir.h"

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace tagbytes;
using id3v2::TTagWrite;
using id3v2::TV1Action;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// A tmpfs of `bytes` bytes mounted on a folder of its own, unmounted at the end.
class SmallMount {
public:
    explicit SmallMount(std::size_t bytes) : FPoint(MakePoint(FDir)), FMount(FPoint, bytes) {}
    // Why mounting failed, empty when it worked.
    const std::string& Error() const { return FMount.WhyNot(); }
    std::string operator/(const std::string& name) const { return FPoint + "/" + name; }
    bool RemountReadOnly() { return FMount.MakeReadOnly(); }

private:
    static std::string MakePoint(const TempDir& dir)
    {
        const std::string point = dir / "mnt";
        std::filesystem::create_directory(point);
        return point;
    }
    TempDir FDir;
    std::string FPoint;
    testsupport::ScratchMount FMount;
};

const std::string kFile = Tag(3, {Frame(3, "TIT2", Latin1("Old"))}) + Audio(40) + V1("v1");

TTagWrite Request(bool changeV2)
{
    TTagWrite w;
    w.Title = changeV2 ? "A longer new title" : "Old";
    w.V1 = TV1Action::Set;
    const std::string block = V1("new v1");
    std::copy(block.begin(), block.end(), w.V1Block.begin());
    return w;
}

} // namespace

TEST(ID3v2Mounts, ReadOnlyFileSystem)
{
    SmallMount m(1 << 20);
    if (!m.Error().empty())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << m.Error() << "): needs root or CAP_SYS_ADMIN";
    const std::string path = m / "f.mp3";
    WriteFile(path, kFile);
    ASSERT_TRUE(m.RemountReadOnly()) << std::strerror(errno);
    struct Case {
        const char* name;
        bool changeV2;
        std::string message;
    };
    const Case cases[] = {
        {"a new ID3v2 tag: no new file", true, "not written: File access denied"},
        {"only the ID3v1 block, in place", false, "not written: File access denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(id3v2::WriteTags(path, Request(c.changeV2)), path + ": " + c.message);
        EXPECT_EQ(ReadFile(path), kFile);
        EXPECT_EQ(FolderNames(m / ""), std::vector<std::string>{"f.mp3"});
    }
}

TEST(ID3v2Mounts, FullFileSystem)
{
    SmallMount m(256 << 10);
    if (!m.Error().empty())
        GTEST_SKIP() << "cannot mount a tmpfs here (" << m.Error() << "): needs root or CAP_SYS_ADMIN";
    const std::string path = m / "f.mp3";
    WriteFile(path, kFile);
    {
        // Fill what is left.
        std::ofstream filler(m / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), block.size()))
            filler.flush();
    }
    EXPECT_EQ(id3v2::WriteTags(path, Request(true)), path + ": not written: Disk full");
    EXPECT_EQ(ReadFile(path), kFile);
    EXPECT_EQ(FolderNames(m / ""), (std::vector<std::string>{"f.mp3", "filler"}));
}
