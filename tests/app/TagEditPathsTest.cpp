// The same edits written to the same files once through the window's "Write
// ID3 Tag" for each file, once as a write to all of them selected together,
// and once with trackmill-tag: the files must come out byte for byte alike,
// their audio untouched (offscreen).
#include "AppFixtures.h"
#include "Spawn.h"
#include "TagBytes.h"
#include "WindowHarness.h"

#include <QComboBox>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <optional>

using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace tb = tagbytes;
namespace fs = std::filesystem;

namespace {

// Called anew for the starting contents and for each search at the end, so it has to return the
// same bytes every time: six times kFrame128 of them.
std::string Audio() { return appfixtures::Audio(6 * appfixtures::kFrame128); }

std::string V1(const appfixtures::Tag& tag) { return appfixtures::TagBlock(tag); }

// The files every edit is written to, each with the tags a user meets.
struct File {
    // Serves as the file name in each of the three folders and in the failure messages, so it must
    // be unique within the table.
    const char* Name;
    std::string Bytes;
};
// The PRIV frame's data is given with its length, 4, because a plain C string would end at the
// zero inside it. Text with an embedded zero added here needs the same.
const File kFiles[] = {
    {"none.mp3", Audio()},
    {"empty.mp3", ""},
    {"v1.mp3", Audio() + V1({"V1 Title", "V1 Artist", "V1 Album", "1999", "V1 comment", 13, 0})},
    {"v11.mp3", Audio() + V1({"Track", "", "", "", "a comment of twenty-eight b", 17, 9})},
    {"v10-comment30.mp3", Audio() + V1({"Full", "", "", "", "abcdefghijklmnopqrstuvwxyz0123", 12, 0})},
    {"v23.mp3", tb::Tag(3, {tb::Frame(3, "TIT2", tb::Utf16("V2 title")), tb::Frame(3, "TRCK", tb::Latin1("4/9")),
                            tb::Frame(3, "TCON", tb::Latin1("(8)")), tb::Frame(3, "PRIV", std::string("me\0x", 4))},
                        16) + Audio()},
    {"v24-v1.mp3", tb::Tag(4, {tb::Frame(4, "TIT2", tb::Utf8("Caf\u00E9")), tb::Frame(4, "TPE1", tb::Utf8("\u00C4rtist"))})
                       + Audio() + V1({"Cafe", "Artist", "", "2001", "", 17, 0})},
};

// One edit; a field not given stays, "" empties it.
struct Edit {
    const char* Name;
    std::optional<std::string> Title, Artist, Album, Year, Comment, Genre;
};

// Expects the entry to be selected already, because selecting fills the boxes and would replace
// typed text. Boxes of fields not given are not touched at all, so the window sees no edit in
// them.
void TypeEdit(WindowHarness& w, const Edit& e)
{
    // The genre goes through the combo box's line edit, since picking an entry could not produce a
    // name the table lacks, such as "Synthwave".
    const std::pair<const std::optional<std::string>*, QLineEdit*> boxes[] = {
        {&e.Title, w->TitleEdit},     {&e.Artist, w->ArtistEdit},   {&e.Album, w->AlbumEdit},
        {&e.Year, w->YearEdit},       {&e.Comment, w->CommentEdit}, {&e.Genre, w->cbGenre->lineEdit()},
    };
    for (const auto& [text, box] : boxes) {
        // Tests the optional, not the string: a field given as "" goes on and is emptied, only an
        // absent one is skipped.
        if (!*text)
            continue;
        // Emptied as a user empties a box that may show nothing yet
        // ("(different)"): something typed, then deleted.
        if ((*text)->empty())
            TypeInto(box, QStringLiteral("x"));
        TypeInto(box, QString::fromStdString(**text));
    }
}

// Option and value become separate arguments, and an emptied field keeps its empty value: the edit
// with "fields emptied" gives --artist "" --year "" --comment "" --genre Synthwave, eight
// arguments in all.
std::vector<std::string> ToolArguments(const Edit& e)
{
    std::vector<std::string> args;
    const std::pair<const char*, const std::optional<std::string>*> options[] = {
        {"--title", &e.Title}, {"--artist", &e.Artist},   {"--album", &e.Album},
        {"--year", &e.Year},   {"--comment", &e.Comment}, {"--genre", &e.Genre},
    };
    for (const auto& [option, text] : options)
        if (*text) {
            args.push_back(option);
            args.push_back(**text);
        }
    return args;
}

} // namespace

class TagEditPathsTest : public QObject {
    Q_OBJECT
private slots:
    void windowSelectionAndTaggerWriteTheSameBytes();
};

void TagEditPathsTest::windowSelectionAndTaggerWriteTheSameBytes()
{
    // In these rows {} leaves the optional without a value, so the field stays as it is, while ""
    // is a value and empties the field. The two must not be exchanged.
    const Edit edits[] = {
        {"title and artist", "New title", "Ärtist", {}, {}, {}, {}},
        {"a comment of 30 characters, a genre of the table", {}, {}, {}, {}, std::string(30, 'c'), "jazz"},
        {"a long Unicode album and a year", {}, {}, "Größte Hits – eine sehr lange Sammlung", "2024", {}, {}},
        {"fields emptied, a genre the table lacks", {}, "", {}, "", "", "Synthwave"},
        {"genre Unknown", {}, {}, {}, {}, {}, "Unknown"},
    };
    for (const Edit& e : edits) {
        // A new folder for each edit, so that every edit starts from the bytes in kFiles and not
        // from the result of the one before.
        TempDir dir;
        const std::string where[] = {dir / "window", dir / "selection", dir / "tagger"};
        for (const std::string& folder : where) {
            fs::create_directories(folder);
            for (const File& f : kFiles)
                WriteFile(folder + "/" + f.Name, f.Bytes);
        }
        // The three lists run parallel to kFiles: index i is the same file in all of them, which
        // the comparison at the end relies on.
        std::vector<std::string> windowFiles, selectionFiles, taggerFiles;
        for (const File& f : kFiles) {
            windowFiles.push_back(where[0] + "/" + f.Name);
            selectionFiles.push_back(where[1] + "/" + f.Name);
            taggerFiles.push_back(where[2] + "/" + f.Name);
        }

        WindowHarness w;
        // One file at a time.
        w->ListBox1->Assign(windowFiles);
        // The click must come before the typing, as it loads the panel from the file; the write
        // then takes what differs from that.
        for (int row = 0; row < static_cast<int>(windowFiles.size()); ++row) {
            w.ClickEntry(row);
            TypeEdit(w, e);
            w.Dialogs.Replies = {platform::mrYes};
            QTest::mouseClick(w->WriteID, Qt::LeftButton);
        }
        // All of them selected.
        w->ListBox1->Assign(selectionFiles);
        w.ClickEntry(0);
        QTest::keyClick(w->ListBox1, Qt::Key_A, Qt::ControlModifier);
        // Without the whole selection the write would reach fewer files, and the test would blame
        // the bytes for a failed key press.
        QCOMPARE(w->ListBox1->SelCount(), static_cast<int>(selectionFiles.size()));
        TypeEdit(w, e);
        w.Dialogs.Replies = {platform::mrYes};
        QTest::mouseClick(w->WriteID, Qt::LeftButton);
        // Covers both window passes, and comes before the bytes are compared so that a refused
        // write is reported as such.
        QVERIFY2(w.Errors().empty() && w.Warnings().empty(), e.Name);
        // The tagger.
        std::vector<std::string> argv = {TRACKMILL_TAG};
        for (const std::string& a : ToolArguments(e))
            argv.push_back(a);
        // The files come after all options, and one run gets all of them, so a failure on any file
        // should show in the one exit status.
        argv.insert(argv.end(), taggerFiles.begin(), taggerFiles.end());
        const testsupport::RunResult r = RunProgram(argv, dir / "tagger.out");
        QVERIFY2(r.status == 0, r.output.c_str());

        // The window's files are the reference: if both others equal them, they equal each other
        // too.
        for (std::size_t i = 0; i < std::size(kFiles); ++i) {
            const std::string name = std::string(e.Name) + ": " + kFiles[i].Name;
            const std::string window = ReadFile(windowFiles[i]);
            QVERIFY2(window == ReadFile(selectionFiles[i]), (name + ": window and selection differ").c_str());
            QVERIFY2(window == ReadFile(taggerFiles[i]), (name + ": window and tagger differ").c_str());
            // Three ways that all did nothing would also agree, so each edit has to change each
            // file.
            QVERIFY2(window != kFiles[i].Bytes, (name + ": nothing written").c_str());
            // The empty file has no audio to look for. The audio is searched for rather than
            // compared at a fixed offset, because an ID3v2 tag in front of it may change its
            // length and move it.
            if (kFiles[i].Bytes.size() >= Audio().size())
                QVERIFY2(window.find(Audio()) != std::string::npos, (name + ": audio changed").c_str());
        }
    }
}

QTEST_MAIN(TagEditPathsTest)
#include "TagEditPathsTest.moc"
