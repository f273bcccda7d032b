// trackmill-tag --from-name, --case and --replace on real files: the dry
// run prints each change and writes nothing, the run writes the fields
// through the tag edit, files left out are named with the reason.
#include "session/FileValues.h"

#include "Spawn.h"
#include "TagBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Joins the frames in the order given, wraps them in one tag and puts audio after it. An empty
// list still gives a file with a tag, only without frames.
std::string Mp3(std::initializer_list<std::pair<const char*, std::string>> frames)
{
    std::string body;
    for (const auto& [id, text] : frames)
        body += tagbytes::Frame(4, id, tagbytes::Utf8(text));
    return tagbytes::Tag(4, {body}) + tagbytes::Audio();
}

std::string Field(const std::string& path, const char* keyword)
{
    session::TPresentTags tags;
    EXPECT_EQ(session::ReadPresentTags(path, tags), "");
    return session::ShownValue(tags, keyword).value_or("<none>");
}

// Runs the real program and waits for its result. The output holds the change lines and the error
// messages together, so a test can compare both in one string.
testsupport::RunResult Tag(TempDir& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), TRACKMILL_TAG);
    return testsupport::RunProgram(args, dir / "output.txt");
}

// The exit status tells the outcomes apart: 0 when every file was handled, 1 when a file was left
// out, 2 when the command itself is refused.
TEST(FieldsTool, FromNames)
{
    TempDir dir;
    const std::string m = dir / "m";
    const std::string a = m + "/Art/Alb/03 Song.mp3", b = m + "/Art/Alb/04 Two - Parts - Here.mp3",
                      c = m + "/Art/Alb/nonumber.mp3";
    WriteFile(a, Mp3({{"TRCK", "1/12"}, {"TIT2", "old"}}));
    WriteFile(b, Mp3({}));
    WriteFile(c, Mp3({{"TIT2", "kept"}}));
    const std::string before = ReadFile(a);

    // The two slashes in the pattern make it reach over the last two folders as well as the name.
    // For the first file that gives Art, Alb, 03 and Song, with the extension left out. The number
    // loses its leading zero and the old total stays, so 1/12 becomes 3/12.
    auto run = Tag(dir, {"--from-name", "%A%/%ALB%/%TR% %T%", "--dry-run", a, c});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, a + ": artist \"\" -> \"Art\", album \"\" -> \"Alb\", title \"old\" -> \"Song\", track \"1/12\" -> "
                              "\"3/12\"\ntrackmill-tag: " + c + ": the name does not match the pattern\n");
    EXPECT_EQ(ReadFile(a), before);

    // The second file still does not match, hence status 1, but that does not keep the first from
    // being written.
    run = Tag(dir, {"--from-name", "%A%/%ALB%/%TR% %T%", a, c});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(Field(a, "TITLE"), "Song");
    EXPECT_EQ(Field(a, "ARTIST"), "Art");
    EXPECT_EQ(Field(a, "TRACK"), "3");
    EXPECT_EQ(Field(c, "TITLE"), "kept");

    // After 04 the name can be split at either " - ": artist "Two" with title "Parts - Here", or
    // artist "Two - Parts" with title "Here". The tool refuses to pick one.
    run = Tag(dir, {"--from-name", "%TR% %A% - %T%", b});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "trackmill-tag: " + b + ": ambiguous: the pattern matches the name in more than one way\n");
    // Status 2 and not 1: the pattern itself is refused, whatever the name of the file is.
    run = Tag(dir, {"--from-name", "%T% [%BR%]", b});
    EXPECT_EQ(run.status, 2);

    // The album fields: album artist and composer as texts, the disc as a
    // number pair that keeps the total it had.
    const std::string d = m + "/Various/Bach/2-05 Air.mp3";
    WriteFile(d, Mp3({{"TPOS", "1/3"}, {"TRCK", "5/9"}}));
    // Matches as Various, Bach, disc 2, track 05 and title Air. The disc goes from 1/3 to 2/3, and
    // the track stays 5/9.
    run = Tag(dir, {"--from-name", "%AA%/%CMP%/%DN%-%TR% %T%", d});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Field(d, "ALBUMARTIST"), "Various");
    EXPECT_EQ(Field(d, "COMPOSER"), "Bach");
    EXPECT_EQ(Field(d, "DISC"), "2");
    EXPECT_EQ(Field(d, "DISCTOTAL"), "3");
    EXPECT_EQ(Field(d, "TRACKTOTAL"), "9");
    // A replace in a number pair works on the whole pair: its total stays.
    run = Tag(dir, {"--replace", "track=5=6", d});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Field(d, "TRACK"), "6");
    EXPECT_EQ(Field(d, "TRACKTOTAL"), "9");
}

// The runs on the first file build on each other: the dry run leaves it in lower case, the next
// puts the title in upper case, and the last replace looks for that upper-case text.
TEST(FieldsTool, CaseAndReplace)
{
    TempDir dir;
    const std::string a = dir / "a.mp3", b = dir / "b.mp3";
    WriteFile(a, Mp3({{"TIT2", "the sound of silence"}, {"TPE1", "simon and garfunkel"}}));
    // The capital sigma at the end of a word must become ς and not σ, so lower case depends on the
    // place of a letter in its word.
    WriteFile(b, Mp3({{"TIT2", "ΟΔΟΣ ΠΡΟΣ ΤΟ ΦΩΣ"}}));

    // Small words such as "of" and "and" stay in lower case inside a title, while the first word
    // gets its capital. Fields the files do not have are not listed.
    auto run = Tag(dir, {"--case", "all=title", "--dry-run", a, b});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, a + ": title \"the sound of silence\" -> \"The Sound of Silence\", artist \"simon and garfunkel\" -> "
                              "\"Simon and Garfunkel\"\n" + b + ": title \"ΟΔΟΣ ΠΡΟΣ ΤΟ ΦΩΣ\" -> \"Οδος Προς Το Φως\"\n");
    run = Tag(dir, {"--case", "title=upper", a});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Field(a, "TITLE"), "THE SOUND OF SILENCE");
    EXPECT_EQ(Field(a, "ARTIST"), "simon and garfunkel");

    // The two groups hold "simon" and "garfunkel", and the replacement puts them back in reverse
    // order.
    run = Tag(dir, {"--replace", "artist=^(\\w+) and (\\w+)$=$2 & $1", "--regex", a});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(Field(a, "ARTIST"), "garfunkel & simon");
    run = Tag(dir, {"--replace", "title=SOUND=noise", a});
    EXPECT_EQ(Field(a, "TITLE"), "THE noise OF SILENCE");

    struct Bad {
        std::vector<std::string> args;
        std::string output;
    } bad[] = {
        {{"--case", "title=shout", a},
         "trackmill-tag: --case: FIELD=title|sentence|lower|upper, FIELD one of title, artist, album, year, comment, "
         "track, genre, album-artist, composer, disc, all; not title=shout\n"},
        {{"--replace", "title=a(b=x", "--regex", a},
         "trackmill-tag: --replace: the regular expression is not valid (U_REGEX_MISMATCHED_PAREN at position 4)\n"},
        {{"--replace", "title==x", a}, "trackmill-tag: --replace: the text to find is empty\n"},
        {{"--regex", "--case", "title=upper", a}, "trackmill-tag: --regex goes with --replace\n"},
        {{"--case", "title=upper", "--title", "x", a},
         "trackmill-tag: --from-name, --case and --replace cannot be combined with options that set fields\n"},
    };
    // Taken after the good runs; one comparison at the end shows that none of the refused commands
    // changed the file.
    const std::string now = ReadFile(a);
    for (const Bad& c : bad) {
        run = Tag(dir, c.args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.output, c.output);
    }
    EXPECT_EQ(ReadFile(a), now);
}

} // namespace
