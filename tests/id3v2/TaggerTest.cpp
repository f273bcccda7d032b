// trackmill-tag as a script runs it: which fields each tag gets, where
// fields not given come from, the exit status and messages.
#include "id3v2/ID3v2Tag.h"

#include "Fixtures.h"
#include "Spawn.h"
#include "TagBytes.h"
#include "TempDir.h"

#include <unistd.h>

#include <gtest/gtest.h>

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace tb = tagbytes;

namespace {

// Runs the trackmill-tag program as a child process on files put together from bytes, then checks
// exit status, output and both tags. The ID3v2 side is read back through the library by this
// helper, as version and seven fields joined with bars; the ID3v1 side is compared as raw bytes
// from the end of the file. Status 0 means that the files were done, 1 that some file failed while
// the others went on, and 2 that the command line was refused.
std::string V2Fields(const std::string& path)
{
    id3v2::TID3v2Tag t;
    EXPECT_EQ(id3v2::ReadID3v2(path, t), "");
    return std::to_string(t.Version) + "|" + t.Title + "|" + t.Artist + "|" + t.Album + "|" + t.Year + "|" + t.Comment
        + "|" + t.Track + "|" + t.Genre;
}

// Does not look for an ID3v1 marker: where no block is expected, the last 128 bytes must be those
// of the audio. A file shorter than that gives an empty string.
std::string LastBlock(const std::string& bytes) { return bytes.size() >= 128 ? bytes.substr(bytes.size() - 128) : ""; }

// The é is one byte in Latin-1, two in the UTF-8 read back and one again in a Windows-1252 ID3v1
// block, so a missed conversion shows. The genre (8) reads as Jazz, and the track 3/10 becomes the
// number 3 in ID3v1.
const std::string kV2 = tb::Tag(3, {tb::Frame(3, "TIT2", tb::Latin1("Caf\xE9 v2 title")), tb::Frame(3, "TPE1", tb::Latin1("V2 artist")),
                                   tb::Frame(3, "TCON", tb::Latin1("(8)")), tb::Frame(3, "TRCK", tb::Latin1("3/10"))});
// The values differ from those of the ID3v2 tag, so a result shows which tag a field was taken
// from. The album is empty, track is 5 and genre 17, Rock.
const std::string kV1 = fixtures::Tag("V1 title", "V1 artist", "", "1980", "v1 comment", 5, 17);

} // namespace

TEST(Tagger, FieldsOfBothTags)
{
    struct Case {
        const char* name;
        std::string file;
        std::vector<std::string> args;
        std::string v2;       // fields read back
        std::string v1Block;  // the last 128 bytes afterwards ("" for none)
    };
    // With no --v1 or --v2 option, an existing ID3v2 tag is updated but none is made, and an ID3v1
    // block is made for a file that has neither tag. So plain audio given a 40-letter title ends
    // with version 0 and a block holding 30 of the letters, the year 19999 cut to 1999, and 28
    // letters of comment because track 9 needs the last two bytes. Genre 255 stands for none.
    const Case cases[] = {
        {"update: v2 and v1 keep the fields not given", kV2 + tb::Audio() + kV1, {"--album", "New album"},
         "3|Café v2 title|V2 artist|New album|||3/10|Jazz",
         fixtures::Tag("V1 title", "V1 artist", "New album", "1980", "v1 comment", 5, 17)},
        {"update without a v2 tag: only the v1 block", tb::Audio() + kV1, {"--title", "T"}, "0|||||||",
         fixtures::Tag("T", "V1 artist", "", "1980", "v1 comment", 5, 17)},
        {"create: a new 2.3 tag starts from the v1 block", tb::Audio() + kV1, {"--v2", "create", "--album", "A"},
         "3|V1 title|V1 artist|A|1980|v1 comment|5|Rock", fixtures::Tag("V1 title", "V1 artist", "A", "1980", "v1 comment", 5, 17)},
        {"create 2.4", tb::Audio(), {"--v2", "create", "--v2-version", "2.4", "--title", "T"}, "4|T||||||",
         fixtures::Tag("T", "", "", "", "", 0, 255)},
        {"auto: a file with a v2 tag alone gets no v1 block", kV2 + tb::Audio(), {"--year", "2001"},
         "3|Café v2 title|V2 artist||2001||3/10|Jazz", tb::Audio().substr(tb::Audio().size() - 128)},
        {"--v1 create: a new v1 block starts from the v2 tag, texts in Windows-1252", kV2 + tb::Audio(), {"--v1", "create", "--year", "2001"},
         "3|Café v2 title|V2 artist||2001||3/10|Jazz",
         fixtures::Tag("Caf\xE9 v2 title", "V2 artist", "", "2001", "", 3, 8)},
        {"v1 texts are cut to their fields; beside a track a 30-character comment keeps 28 (ID3v1.1)",
         tb::Audio(), {"--title", std::string(40, 't'), "--comment", std::string(30, 'c'), "--track", "9", "--year", "19999"},
         "0|||||||", fixtures::Tag(std::string(30, 't'), "", "", "1999", std::string(28, 'c'), 9, 255)},
        {"genre by number: named in v2", kV2 + tb::Audio(), {"--v1", "create", "--genre", "17"}, "3|Café v2 title|V2 artist||||3/10|Rock",
         fixtures::Tag("Caf\xE9 v2 title", "V2 artist", "", "", "", 3, 17)},
        {"genre by a name the table lacks: v1 has none", kV2 + tb::Audio(), {"--v1", "create", "--genre", "Synthwave"},
         "3|Café v2 title|V2 artist||||3/10|Synthwave", fixtures::Tag("Caf\xE9 v2 title", "V2 artist", "", "", "", 3, 255)},
        {"genre 255: none in either", kV2 + tb::Audio(), {"--v1", "create", "--genre", "255"}, "3|Café v2 title|V2 artist||||3/10|",
         fixtures::Tag("Caf\xE9 v2 title", "V2 artist", "", "", "", 3, 255)},
        {"--remove-v1 and --remove-v2", kV2 + tb::Audio() + kV1, {"--remove-v1", "--remove-v2"}, "0|||||||",
         tb::Audio().substr(tb::Audio().size() - 128)},
        {"--v2 none leaves the v2 tag alone", kV2 + tb::Audio(), {"--v1", "create", "--v2", "none", "--title", "T"},
         "3|Café v2 title|V2 artist||||3/10|Jazz", fixtures::Tag("T", "V2 artist", "", "", "", 3, 8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "f.mp3";
        WriteFile(path, c.file);
        // Every case fixes the charset, so the expected bytes of the ID3v1 texts do not depend on
        // a default. The case's options follow, and the path comes last.
        std::vector<std::string> argv = {TRACKMILL_TAG, "--v1-charset", "windows-1252"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.push_back(path);
        const RunResult r = RunProgram(argv, dir / "out");
        ASSERT_EQ(r.status, 0) << r.output;
        // Both tags are checked in each case, because an option meant for one must not disturb the
        // other.
        EXPECT_EQ(V2Fields(path), c.v2);
        EXPECT_EQ(LastBlock(ReadFile(path)), c.v1Block);
    }
}

TEST(Tagger, FailuresAreNamedAndTheOthersDone)
{
    TempDir dir;
    const std::string missing = dir / "missing.mp3", linked = dir / "linked.mp3", good = dir / "good.mp3";
    WriteFile(linked, kV2 + tb::Audio());
    // The second name raises the link count to 2, which makes the writer refuse the file.
    ASSERT_EQ(::link(linked.c_str(), (dir / "second-name.mp3").c_str()), 0);
    WriteFile(good, kV2 + tb::Audio());
    // The good file comes last, so it is changed only if the two failures before it do not end the
    // run.
    const RunResult r = RunProgram({TRACKMILL_TAG, "--title", "New", missing, linked, good}, dir / "out");
    EXPECT_EQ(r.status, 1);
    // The whole output is compared: one line for each failure in the order of the arguments, and
    // nothing about the file that went well.
    EXPECT_EQ(r.output, "trackmill-tag: " + missing + ": File not found\n"
                        "trackmill-tag: " + linked + ": not written: it has 2 hard links, which a new file in its place would break\n");
    EXPECT_EQ(ReadFile(linked), kV2 + tb::Audio());
    EXPECT_EQ(V2Fields(good), "3|New|V2 artist||||3/10|Jazz");
}

TEST(Tagger, WrongCommandLines)
{
    // Genre 256 is just past the highest accepted number, 255. Removing and creating the same tag
    // contradict each other, and in the last line --title takes the only word left as its value,
    // so no file remains.
    const std::vector<std::string> cases[] = {
        {"--v1-charset", "UTF-8", "f.mp3"}, {"--genre", "256", "f.mp3"}, {"--v2", "always", "f.mp3"},
        {"--v2-version", "2.2", "f.mp3"},  {"--track", "x", "f.mp3"},   {"--remove-v2", "--v2", "create", "f.mp3"},
        {"--title", "no file"},
    };
    TempDir dir;
    for (const auto& args : cases) {
        // Reads two elements, so a new case needs at least two arguments.
        SCOPED_TRACE(args[0] + " " + args[1]);
        std::vector<std::string> argv = {TRACKMILL_TAG};
        argv.insert(argv.end(), args.begin(), args.end());
        const RunResult r = RunProgram(argv, dir / "out");
        // The test makes no f.mp3, and a missing file alone would give status 1; 2 shows that the
        // arguments themselves were refused.
        EXPECT_EQ(r.status, 2) << r.output;
        // Looks just for the program's name, so the wording of the messages can change freely.
        EXPECT_NE(r.output.find("trackmill-tag"), std::string::npos) << r.output;
    }
}
