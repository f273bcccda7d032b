// Writes in place: where the file keeps its size and the changed bytes lie
// in one page of the ID3v2 tag (and in the ID3v1 block), the file keeps its
// inode and gets exactly the bytes the whole-file write gives; elsewhere
// the whole file is written. A record a crash left is rolled back before
// the next read; writes of many files go together.
#include "id3v2/ID3v2Tag.h"
#include "id3v2/WriteGroup.h"
#include "platform/Rollback.h"
#include "platform/SafeReplace.h"

#include "TagBytes.h"
#include "TempDir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace tagbytes;
using id3v2::TTagWrite;
using id3v2::TV1Action;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace rb = platform::rollback;

namespace {

ino_t Inode(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_ino;
}

std::string Title(const std::string& path)
{
    id3v2::TID3v2Tag t;
    EXPECT_EQ(id3v2::ReadID3v2(path, t), "");
    return t.Title;
}

const std::string kBigPicture = Frame(3, "APIC", std::string("\0image/png\0\x03\0", 13) + std::string(300 * 1024, '\x89'));

// A request setting the title, and the ID3v1 block with `v1Title` and genre
TTagWrite SetTitle(const char* title, const char* v1Title = nullptr, int genre = 255)
{
    TTagWrite w;
    w.Title = title;
    if (v1Title) {
        w.V1 = TV1Action::Set;
        const std::string block = V1(v1Title, genre);
        std::copy(block.begin(), block.end(), w.V1Block.begin());
    }
    return w;
}

} // namespace

TEST(ID3v2InPlace, SameBytesAsTheWholeWriteInPlaceWhereItFitsOnePage)
{
    struct Case {
        const char* name;
        std::string file;
        TTagWrite request;
        bool inPlace;
    };
    const std::string tail = Audio() + V1("old v1");
    const Case cases[] = {
        {"a title within the padding", Tag(3, {Frame(3, "TIT2", Latin1("Old")), Frame(3, "XYZW", "kept")}, 512) + tail,
         SetTitle("New"), true},
        {"a title after a 300 KB picture: the page deep in the tag",
         Tag(3, {kBigPicture, Frame(3, "TIT2", Latin1("Old"))}, 512) + tail, SetTitle("New"), true},
        {"2.4 frames", Tag(4, {Frame(4, "TIT2", Utf8("Old"))}, 100) + tail, SetTitle("Nouveau"), true},
        {"the title and the ID3v1 block: two ranges", Tag(3, {Frame(3, "TIT2", Latin1("Old"))}, 512) + tail,
         SetTitle("New", "New"), true},
        {"an ID3v1 byte no ID3v2 frame sets (the genre): whole",
         Tag(3, {Frame(3, "TIT2", Latin1("Old"))}, 512) + tail, SetTitle("New", "New", 17), false},
        {"a title past the padding: whole", Tag(3, {Frame(3, "TIT2", Latin1("Old"))}, 8) + tail, SetTitle("Newer and longer"),
         false},
        {"a title before a picture that moves: whole", Tag(3, {Frame(3, "TIT2", Latin1("Old")), kBigPicture}, 512) + tail,
         SetTitle("Longer title"), false},
        {"a title removed, the frames after it moving over a page boundary: whole",
         Tag(3, {Frame(3, "TIT2", Latin1("Old")), Frame(3, "XYZW", std::string(5000, 'k'))}, 512) + tail,
         [] {
             TTagWrite w;
             w.Title = "";
             return w;
         }(),
         false},
        {"an ID3v1 block added changes the size: whole", Tag(3, {Frame(3, "TIT2", Latin1("Old"))}, 512) + Audio(),
         SetTitle("New", "New"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, reference;
        const std::string path = dir / "f.mp3", whole = reference / "f.mp3";
        WriteFile(path, c.file);
        WriteFile(whole, c.file);
        // No records can be kept where a folder takes their name: the whole file is written.
        std::filesystem::create_directory(reference / std::string(rb::FileName));
        const ino_t before = Inode(path), wholeBefore = Inode(whole);
        ASSERT_EQ(id3v2::WriteTags(path, c.request), "");
        ASSERT_EQ(id3v2::WriteTags(whole, c.request), "");
        EXPECT_NE(Inode(whole), wholeBefore);
        EXPECT_EQ(Inode(path) == before, c.inPlace);
        EXPECT_TRUE(ReadFile(path) == ReadFile(whole)) << "in place and whole differ";
        EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f.mp3"}); // no records, no temporary file left
    }
}

TEST(ID3v2InPlace, ARecordACrashLeftIsRolledBackBeforeTheNextRead)
{
    TempDir dir;
    const std::string path = dir / "f.mp3";
    const std::string old = Tag(3, {kBigPicture, Frame(3, "TIT2", Latin1("Old"))}, 512) + Audio() + V1("v1");
    WriteFile(path, old);
    ASSERT_EQ(id3v2::WriteTags(path, SetTitle("New")), "");
    const std::string now = ReadFile(path);
    ASSERT_EQ(now.size(), old.size());
    // As a writer killed after its write and before removing its record
    // leaves the folder.
    std::size_t first = 0, end = old.size();
    while (old[first] == now[first])
        ++first;
    while (old[end - 1] == now[end - 1])
        --end;
    const std::size_t count = end - first;
    rb::TRecord record{"f.mp3", static_cast<std::uint64_t>(Inode(path)), static_cast<std::int64_t>(old.size()),
                       {{static_cast<std::int64_t>(first), old.substr(first, count), now.substr(first, count)}}};
    WriteFile(dir / std::string(rb::FileName), rb::Encode(record));
    // A live writer's temporary files go with the next write; the records
    // file is none of them.
    EXPECT_FALSE(platform::IsTemporaryName(std::string(rb::FileName)));

    std::vector<std::string> reports;
    rb::SetReporter([&](const std::string& text) { reports.push_back(text); });
    EXPECT_EQ(Title(path), "Old");
    rb::SetReporter(nullptr);
    EXPECT_TRUE(ReadFile(path) == old);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("rolled back"), std::string::npos) << reports[0];
    EXPECT_EQ(FolderNames(dir.Path()), std::vector<std::string>{"f.mp3"});
}

TEST(ID3v2InPlace, AGroupWritesEveryFileOnceItsTurnComes)
{
    TempDir a, b;
    std::vector<std::string> files;
    for (int i = 0; i < 6; ++i) {
        const TempDir& dir = i % 2 ? b : a;
        files.push_back(dir / ("f" + std::to_string(i) + ".mp3"));
        // Even files have room for the new title, odd ones do not.
        WriteFile(files.back(), Tag(3, {Frame(3, "TIT2", Latin1("Old")), kBigPicture}, i % 2 ? 0 : 512) + Audio() + V1("v1"));
    }
    std::map<std::string, int> done;
    std::map<std::string, std::string> errors;
    {
        id3v2::TWriteGroup group([&](const std::string& path, const std::string& error) {
            ++done[path];
            if (!error.empty())
                errors[path] = error;
        });
        for (const auto& f : files)
            group.Add(f, SetTitle(("New " + f.substr(f.size() - 6)).c_str()));
        // The same file again: written after the first write, from what it left.
        group.Add(files[0], SetTitle("Again"));
        group.Add(a / "missing.mp3", SetTitle("x"));
    }
    EXPECT_EQ(done[files[0]], 2);
    for (std::size_t i = 1; i < files.size(); ++i) {
        EXPECT_EQ(done[files[i]], 1);
        EXPECT_EQ(Title(files[i]), "New " + files[i].substr(files[i].size() - 6));
        EXPECT_EQ(ReadFile(files[i]).substr(TagEnd(ReadFile(files[i]))), Audio() + V1("v1"));
    }
    EXPECT_EQ(Title(files[0]), "Again");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors.begin()->second.find("missing.mp3"), std::string::npos);
    EXPECT_EQ(FolderNames(a.Path()).size(), 3u);
    EXPECT_EQ(FolderNames(b.Path()).size(), 3u);
}

TEST(ID3v2InPlace, AWholeWriteKeepsTheAudiosOffsetModuloAPage)
{
    struct Case {
        const char* name;
        std::string tag;
        TTagWrite request;
    };
    const Case cases[] = {
        {"a tag that outgrows its padding", Tag(3, {Frame(3, "TIT2", Latin1("Old"))}, 30), SetTitle(std::string(6000, 'g').c_str())},
        {"a tag that shrinks past a page", Tag(3, {Frame(3, "TIT2", Latin1(std::string(9000, 's')))}), SetTitle("short")},
        {"a new tag: the audio on a page boundary", "",
         [] {
             TTagWrite w = SetTitle("New");
             w.V2 = id3v2::TV2Action::Create;
             return w;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "f.mp3";
        WriteFile(path, c.tag + Audio(30) + V1("v1"));
        ASSERT_EQ(id3v2::WriteTags(path, c.request), "");
        const std::string out = ReadFile(path);
        EXPECT_EQ(TagEnd(out) % 4096, c.tag.size() % 4096);
        EXPECT_TRUE(out.substr(TagEnd(out)) == Audio(30) + V1("v1"));
        EXPECT_EQ(Title(path), *c.request.Title);
    }
}
