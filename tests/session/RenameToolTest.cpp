// trackmill-tag --rename on real files: the dry run prints and changes
// nothing, the run renames, files left out are named with the reason and
// the exit status says so; a bad command line changes nothing.
#include "Spawn.h"
#include "TagBytes.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// An empty argument leaves its frame out of the tag altogether, which is how a test makes a file
// without a title. The frames are joined into one string and handed to tagbytes::Tag as a single
// piece.
std::string Mp3(const std::string& artist, const std::string& title, const std::string& track)
{
    std::string tag;
    if (!artist.empty())
        tag += tagbytes::Frame(4, "TPE1", tagbytes::Utf8(artist));
    if (!title.empty())
        tag += tagbytes::Frame(4, "TIT2", tagbytes::Utf8(title));
    if (!track.empty())
        tag += tagbytes::Frame(4, "TRCK", tagbytes::Utf8(track));
    return tagbytes::Tag(4, {tag}) + tagbytes::Audio();
}

// Folders are listed along with the files, so a folder made or left behind shows up too. Sorting
// is needed because the order of the iterator is unspecified; it goes by bytes, so capitals come
// before small letters.
std::vector<std::string> Names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
}

testsupport::RunResult Tag(TempDir& dir, std::vector<std::string> args)
{
    // The program itself has to be the first argument. Its output goes to a file beside m, not in
    // it, so that Names(m) does not see it.
    args.insert(args.begin(), TRACKMILL_TAG);
    return testsupport::RunProgram(args, dir / "output.txt");
}

TEST(RenameTool, DryRunThenRun)
{
    TempDir dir;
    const std::string m = dir / "m";
    WriteFile(m + "/a.mp3", Mp3("AC/DC", "T.N.T.", "1/10"));
    WriteFile(m + "/b.MP3", Mp3("Art", "Song", "2"));
    WriteFile(m + "/c.mp3", Mp3("Art", "", "3"));
    const std::vector<std::string> before = Names(m);
    const std::vector<std::string> files = {m + "/a.mp3", m + "/b.MP3", m + "/c.mp3"};

    auto args = files;
    args.insert(args.begin(), {"--rename", "%A%/%TR,R,2,0% %T%", "--dry-run"});
    auto run = Tag(dir, args);
    // Status 1 because c.mp3 has no title and is left out. The other two are still listed, so one
    // bad file does not stop the rest.
    EXPECT_EQ(run.status, 1);
    // The slash in "AC/DC" becomes "-", so the name makes one folder and not two. Track "1/10"
    // gives 01, and the title's own last dot stays before ".mp3". The extension .MP3 is kept as it
    // was.
    EXPECT_EQ(run.output, m + "/a.mp3 -> " + m + "/AC-DC/01 T.N.T..mp3\n" + m + "/b.MP3 -> " + m +
                              "/Art/02 Song.MP3\ntrackmill-tag: " + m + "/c.mp3: no title for %T%\n");
    EXPECT_EQ(Names(m), before) << "a dry run changes nothing";

    args = files;
    args.insert(args.begin(), {"--rename", "%A%/%TR,R,2,0% %T%", "--replace-with", "+"});
    run = Tag(dir, args);
    EXPECT_EQ(run.status, 1);
    // The real run prints the files left out and no line for those renamed.
    EXPECT_EQ(run.output, "trackmill-tag: " + m + "/c.mp3: no title for %T%\n");
    EXPECT_EQ(Names(m), (std::vector<std::string>{"AC+DC", "AC+DC/01 T.N.T..mp3", "Art", "Art/02 Song.MP3", "c.mp3"}));

    // Everything renamed: status 0; a file with its name already is no failure.
    run = Tag(dir, {"--rename", "%T%", m + "/Art/02 Song.MP3"});
    EXPECT_EQ(run.status, 0) << run.output;
    run = Tag(dir, {"--rename", "%T%", m + "/Art/Song.MP3"});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(fs::exists(m + "/Art/Song.MP3"));
}

TEST(RenameTool, BadCommandLinesChangeNothing)
{
    TempDir dir;
    const std::string file = dir / "a.mp3";
    WriteFile(file, Mp3("Art", "Song", "1"));
    // The positions in the messages count from 1: in "%T% %FOO%" the first item takes 1 to 3 and
    // the space 4, so %FOO% stands at 5; in "%T%%NL%" the second item stands at 4.
    struct Case {
        std::vector<std::string> args;
        std::string output;
    } cases[] = {
        {{"--rename", "%T% %FOO%", file}, "trackmill-tag: --rename: The unknown item \"%FOO%\" (position 5)\n"},
        {{"--rename", "%T%%NL%", file}, "trackmill-tag: --rename: The item \"%NL%\" gives no text for a name (position 4)\n"},
        {{"--rename", "../%T%", file}, "trackmill-tag: --rename: The folder name \"..\" is refused (position 1)\n"},
        {{"--rename", "%T%", "--replace-with", "/", file},
         "trackmill-tag: --replace-with: the replacement text may not hold \"/\", a zero byte or a control character\n"},
        {{"--rename", "%T%", "--fat-safe", "--replace-with", ":", file},
         "trackmill-tag: --replace-with: the replacement text may not hold one of \\ : * ? \" < > | for FAT drives\n"},
        {{"--dry-run", file}, "trackmill-tag: --dry-run goes with --rename, --from-name, --case or --replace\n"},
        {{"--fat-safe", file}, "trackmill-tag: --fat-safe and --replace-with go with --rename\n"},
        {{"--rename", "%T%", "--case", "title=upper", file},
         "trackmill-tag: only one of --rename, --from-name, --case and --replace at a time\n"},
        {{"--rename", "%T%", "--title", "x", file}, "trackmill-tag: --rename cannot be combined with options that set tags\n"},
    };
    for (const Case& c : cases) {
        const auto run = Tag(dir, c.args);
        // Status 2 stands for a bad command line, apart from the 1 for files left out.
        EXPECT_EQ(run.status, 2) << c.output;
        EXPECT_EQ(run.output, c.output);
        EXPECT_TRUE(fs::exists(file));
    }
}

TEST(RenameTool, FatSafeNames)
{
    TempDir dir;
    const std::string m = dir / "m";
    WriteFile(m + "/a.mp3", Mp3("What?", "Why: \"so\"", "1"));
    // 300 letters are too long for a name. Here the title is cut to 251, which with the 4 bytes of
    // ".mp3" makes 255, and the file is renamed, not left out.
    WriteFile(m + "/b.mp3", Mp3("Dots...", std::string(300, 'x'), "2"));
    const auto run = Tag(dir, {"--rename", "%A%/%T%", "--fat-safe", "--replace-with", "_", m + "/a.mp3", m + "/b.mp3"});
    EXPECT_EQ(run.status, 0) << run.output;
    // Each refused character is replaced on its own: the three dots at the end of "Dots..." become
    // three underscores, and the colon and both quotes in the title one each.
    EXPECT_EQ(Names(m), (std::vector<std::string>{"Dots___", "Dots___/" + std::string(251, 'x') + ".mp3", "What_",
                                                  "What_/Why_ _so_.mp3"}));
}

} // namespace
