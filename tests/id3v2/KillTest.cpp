// A writer killed with SIGKILL at random moments, over and over: after
// every kill each file holds the old or the new tag, never a mix, with its
// audio and ID3v1 block identical and its picture kept; the temporary file
// a kill leaves is gone after the next write to the folder.
#include "id3v2/ID3v2Tag.h"
#include "platform/SafeReplace.h"

#include "TagBytes.h"
#include "TempDir.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>

using namespace tagbytes;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kPicture = Frame(3, "APIC", std::string("\0image/png\0\x03\0", 13) + std::string(200 * 1024, '\x89'));
const std::string kTail = Audio(400) + V1("v1 block");

// The titles the writer sets in turn: short ones and ones that outgrow
// the tag's padding, so the audio moves back and forth.
std::string Title(unsigned n) { return n % 2 ? "short " + std::to_string(n) : std::string(3000 + n % 7, 'L') + std::to_string(n); }

bool IsWrittenTitle(const std::string& title)
{
    if (title == "first")
        return true;
    const auto digits = title.find_first_of("0123456789");
    if (digits == std::string::npos)
        return false;
    const unsigned n = static_cast<unsigned>(std::stoul(title.substr(digits)));
    return title == Title(n);
}

bool Leftover(const TempDir& dir)
{
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        if (platform::IsTemporaryName(e.path().filename().string()))
            return true;
    return false;
}

[[noreturn]] void WriteForever(const std::vector<std::string>& files, unsigned seed)
{
    for (unsigned n = seed;; ++n) {
        id3v2::TTagWrite w;
        w.Title = Title(n);
        for (const auto& f : files)
            id3v2::WriteTags(f, w);
    }
}

} // namespace

TEST(ID3v2Kill, EveryKillLeavesOldOrNew)
{
    TempDir dir;
    std::vector<std::string> files;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"}) {
        files.push_back(dir / name);
        WriteFile(files.back(), Tag(3, {Frame(3, "TIT2", Latin1("first")), kPicture}, 512) + kTail);
    }
    std::mt19937 random(12345);
    int interrupted = 0, rounds = 0;
    // Until kills have landed inside writes often enough to mean something.
    for (; rounds < 400 && (rounds < 40 || interrupted < 5); ++rounds) {
        const pid_t writer = ::fork();
        ASSERT_GE(writer, 0);
        if (writer == 0)
            WriteForever(files, static_cast<unsigned>(rounds) * 1000);
        std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 20000));
        ::kill(writer, SIGKILL);
        ::waitpid(writer, nullptr, 0);

        if (Leftover(dir))
            ++interrupted;
        for (const auto& f : files) {
            SCOPED_TRACE(f + ", round " + std::to_string(rounds));
            const std::string bytes = ReadFile(f);
            const std::size_t end = TagEnd(bytes);
            ASSERT_GT(end, 0u);
            ASSERT_EQ(bytes.substr(end), kTail);
            ASSERT_NE(bytes.substr(0, end).find(kPicture), std::string::npos);
            id3v2::TID3v2Tag tag;
            ASSERT_EQ(id3v2::ReadID3v2(f, tag), "");
            ASSERT_TRUE(IsWrittenTitle(tag.Title)) << tag.Title.substr(0, 40);
        }
        // The next write clears what the killed one left.
        id3v2::TTagWrite w;
        w.Title = Title(static_cast<unsigned>(rounds) * 1000 + 999);
        ASSERT_EQ(id3v2::WriteTags(files[0], w), "");
        ASSERT_FALSE(Leftover(dir));
    }
    std::cout << rounds << " rounds, " << interrupted << " killed inside a write\n";
    EXPECT_GE(interrupted, 1);
}
