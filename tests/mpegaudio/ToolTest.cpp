// trackmill-info as a user runs it.
#include "Fixtures.h"
#include "TagBytes.h"
#include "Spawn.h"
#include "TempDir.h"

#include "platform/Rollback.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

TEST(TrackmillInfo, TemplateLinesAndExitStatus)
{
    TempDir dir;
    const std::string good = dir / "good.mp3", missing = dir / "missing.mp3";
    WriteFile(good, fixtures::Frames(3) + fixtures::Tag("Caf\xE9", "Artist", "", "2001", "", 4, 13));

    auto r = RunProgram({TRACKMILL_INFO, "-t", "%T,T%|%A,R,8,.%|%BR,T%|%TR,T%|%G,T%", good}, dir / "out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Caf\xC3\xA9|..Artist|128|4|Pop\n");

    r = RunProgram({TRACKMILL_INFO, "-t", "%T,T%|%BR,T%", missing, good}, dir / "out");
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.output, "trackmill-info: " + missing + ": File not found\n[notag]|0\nCaf\xC3\xA9|128\n");

    r = RunProgram({TRACKMILL_INFO, good}, dir / "out");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Title:           Caf\xC3\xA9\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Mode:            Joint-Stereo\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("BitRate:         128\nVBR:             No\n"), std::string::npos) << r.output;

    r = RunProgram({TRACKMILL_INFO}, dir / "out");
    EXPECT_EQ(r.status, 2);
}

// A file an in-place write was interrupted in: the tool says so, and shows
// the file rolled back to its old tags.
TEST(TrackmillInfo, SaysWhenAFileHasARollbackRecord)
{
    TempDir dir;
    const std::string file = dir / "f.mp3";
    const std::string old = fixtures::Frames(3) + fixtures::Tag("Old", "Artist", "", "2001", "", 4, 13);
    const auto at = static_cast<std::int64_t>(old.size() - 128 + 3);
    std::string now = old;
    now.replace(static_cast<std::size_t>(at), 3, "New");
    WriteFile(file, now);
    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    WriteFile(dir / std::string(platform::rollback::FileName),
              platform::rollback::Encode({"f.mp3", st.st_ino, st.st_size, {{at, "Old", "New"}}}));

    auto r = RunProgram({TRACKMILL_INFO, file}, dir / "out");
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.output.find("Rollback:        a record of an interrupted write"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("trackmill-info: " + file + ": an interrupted write was rolled back"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Title:           Old\n"), std::string::npos) << r.output;
    r = RunProgram({TRACKMILL_INFO, file}, dir / "out");
    EXPECT_EQ(r.output.find("Rollback:"), std::string::npos) << r.output;
}

// A crafted tag or file name cannot drive the terminal: on a terminal the
// inserted texts show their control characters escaped and bytes that are
// not UTF-8 as U+FFFD, the template's own line break and tab stay; through
// a pipe every byte is printed as it is.
TEST(TrackmillInfo, TerminalSeesEscapesPipeSeesBytes)
{
    TempDir dir;
    const std::string name = "n\x1b[2J\xFF.mp3";
    const std::string file = dir / name;
    // Title: an OSC sequence that retitles the window; artist: Windows-1252
    // 0x81, which is the C1 control U+0081.
    WriteFile(file, fixtures::Frames(3) + fixtures::Tag("\x1b]0;x\x07", "a\x81", "", "2001"));
    const std::string templ = "%T,T%%TB%%A,R,8,.%|%FN,T%%NL%%27%";

    struct Case { const char* name; bool terminal; std::vector<std::string> argv; std::string want; bool exact; };
    const Case cases[] = {
        {"template on a terminal", true, {TRACKMILL_INFO, "-t", templ, file},
         "\\x1b]0;x\\x07\t.a\\u0081|n\\x1b[2J\xEF\xBF\xBD.mp3\r\n\x1b\n", true},
        {"template through a pipe", false, {TRACKMILL_INFO, "-t", templ, file},
         "\x1b]0;x\x07\t......a\xC2\x81|" + name + "\r\n\x1b\n", true},
        {"block on a terminal", true, {TRACKMILL_INFO, file},
         "Title:           \\x1b]0;x\\x07\n", false},
        {"block through a pipe", false, {TRACKMILL_INFO, file},
         "Title:           \x1b]0;x\x07\n", false},
        {"error on a terminal", true, {TRACKMILL_INFO, "-t", "", dir / "gone\x1b[H"},
         "trackmill-info: " + (dir / "gone\\x1b[H") + ": File not found\n\n", true},
        {"error through a pipe", false, {TRACKMILL_INFO, "-t", "", dir / "gone\x1b[H"},
         "trackmill-info: " + (dir / "gone\x1b[H") + ": File not found\n\n", true},
    };
    for (const auto& c : cases) {
        const auto r = c.terminal ? testsupport::RunOnTerminal(c.argv) : RunProgram(c.argv, dir / "out");
        EXPECT_NE(r.status, -1) << c.name << ": " << r.output;
        if (c.exact)
            EXPECT_EQ(r.output, c.want) << c.name;
        else
            EXPECT_NE(r.output.find(c.want), std::string::npos) << c.name << ": " << r.output;
    }
}

TEST(TrackmillInfo, HugeTemplateWidthIsCapped)
{
    TempDir dir;
    const std::string file = dir / "a.mp3";
    WriteFile(file, fixtures::Frames(3) + fixtures::Tag("Song"));
    const auto r = RunProgram({TRACKMILL_INFO, "-t", "%T,L,2147483647%|", file}, dir / "out");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.output, "Song" + std::string(4092, ' ') + "|\n");
}

// The template's tag items show what the window shows, ID3v2 first, then
// ID3v1; the ID3v2 tag's own items; widths and cuts as for every item;
// --tags v1 the ID3v1 tag alone.
TEST(TrackmillInfo, TagItemsFromBothTags)
{
    namespace tb = tagbytes;
    TempDir dir;
    const std::string longTitle = "A title of forty-one characters in ID3v2";
    const std::string v2 = tb::Tag(4, {tb::Frame(4, "TIT2", tb::Utf8(longTitle)), tb::Frame(4, "TRCK", tb::Utf8("3/12")),
                                       tb::Frame(4, "TPOS", tb::Utf8("1/2")), tb::Frame(4, "TPE2", tb::Utf8("The Band")),
                                       tb::Frame(4, "TCOM", tb::Utf8("Comp\xC3\xB6ser")), tb::Frame(4, "TCON", tb::Utf8("Indie"))});
    const std::string v1 = fixtures::Tag("V1 title", "V1 artist", "", "1999", "", 7, 13);
    const std::string templ = "%T,T%|%A,T%|%TR%|%TT%|%DN%|%DT%|%AA,T%|%CMP,L,4%|%G,T%|%T%";
    struct Case {
        const char* Name;
        std::string File;
        std::vector<std::string> Options;
        std::string Line;
    };
    const Case cases[] = {
        {"ID3v2 alone", v2 + fixtures::Frames(3), {},
         longTitle + "|[notag]|  3| 12|  1|  2|The Band|Comp|Indie|" + longTitle.substr(0, 30)},
        {"both: ID3v2 first, the rest from ID3v1", v2 + fixtures::Frames(3) + v1, {},
         longTitle + "|V1 artist|  3| 12|  1|  2|The Band|Comp|Indie|" + longTitle.substr(0, 30)},
        {"--tags v1: the ID3v1 tag alone", v2 + fixtures::Frames(3) + v1, {"--tags", "v1"},
         "V1 title|V1 artist|  7|  0|  0|  0||    |Pop|V1 title                      "},
        {"ID3v1 alone", fixtures::Frames(3) + v1, {},
         "V1 title|V1 artist|  7|  0|  0|  0||    |Pop|V1 title                      "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = dir / "f.mp3";
        WriteFile(path, c.File);
        std::vector<std::string> argv = {TRACKMILL_INFO, "-t", templ};
        argv.insert(argv.end(), c.Options.begin(), c.Options.end());
        argv.push_back(path);
        const auto r = RunProgram(argv, dir / "out");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, c.Line + "\n");
    }
    const auto r = RunProgram({TRACKMILL_INFO, "--tags", "v3", "-t", templ, dir / "f.mp3"}, dir / "out");
    EXPECT_EQ(r.status, 2);
}

// The block's ID3v2 lines come from the load's own pass over the file: a
// small tag within the first read, text frames after a picture far past it,
// a tag that claims more than the file holds, and a file without a tag, in
// one run (nothing of one file shows in the next).
TEST(TrackmillInfo, BlockReadsTheID3v2TagInTheSamePass)
{
    using namespace tagbytes;
    TempDir dir;
    struct Case {
        const char* Name;
        std::string Bytes;
        std::vector<std::string> Lines;
    };
    std::string claimsMore = Tag(3, {Frame(3, "TIT2", Latin1("Cut"))}, 40);
    claimsMore.replace(6, 4, Synchsafe(50000000));
    const Case cases[] = {
        {"small 2.3 tag", Tag(3, {Frame(3, "TIT2", Latin1("Small")), Frame(3, "TPE1", Utf16("Art"))}, 100) + Audio(),
         {"ID3v2:           2.3\n", "ID3v2 Title:     Small\n", "ID3v2 Artist:    Art\n"}},
        {"text after a 300 KB picture",
         Tag(4, {Frame(4, "APIC", std::string("\0image/png\0\3\0", 13) + std::string(300000, 'p')),
                 Frame(4, "TIT2", Utf8("After")), Frame(4, "TALB", Utf8("Album"))}, 10) + Audio(),
         {"ID3v2:           2.4\n", "ID3v2 Title:     After\n", "ID3v2 Album:     Album\n"}},
        {"a tag that claims more than the file", claimsMore + Audio(),
         {"ID3v2:           2.3 (damaged: its ID3v2 tag claims 50000010 bytes", "ID3v2 Title:     Cut\n"}},
        {"no tag", Audio(), {"ID3v2:           none\n"}},
    };
    std::vector<std::string> args = {TRACKMILL_INFO};
    for (int i = 0; i < 4; ++i) {
        args.push_back(dir / ("f" + std::to_string(i) + ".mp3"));
        WriteFile(args.back(), cases[i].Bytes);
    }
    const auto r = RunProgram(args, dir / "out");
    EXPECT_EQ(r.status, 0) << r.output;
    // The blocks, one per file, between the "File:" lines.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].Name);
        const auto from = r.output.find("File:            " + args[i + 1] + "\n");
        ASSERT_NE(from, std::string::npos) << r.output;
        const auto to = r.output.find("File:", from + 1);
        const std::string block = r.output.substr(from, to == std::string::npos ? std::string::npos : to - from);
        for (const std::string& line : cases[i].Lines)
            EXPECT_NE(block.find(line), std::string::npos) << line << block;
        if (i == 3) {
            EXPECT_EQ(block.find("ID3v2 Title:"), std::string::npos) << block;
        }
    }
}
