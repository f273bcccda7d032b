// Writers killed with SIGKILL at random moments through 200 rounds of each
// way a write is made: in place (ID3v2 page and ID3v1 block), in groups of
// files synced together (in place and whole mixed), and whole files. After
// every kill each file, read as raw bytes before Trackmill touches it, holds
// a tag whose frames walk to its padding with a title that was written, its
// picture, its audio byte for byte and an ID3v1 block that was written; once
// Trackmill has read it (settling what the kill left) its ID3v2 title and
// its ID3v1 title agree.
#include "id3v2/ID3v2Tag.h"
#include "id3v2/WriteGroup.h"
#include "id3v1/Block.h"
#include "platform/Rollback.h"
#include "platform/SafeReplace.h"

#include "TagBytes.h"
#include "TempDir.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

using namespace tagbytes;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kPicture = Frame(3, "APIC", std::string("\0image/png\0\x03\0", 13) + std::string(64 * 1024, '\x89'));
const std::string kAudio = Audio(300);

enum class TPath { InPlace, Grouped, Whole };

// The title of write n: in place, short ones of a few lengths; whole,
// short and long ones in turn (the long one outgrows the padding, and
// either change spans more than a page).
std::string Title(TPath path, unsigned n)
{
    if (path == TPath::InPlace || n % 2)
        return "t" + std::string(n % 5, '-') + std::to_string(n);
    return std::string(5000 + n % 7, 'L') + std::to_string(n);
}

// A group writes both: even files in place, odd ones whole.
std::string Title(TPath path, unsigned n, std::size_t file)
{
    return Title(path == TPath::Grouped ? (file % 2 ? TPath::Whole : TPath::InPlace) : path, n);
}

bool Written(const std::string& title)
{
    if (title == "first")
        return true;
    const auto digits = title.find_first_of("0123456789");
    if (digits == std::string::npos)
        return false;
    const unsigned n = static_cast<unsigned>(std::stoul(title.substr(digits)));
    return title == Title(TPath::InPlace, n) || title == Title(TPath::Whole, n);
}

std::string V1Title(std::string_view title) { return std::string(title.substr(0, 30)); }

id3v2::TTagWrite Request(const std::string& title)
{
    id3v2::TTagWrite w;
    w.Title = title;
    w.V1 = id3v2::TV1Action::Set;
    const std::string block = V1(V1Title(title));
    std::copy(block.begin(), block.end(), w.V1Block.begin());
    return w;
}

// The title as a reader of the raw bytes finds it: the 2.3 frames walked
// from the header to the padding; empty when the walk fails.
std::string RawTitle(const std::string& bytes, bool& picture)
{
    picture = false;
    const std::size_t end = TagEnd(bytes);
    if (end < 10 || end > bytes.size())
        return {};
    std::string title;
    for (std::size_t p = 10; p + 10 <= end && bytes[p] != '\0';) {
        const std::string id = bytes.substr(p, 4);
        std::size_t size = 0;
        for (int i = 0; i < 4; ++i)
            size = size << 8 | static_cast<unsigned char>(bytes[p + 4 + i]);
        if (!std::all_of(id.begin(), id.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); })
            || p + 10 + size > end)
            return {};
        const std::string payload = bytes.substr(p + 10, size);
        if (id == "APIC")
            picture = payload == kPicture.substr(10);
        if (id == "TIT2" && !payload.empty() && payload[0] == '\0')
            title = payload.substr(1);
        else if (id == "TIT2" && payload.size() >= 3 && payload[0] == '\x01') // UTF-16 with a byte-order mark
            for (std::size_t i = 3; i + 1 < payload.size(); i += 2)
                title += payload[i];
        p += 10 + size;
    }
    while (!title.empty() && title.back() == '\0')
        title.pop_back();
    return title;
}

bool Leftover(const std::filesystem::path& dir)
{
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (platform::IsTemporaryName(e.path().filename().string()) || e.path().filename() == platform::rollback::FileName)
            return true;
    return false;
}

[[noreturn]] void WriteForever(TPath path, const std::vector<std::string>& files, unsigned seed)
{
    for (unsigned n = seed;; ++n) {
        if (path == TPath::Grouped) {
            id3v2::TWriteGroup group(nullptr);
            for (std::size_t i = 0; i < files.size(); ++i)
                group.Add(files[i], Request(Title(path, n, i)));
        } else {
            for (std::size_t i = 0; i < files.size(); ++i)
                id3v2::WriteTags(files[i], Request(Title(path, n, i)));
        }
    }
}

} // namespace

TEST(ID3v2KillPaths, EveryKillLeavesEachFileOldOrNewOnEveryPath)
{
    struct Case {
        const char* name;
        TPath path;
    };
    const Case cases[] = {{"in place", TPath::InPlace}, {"grouped", TPath::Grouped}, {"whole", TPath::Whole}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir a, b;
        std::vector<std::string> files;
        for (int i = 0; i < 6; ++i) {
            files.push_back((i % 2 ? b : a) / ("f" + std::to_string(i) + ".mp3"));
            // The title after the picture: a short one is rewritten in place.
            WriteFile(files.back(), Tag(3, {kPicture, Frame(3, "TIT2", Latin1("first"))}, 600) + kAudio + V1("first"));
        }
        std::mt19937 random(777);
        int interrupted = 0, rolledBack = 0, dropped = 0;
        platform::rollback::SetReporter([&](const std::string& text) {
            ++(text.find("rolled back") != std::string::npos ? rolledBack : dropped);
        });
        const int rounds = 200;
        for (int round = 0; round < rounds; ++round) {
            const pid_t writer = ::fork();
            ASSERT_GE(writer, 0);
            if (writer == 0)
                WriteForever(c.path, files, static_cast<unsigned>(round) * 1000);
            std::this_thread::sleep_for(std::chrono::microseconds(300 + random() % 8000));
            ::kill(writer, SIGKILL);
            ::waitpid(writer, nullptr, 0);
            interrupted += Leftover(a.Path()) || Leftover(b.Path());

            for (const auto& f : files) {
                SCOPED_TRACE(f + ", round " + std::to_string(round));
                // Any reader, before Trackmill settles anything.
                const std::string bytes = ReadFile(f);
                const std::size_t end = TagEnd(bytes);
                ASSERT_GT(end, 0u);
                ASSERT_EQ(bytes.size(), end + kAudio.size() + 128);
                ASSERT_TRUE(bytes.compare(end, kAudio.size(), kAudio) == 0) << "audio changed";
                bool picture = false;
                const std::string raw = RawTitle(bytes, picture);
                ASSERT_TRUE(Written(raw)) << raw.substr(0, 40);
                ASSERT_TRUE(picture);
                const std::string v1 = bytes.substr(bytes.size() - 128);
                const std::string v1Title = std::string(v1.c_str() + 3, strnlen(v1.c_str() + 3, 30));
                ASSERT_EQ(v1.compare(0, 3, "TAG"), 0);
                ASSERT_TRUE(v1Title == "first" || Written(v1Title) || v1Title.find_first_not_of('L') == std::string::npos)
                    << v1Title;
            }
            for (const auto& f : files) {
                SCOPED_TRACE(f + ", round " + std::to_string(round) + ", read by Trackmill");
                id3v2::TID3v2Tag tag;
                ASSERT_EQ(id3v2::ReadID3v2(f, tag), "");
                ASSERT_TRUE(Written(tag.Title));
                const auto block = id3v1::ReadBlockAtEnd(f);
                ASSERT_TRUE(block);
                ASSERT_EQ(std::string(id3v1::RawField(block->data(), 3, 30).data(),
                                      strnlen(reinterpret_cast<const char*>(block->data()) + 3, 30)),
                          V1Title(tag.Title));
            }
        }
        platform::rollback::SetReporter(nullptr);
        std::cout << c.name << ": " << rounds << " rounds, " << interrupted << " killed inside a write, " << rolledBack
                  << " files rolled back\n";
        EXPECT_GE(interrupted, 1);
        EXPECT_EQ(dropped, 0); // nobody else wrote: every record matched its file
        EXPECT_FALSE(std::filesystem::exists(a / std::string(platform::rollback::FileName)));
    }
}
