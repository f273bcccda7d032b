// The program's command line: the parser, the window given each form of it
// (offscreen), and --help and --version of the real program without a
// display.
#include "AppFixtures.h"
#include "WindowHarness.h"

#include "app/CommandLine.h"
#include "platform/Path.h"

#include <QLineEdit>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using appfixtures::WriteMp3;
using testsupport::TempDir;
using testsupport::WriteFile;

// parse() tries the parser by itself; the window tests put their paths straight into a TLaunch and
// so do not depend on it. helpAndVersionWithoutADisplay() starts the built program, where parser,
// output and exit status work together.
class CommandLineTest : public QObject {
    Q_OBJECT
private slots:
    void parse();
    void windowTakesEachForm();
    void pathsThatCannotBeReadAreReported();
    void helpAndVersionWithoutADisplay();
};

void CommandLineTest::parse()
{
    // Relative arguments come back absolute, joined to the current directory, with "." and ".."
    // worked out: from /home/t, "../x/./l.m3u" gives /home/x/l.m3u. A slash at the end of a
    // folder's name stays.
    const std::string cwd = std::filesystem::current_path().string();
    struct Case {
        const char* Name;
        std::vector<std::string> Args;
        TCommandLine::TAction Action;
        std::vector<std::string> Paths;
    } cases[] = {
        {"nothing", {}, TCommandLine::caRun, {}},
        {"absolute and relative, in order", {"/m/b.mp3", "a.mp3", "../x/./l.m3u", "/m/dir/"},
         TCommandLine::caRun, {"/m/b.mp3", cwd + "/a.mp3", platform::ExtractFilePath(cwd) + "x/l.m3u", "/m/dir/"}},
        {"-- ends the options", {"--", "--help", "-x.mp3"}, TCommandLine::caRun, {cwd + "/--help", cwd + "/-x.mp3"}},
        {"a lone dash is a name", {"-"}, TCommandLine::caRun, {cwd + "/-"}},
        {"empty arguments skipped", {"", "/a.mp3"}, TCommandLine::caRun, {"/a.mp3"}},
        {"--help", {"/a.mp3", "--help"}, TCommandLine::caHelp, {}},
        {"-h", {"-h"}, TCommandLine::caHelp, {}},
        {"--version", {"--version", "-x"}, TCommandLine::caVersion, {}},
        {"unknown option", {"/a.mp3", "-x"}, TCommandLine::caError, {}},
        {"Qt's options are not ours", {"-platform", "offscreen"}, TCommandLine::caError, {}},
    };
    for (const Case& c : cases) {
        const TCommandLine line = ParseCommandLine(c.Args);
        QVERIFY2(line.Action == c.Action, c.Name);
        if (c.Action == TCommandLine::caRun)
            QVERIFY2(line.Paths == c.Paths, c.Name);
    }
    QCOMPARE(ParseCommandLine({"-x"}).Error, std::string("unrecognized option '-x'"));
}

namespace {

// Files on disk for the window tests. Dir has to stay the first member: the paths after it are
// built from it in the order of declaration, and it is destroyed after them.
struct Music {
    TempDir Dir;
    std::string File1 = Dir / "one.mp3";
    std::string File2 = Dir / "two.MP3";
    std::string Folder = Dir / "Album";
    std::string Playlist = Dir / "lists/mix.m3u";
    std::string Playlist8 = Dir / "lists/MIX.M3U8";
    Music()
    {
        WriteMp3(File1, 4000);
        WriteMp3(File2, 4000);
        // Found as "Folder" finds them: *.mp3 only, subfolders at their place.
        WriteMp3(Folder + "/b.mp3", 4000);
        WriteMp3(Folder + "/A.mp3", 4000);
        WriteMp3(Folder + "/CD2/c.mp3", 4000);
        WriteFile(Folder + "/cover.jpg", "jpeg");
        WriteFile(Folder + "/notes.txt", "text");
        // Only regular files are listed: not a folder or a pipe that matches.
        std::filesystem::create_directories(Folder + "/Live.mp3");
        mkfifo((Folder + "/pipe.mp3").c_str(), 0600);
        // Comment lines and blank lines give no entry. "../one.mp3" counts from the playlist's own
        // folder, lists, and so means File1; the absolute path is taken as it stands.
        WriteFile(Playlist, "#EXTM3U\r\n#EXTINF:1,One\r\n../one.mp3\r\n\r\n/elsewhere/x.mp3\r\n");
        // The byte order mark in front must not become part of the first path, which is sub/é.mp3
        // below lists.
        WriteFile(Playlist8, "\xEF\xBB\xBFsub/\xC3\xA9.mp3\n");
    }
    std::vector<std::string> FolderEntries() const
    {
        // The subfolder comes after b.mp3; sorting by plain byte values would put "CD2" before
        // "b.mp3".
        return {Folder + "/A.mp3", Folder + "/b.mp3", Folder + "/CD2/c.mp3"};
    }
};

std::vector<std::string> Join(std::initializer_list<std::vector<std::string>> parts)
{
    // Order and repeats are kept: in the mixed row one.mp3 is expected twice, once by itself and
    // once from the playlist, which makes 1 + 3 + 2 + 1 = 7 entries.
    std::vector<std::string> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

} // namespace

void CommandLineTest::windowTakesEachForm()
{
    Music m;
    struct Case {
        const char* Name;
        std::vector<std::string> Paths;
        std::vector<std::string> Expected;
        QString Count; // CountLbl afterwards
    } cases[] = {
        {"files in the given order, as they are", {m.File2, m.File1, m.Folder + "/notes.txt"},
         {m.File2, m.File1, m.Folder + "/notes.txt"}, "3 files"},
        {"a folder as Folder loads it", {m.Folder}, m.FolderEntries(), "3 files"},
        {"a playlist's entries", {m.Playlist}, {m.File1, "/elsewhere/x.mp3"}, "2 files"},
        {"an .M3U8 playlist", {m.Playlist8}, {m.Dir / "lists/sub/\xC3\xA9.mp3"}, "1 file"},
        {"all forms mixed, in order", {m.File1, m.Folder, m.Playlist, m.File2},
         Join({{m.File1}, m.FolderEntries(), {m.File1, "/elsewhere/x.mp3"}, {m.File2}}), "7 files"},
        {"nothing", {}, {}, ""},
    };
    for (const Case& c : cases) {
        TLaunch launch;
        launch.Paths = c.Paths;
        WindowHarness w(std::move(launch));
        // The paths go in once the event loop runs.
        QTRY_VERIFY2(!w->Inserting(), c.Name);
        QVERIFY2(w.Entries() == c.Expected, c.Name);
        QVERIFY2(w->CountLbl->text() == c.Count, qPrintable(QString(c.Name) + ": " + w->CountLbl->text()));
        QVERIFY2(w->ListBox1->ItemIndex() == -1, c.Name);
        QVERIFY2(w.Errors().empty(), c.Name);
    }
}

void CommandLineTest::pathsThatCannotBeReadAreReported()
{
    Music m;
    const std::string missing = m.Dir / "missing.m3u";
    const std::string fifo = m.Dir / "pipe.m3u";
    // Opening a pipe for reading normally waits until something opens it for writing, so a program
    // that opened this path without a look at its type would hang here.
    QCOMPARE(mkfifo(fifo.c_str(), 0600), 0);
    TLaunch launch;
    // The two good files stand first and last, so a path that fails in between must not end the
    // loading.
    launch.Paths = {m.File1, missing, fifo, m.Dir / "missing.mp3", m.Folder + "/pipe.mp3", m.File2};
    WindowHarness w(std::move(launch));
    QTRY_VERIFY(!w->Inserting());
    // Each playlist that cannot be read has its box, and so has each path
    // that is no regular file; the other paths go in.
    QCOMPARE(w.Entries(), (std::vector<std::string>{m.File1, m.File2}));
    // The boxes come in the order of the paths. The missing playlist is reported without a reason,
    // the missing .mp3 with the system's.
    QCOMPARE(w.Errors(), (std::vector<std::string>{"Cannot open file " + missing,
                                                   "Cannot open file " + fifo + ": not a regular file",
                                                   "Cannot open file " + (m.Dir / "missing.mp3") +
                                                       ": No such file or directory",
                                                   "Cannot open file " + m.Folder + "/pipe.mp3: not a regular file"}));
}

void CommandLineTest::helpAndVersionWithoutADisplay()
{
    struct Case {
        const char* Name;
        QStringList Args;
        int Status;
        QString Out, Err;
    } cases[] = {
        {"--help", {"--help"}, 0, QString::fromStdString(UsageText()), ""},
        {"-h after a file", {"/a.mp3", "-h"}, 0, QString::fromStdString(UsageText()), ""},
        {"--version", {"--version"}, 0, "trackmill " TRACKMILL_VERSION "\n", ""},
        {"unknown option", {"--bogus"}, 2, "",
         "trackmill: unrecognized option '--bogus'\nTry 'trackmill --help' for more information.\n"},
    };
    // The rows above compare the output with UsageText() itself and would pass for a wrong text
    // too; this pins its first line.
    QVERIFY(QString::fromStdString(UsageText())
                .startsWith("Usage: trackmill [FILE | FOLDER | PLAYLIST.m3u | PLAYLIST.m3u8]...\n"));
    for (const Case& c : cases) {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A window would need an X display, and there is none.
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // With the xcb platform forced and no display, Qt cannot start its window system, so the
        // options must be dealt with before a QApplication is made.
        env.insert("QT_QPA_PLATFORM", "xcb");
        program.setProcessEnvironment(env);
        program.start(TRACKMILL_PROGRAM, c.Args);
        QVERIFY2(program.waitForFinished(10000), c.Name);
        // An exit code means something only after a normal exit, so that is checked first.
        QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == c.Status, c.Name);
        // The two streams are read apart: help and version go to standard output, the complaint to
        // standard error with status 2.
        QCOMPARE(QString::fromUtf8(program.readAllStandardOutput()), c.Out);
        QCOMPARE(QString::fromUtf8(program.readAllStandardError()), c.Err);
    }
}

QTEST_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
