// trackmill-tag's album fields and tag housekeeping on real files: the new
// fields read back by mutagen, eyeD3 and kid3-cli with every other frame and
// the audio kept; conversion between 2.3 and 2.4; copies between the tags;
// where the ID3v1 block goes; refused values; the modification time; the
// listing and the pictures taken out.
#include "id3v2/ID3v2Tag.h"

#include "Fixtures.h"
#include "LameFile.h"
#include "Spawn.h"
#include "TagBytes.h"
#include "TempDir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::RunResult;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace tb = tagbytes;

namespace {

// Runs the tool with the file's path as the last argument, as every test here needs. The arguments
// are taken by value because the program's own path is put in front of them. The output goes to
// tag.out in the test's folder, so each run in one folder uses the same output file.
RunResult Tag(const TempDir& dir, std::vector<std::string> args, const std::string& path)
{
    args.insert(args.begin(), TRACKMILL_TAG);
    args.push_back(path);
    return RunProgram(args, dir / "tag.out");
}

// What mutagen reads: one line per frame, "ID text" (for a TXXX its
// description first), sorted.
std::string MutagenFrames(const TempDir& dir, const std::string& path)
{
    // load_v1=False keeps an ID3v1 block from standing in for a missing ID3v2 tag, and
    // translate=False keeps mutagen from turning 2.3 frames into 2.4 ones, so TYER is reported as
    // TYER. A frame without a text attribute shows as binary, as in "PRIV binary". Digits sort
    // before capital letters, so the version line comes first.
    static const char* kScript = R"(
import sys
from mutagen.id3 import ID3, ID3NoHeaderError
try:
    t = ID3(sys.argv[1], load_v1=False, translate=False)
except ID3NoHeaderError:
    print("none"); sys.exit(0)
lines = ["2.%d" % t.version[1]]
for f in t.values():
    text = getattr(f, "text", None)
    lines.append(f.FrameID + " " + ("/".join(str(x) for x in text) if text is not None else "binary"))
sys.stdout.buffer.write(("\n".join(sorted(lines)) + "\n").encode("utf-8"))
)";
    const RunResult r = RunProgram({"/usr/bin/python3", "-c", kScript, path}, dir / "mutagen.out");
    // A script that fails gives a text no expectation holds, so the comparison in the caller fails
    // and shows the reason.
    return r.status == 0 ? r.output : "mutagen failed: " + r.output;
}

// Only the signature is real, the rest is filler. The signature adds to the length: Png(20) is 28
// bytes and Jpeg(40) is 44, the numbers the listing test expects.
std::string Png(std::size_t size) { return std::string("\x89PNG\r\n\x1A\n", 8) + std::string(size, 'p'); }
std::string Jpeg(std::size_t size) { return std::string("\xFF\xD8\xFF\xE0", 4) + std::string(size, 'j'); }

} // namespace

// One encoded file is tagged by each peer in turn, and the tool edits a copy of the result. The
// peers' script then compares the file before, the file after and the cover; it must exit with 0
// and print nothing.
TEST(AlbumTagger, NewFieldsReadBackByThreePeers)
{
    TempDir dir;
    const std::string plain = EncodeWithLame(dir);
    WriteFile(dir / "cover.jpg", Jpeg(3000));
    const char* variants[] = {"mutagen-2.3-latin1", "mutagen-2.3-utf16", "mutagen-2.4-utf8", "mutagen-2.4-utf16",
                              "eyed3-2.3-utf16", "eyed3-2.4-utf8"};
    for (const char* v : variants) {
        SCOPED_TRACE(v);
        const std::string before = dir / (std::string(v) + "-before.mp3"), after = dir / (std::string(v) + ".mp3");
        RunResult r = RunProgram({"/usr/bin/python3", PEERS_SCRIPT, "make", v, plain, before}, dir / "make.out");
        ASSERT_EQ(r.status, 0) << r.output;
        // The edit is made on a copy because check-album needs the untouched file to tell which
        // frames were there before.
        WriteFile(after, ReadFile(before));
        r = Tag(dir,
                {"--album-artist", "Die \xC3\x84lteren", "--composer", "J. S. B\xC3\xA4" "ch", "--disc", "2/3",
                 "--track", "4/12", "--lyrics", "Erste Zeile\nzweite \xC3\xBC", "--picture", dir / "cover.jpg",
                 "--frame", "TXXX:replaygain_track_gain=-1.50 dB", "--frame", "TCOP=2024 Trackmill"},
                after);
        ASSERT_EQ(r.status, 0) << r.output;
        r = RunProgram({"/usr/bin/python3", PEERS_SCRIPT, "check-album", before, after, dir / "cover.jpg"},
                       dir / "check.out");
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.output, "");
    }
}

TEST(AlbumTagger, ConvertBetween23And24)
{
    TempDir dir;
    const std::string path = dir / "c.mp3";
    // TIT2, TDRC, TXXX and TPE2 have a place in 2.3, the other six frames do not. Payloads with
    // zero bytes inside are given their length, as in "key\0value" with 9, since a plain literal
    // would end at the first zero.
    const std::string v24 = tb::Tag(4, {tb::Frame(4, "TIT2", tb::Utf8("Title")), tb::Frame(4, "TDRC", tb::Utf8("1999")),
                                        tb::Frame(4, "TDRL", tb::Utf8("2000-01-02")), tb::Frame(4, "TMOO", tb::Utf8("calm")),
                                        tb::Frame(4, "TPRO", tb::Utf8("2000 Label")), tb::Frame(4, "TSST", tb::Utf8("Part one")),
                                        tb::Frame(4, "TDTG", tb::Utf8("2001-01-01")),
                                        tb::Frame(4, "RVA2", std::string("track\0\x01\xFF\x00\x00", 10)),
                                        tb::Frame(4, "TXXX", tb::Utf8(std::string("key\0value", 9))),
                                        tb::Frame(4, "TPE2", tb::Utf8("Band"))});
    const std::string original = v24 + tb::Audio();
    WriteFile(path, original);
    // Frames 2.3 cannot hold: known before (for the window's question),
    // refused without --force, the file as it was.
    std::vector<std::string> drops;
    ASSERT_EQ(id3v2::ConversionDrops(path, 3, drops), "");
    // The names come in the order of the frames in the tag, and the refusal further down lists
    // them in the same order.
    EXPECT_EQ(drops, (std::vector<std::string>{"TDRL", "TMOO", "TPRO", "TSST", "TDTG", "RVA2"}));
    // The vector still holds the six names of the call before, so this also checks that the call
    // empties it when nothing would be dropped.
    ASSERT_EQ(id3v2::ConversionDrops(path, 4, drops), "");
    EXPECT_TRUE(drops.empty());
    RunResult r = Tag(dir, {"--convert", "2.3"}, path);
    // A refused conversion exits with 1; arguments that are wrong in themselves exit with 2, as
    // BadValuesExit2AndWriteNothing checks.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("cannot hold these frames: TDRL, TMOO, TPRO, TSST, TDTG, RVA2"), std::string::npos)
        << r.output;
    EXPECT_EQ(ReadFile(path), original);
    // With --force they go; the rest is converted (TDRC becomes TYER).
    r = Tag(dir, {"--convert", "2.3", "--force"}, path);
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(MutagenFrames(dir, path), "2.3\nTIT2 Title\nTPE2 Band\nTXXX value\nTYER 1999\n");
    // The audio is searched for and not compared at a fixed offset, because the tag in front of it
    // may have changed its length.
    EXPECT_NE(ReadFile(path).find(tb::Audio()), std::string::npos);
    // And back: nothing of it is lost.
    r = Tag(dir, {"--convert", "2.4"}, path);
    ASSERT_EQ(r.status, 0) << r.output;
    // TYER 1999 is TDRC 1999 again. The six frames dropped by --force do not come back, as the 2.3
    // file no longer held them.
    EXPECT_EQ(MutagenFrames(dir, path), "2.4\nTDRC 1999\nTIT2 Title\nTPE2 Band\nTXXX value\n");
    // The version it has already: nothing changes.
    const std::string now = ReadFile(path);
    r = Tag(dir, {"--convert", "2.4"}, path);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadFile(path), now);
}

TEST(AlbumTagger, CopiesBetweenTheTags)
{
    // The last two arguments are the track and the genre number: 5 is read back as "TRCK 5" and 17
    // as "TCON Rock".
    const std::string v1 = fixtures::Tag("V1 title", "V1 artist", "V1 album", "1980", "v1 comment", 5, 17);
    // This tag has no artist, album, year or comment, so a copy to the block shows what happens to
    // fields the tag lacks. PRIV has no counterpart in ID3v1 and must outlive a copy in either
    // direction.
    const std::string v2 = tb::Tag(3, {tb::Frame(3, "TIT2", tb::Latin1("V2 title")), tb::Frame(3, "TRCK", tb::Latin1("3/9")),
                                       tb::Frame(3, "TCON", tb::Latin1("Jazz")), tb::Frame(3, "PRIV", std::string("me\0x", 4))});
    struct Case {
        const char* Name;
        std::string File;
        const char* Copy;
        std::string Frames; // mutagen's reading afterwards
        std::string Block;  // the last 128 bytes afterwards
    };
    // Copying to the block, "3/9" becomes track 3 and Jazz becomes genre 8. A field the tag lacks
    // is empty in a new block but keeps its old value in an existing one. The tag copied from is
    // expected to read as it did before.
    const Case cases[] = {
        {"v1 to v2 without a v2 tag: one made of the block", tb::Audio() + v1, "v1-to-v2",
         "2.3\nCOMM v1 comment\nTALB V1 album\nTCON Rock\nTIT2 V1 title\nTPE1 V1 artist\nTRCK 5\nTYER 1980\n", v1},
        {"v1 to v2 over a v2 tag: the block's fields win, the other frames stay", v2 + tb::Audio() + v1, "v1-to-v2",
         "2.3\nCOMM v1 comment\nPRIV binary\nTALB V1 album\nTCON Rock\nTIT2 V1 title\nTPE1 V1 artist\nTRCK 5\nTYER 1980\n", v1},
        {"v2 to v1 without a block: one made of the tag", v2 + tb::Audio(), "v2-to-v1",
         "2.3\nPRIV binary\nTCON Jazz\nTIT2 V2 title\nTRCK 3/9\n", fixtures::Tag("V2 title", "", "", "", "", 3, 8)},
        {"v2 to v1 over a block: the tag's fields win, the block's others stay", v2 + tb::Audio() + v1, "v2-to-v1",
         "2.3\nPRIV binary\nTCON Jazz\nTIT2 V2 title\nTRCK 3/9\n",
         fixtures::Tag("V2 title", "V1 artist", "V1 album", "1980", "v1 comment", 3, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TempDir dir;
        const std::string path = dir / "f.mp3";
        WriteFile(path, c.File);
        const RunResult r = Tag(dir, {"--copy", c.Copy}, path);
        ASSERT_EQ(r.status, 0) << r.output;
        EXPECT_EQ(MutagenFrames(dir, path), c.Frames);
        const std::string bytes = ReadFile(path);
        // An ID3v1 block is the last 128 bytes of a file. The file must be at least that long, or
        // the subtraction wraps around and substr throws.
        EXPECT_EQ(bytes.substr(bytes.size() - 128), c.Block);
        EXPECT_NE(bytes.find(tb::Audio()), std::string::npos);
    }
}

TEST(AlbumTagger, WhereTheID3v1BlockGoes)
{
    const std::string v1 = fixtures::Tag("Old"), v2 = tb::Tag(3, {tb::Frame(3, "TIT2", tb::Latin1("Old"))});
    const std::string audio = tb::Audio();
    // The order of these files is that of kinds and of the columns of Block; all three are indexed
    // by k and must be changed together.
    const std::string files[] = {audio, audio + v1, v2 + audio, v2 + audio + v1};
    const char* kinds[] = {"no tag", "ID3v1 only", "ID3v2 only", "both"};
    // For each rule and kind of file: does it end with a block titled "New"?
    const struct Case {
        // The rules differ where a block is missing: "auto" adds one to a file with no tag at all
        // but not to one with only ID3v2, "update" adds none, "create" adds one to both. "none"
        // does not remove an old block, it leaves it with its old title.
        const char* Rule;
        bool Block[4];
    } cases[] = {
        {"auto", {true, true, false, true}},
        {"update", {false, true, false, true}},
        {"create", {true, true, true, true}},
        {"none", {false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(std::string(c.Rule) + ", " + kinds[k]);
            TempDir dir;
            const std::string path = dir / "f.mp3";
            WriteFile(path, files[k]);
            const RunResult r = Tag(dir, {"--v1", c.Rule, "--title", "New"}, path);
            ASSERT_EQ(r.status, 0) << r.output;
            const std::string bytes = ReadFile(path);
            const std::string last = bytes.substr(bytes.size() - 128);
            if (c.Block[k])
                EXPECT_EQ(last, fixtures::Tag("New"));
            else
                EXPECT_EQ(last, files[k].substr(files[k].size() - 128)); // as it was: audio, or the old block
        }
}

TEST(AlbumTagger, BadValuesExit2AndWriteNothing)
{
    TempDir dir;
    const std::string path = dir / "f.mp3";
    // The file carries both kinds of tag, so a write to either of them would show in the
    // comparison.
    const std::string original = tb::Tag(4, {tb::Frame(4, "TIT2", tb::Utf8("T"))}) + tb::Audio() + fixtures::Tag("T");
    WriteFile(path, original);
    WriteFile(dir / "text.jpg", "this is no image");
    WriteFile(dir / "empty.png", "");
    // The literal is split because an "e" right after \xDF would be read as part of the hex
    // escape. The bytes are Latin-1 and not valid UTF-8.
    WriteFile(dir / "latin1.txt", "Gr\xFC\xDF" "e");
    WriteFile(dir / "big.png", Png(100));
    // The file starts with a valid PNG signature, so it is its size and not its kind that must get
    // it refused. The shift is done in off_t because 2 << 30 does not fit a 32-bit int.
    ASSERT_EQ(::truncate((dir / "big.png").c_str(), off_t(2) << 30), 0); // 2 GiB, sparse
    // Each entry is a whole argument list. Some options are wrong only in company or alone:
    // --force without --convert, and --v1 create together with --remove-v1.
    const std::vector<std::string> cases[] = {
        {"--disc", "0/0"}, {"--disc", "x"}, {"--track", "3/0"}, {"--frame", "tit2=x"}, {"--frame", "TIT=x"},
        {"--frame", "WXXX=http://x"}, {"--frame", "TXXX=no description"}, {"--frame", "TIT2:x=y"},
        {"--frame", "TIT2"}, {"--picture", dir / "text.jpg"}, {"--picture", dir / "empty.png"},
        {"--picture", dir / "big.png"}, {"--picture", dir / "missing.png"}, {"--picture", dir.Path()},
        {"--picture-type", "front-cover"}, {"--picture", dir / "text.jpg", "--picture-type", "99"},
        {"--lyrics-file", dir / "latin1.txt"}, {"--lyrics-file", dir / "empty.png"}, {"--convert", "2.2"},
        {"--force"}, {"--copy", "v3-to-v1"}, {"--v1", "always"}, {"--v1", "create", "--remove-v1"},
        {"--extract-pictures", dir / "missing"},
    };
    for (const auto& args : cases) {
        std::string name;
        for (const std::string& a : args)
            name += a + " ";
        SCOPED_TRACE(name);
        const RunResult r = Tag(dir, args, path);
        EXPECT_EQ(r.status, 2) << r.output;
        // rfind with position 0 can match only at the start, so this asks that the output begins
        // with the program's name.
        EXPECT_EQ(r.output.rfind("trackmill-tag: ", 0), 0u) << r.output;
        EXPECT_EQ(ReadFile(path), original);
    }
}

TEST(AlbumTagger, KeepsTheModificationTimeWhenAsked)
{
    TempDir dir;
    const std::string path = dir / "f.mp3";
    for (const bool keep : {true, false}) {
        for (const char* kind : {"v1 in place", "v2 through a new file"}) {
            SCOPED_TRACE(std::string(kind) + (keep ? ", kept" : ", not kept"));
            // The second character of the kind decides which file is built, so a new wording must
            // keep the digit there.
            const bool v2 = kind[1] == '2';
            WriteFile(path, (v2 ? tb::Tag(3, {tb::Frame(3, "TIT2", tb::Latin1("T"))}) : std::string()) + tb::Audio()
                                + fixtures::Tag("T"));
            // The first entry is the access time, the second the modification time. Its odd
            // nanoseconds show whether the full precision is kept, not just the second. The date
            // is long past, so a fresh write cannot hit it by chance.
            const timespec old[2] = {{1000000000, 0}, {1000000000, 123456789}};
            // This has to follow WriteFile, which would itself set a new modification time.
            ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
            std::vector<std::string> args = {"--title", "New"};
            if (keep)
                args.push_back("--keep-mtime");
            const RunResult r = Tag(dir, args, path);
            ASSERT_EQ(r.status, 0) << r.output;
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0);
            // One check serves both rounds: the times must be equal with --keep-mtime and must
            // differ without it.
            EXPECT_EQ(st.st_mtim.tv_sec == old[1].tv_sec && st.st_mtim.tv_nsec == old[1].tv_nsec, keep);
            // Without this, a run that wrote nothing would pass as having kept the time.
            EXPECT_NE(ReadFile(path).find("New"), std::string::npos);
        }
    }
}

TEST(AlbumTagger, ListsFramesAndTakesPicturesOut)
{
    TempDir dir;
    const std::string path = dir / "f.mp3";
    const std::string front = Jpeg(40), back = Png(20);
    // Builds a picture frame's payload: a zero byte for Latin-1, the MIME type and a zero, the
    // picture type, the description and a zero, then the image. Types 3 and 4 are the front and
    // back cover, which give the extracted files their names.
    auto apic = [](int type, const std::string& mime, const std::string& desc, const std::string& data) {
        return tb::Frame(3, "APIC", std::string(1, '\0') + mime + '\0' + static_cast<char>(type) + desc + '\0' + data);
    };
    const std::string tag = tb::Tag(3, {tb::Frame(3, "TIT2", tb::Latin1("Title")),
                                        tb::Frame(3, "TXXX", tb::Latin1(std::string("mood\0calm\x1b", 10))),
                                        tb::Frame(3, "USLT", std::string("\0eng", 4) + std::string("\0two\nlines", 10)),
                                        apic(3, "image/jpeg", "front", front), apic(4, "image/png", "", back),
                                        tb::Frame(3, "PRIV", std::string("me\0abc", 6))});
    WriteFile(path, tag + tb::Audio());
    RunResult r = Tag(dir, {"--list"}, path);
    ASSERT_EQ(r.status, 0) << r.output;
    // Control characters are shown as escapes, \x1b and \x0a, so each frame stays on one line. A
    // description follows the ID after a colon, and an empty one leaves the colon out. For a
    // picture the size counts the image alone, for PRIV the whole payload.
    EXPECT_EQ(r.output, path + ": ID3v2.3\nTIT2=Title\nTXXX:mood=calm\\x1b\nUSLT=two\\x0alines\n"
                        "APIC:front=binary, 44 bytes\nAPIC=binary, 28 bytes\nPRIV=binary, 6 bytes\n");
    const std::string out = dir / "out";
    std::filesystem::create_directory(out);
    // This takes the first name a front cover would get, to show that extraction picks the next
    // free number and does not overwrite.
    WriteFile(out + "/front-cover-1.jpg", "someone's file");
    // The first round writes front-cover-2.jpg and back-cover-1.png, the second front-cover-3.jpg
    // and back-cover-2.png. Numbers are counted for each name on its own.
    for (int round = 0; round < 2; ++round) {
        r = Tag(dir, {"--extract-pictures", out}, path);
        ASSERT_EQ(r.status, 0) << r.output;
    }
    EXPECT_EQ(tb::FolderNames(out), (std::vector<std::string>{"back-cover-1.png", "back-cover-2.png", "front-cover-1.jpg",
                                                              "front-cover-2.jpg", "front-cover-3.jpg"}));
    EXPECT_EQ(ReadFile(out + "/front-cover-1.jpg"), "someone's file");
    EXPECT_EQ(ReadFile(out + "/front-cover-2.jpg"), front);
    EXPECT_EQ(ReadFile(out + "/back-cover-2.png"), back);
    EXPECT_EQ(ReadFile(path), tag + tb::Audio()); // read, never written
}
