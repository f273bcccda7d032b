// Renaming by a pattern through the real window: the pattern box beside the
// two modes, its menu of items, the preview before anything moves (equal to
// what the rename then does, on 300 files with planted conflicts), one undo
// step that gives back the tree, and the last patterns kept in the settings
// (offscreen).
#include "AppFixtures.h"
#include "WindowHarness.h"

#include "app/Settings.h"
#include "session/FileValues.h"
#include "widgets/FlatButton.h"

#include <QActionGroup>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <filesystem>
#include <map>

using appfixtures::Tag;
using appfixtures::WriteMp3;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Every file and folder under `root` (folders end in "/") with its bytes.
std::map<std::string, std::string> Tree(const fs::path& root)
{
    std::map<std::string, std::string> tree;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string rel = fs::relative(e.path(), root).string();
        if (e.is_directory())
            tree[rel + "/"] = "";
        else
            tree[rel] = ReadFile(e.path().string());
    }
    return tree;
}

void SetPattern(WindowHarness& w, const QString& pattern)
{
    TypeInto(w->PatternBox->lineEdit(), pattern);
}

} // namespace

class PatternRenameTest : public QObject {
    Q_OBJECT
private slots:
    void modesShowTheirPatterns();
    void itemMenuInsertsAtTheCursor();
    void previewEqualsTheRunAndUndoGivesBackTheTree();
    void declinedPreviewOrBadPatternChangesNothing();
    void namesForFatDrivesAndTheReplacement();
    void lastPatternsKeptInTheSettings();
    void tagsFromFileNamesWithAPreviewAndOneUndo();
    void caseAndReplaceWithAPreviewAndOneUndo();
};

void PatternRenameTest::modesShowTheirPatterns()
{
    WindowHarness w;
    QVERIFY(w->TitArtRb->isChecked());
    QCOMPARE(w->PatternBox->currentText(), QString("%A% - %T%"));
    w->TitleRb->click();
    QCOMPARE(w->PatternBox->currentText(), QString("%T%"));
    w->TitArtRb->click();
    TypeInto(w->Separator, "_%_");
    QCOMPARE(w->PatternBox->currentText(), QString("%A%_%%_%T%"));
    // A pattern of one's own checks neither mode; a mode's pattern typed
    // checks that mode.
    SetPattern(w, "%TR,R,2,0% %T%");
    QVERIFY(!w->TitleRb->isChecked() && !w->TitArtRb->isChecked());
    QCOMPARE(w->PatternInEffect(), QString("%TR,R,2,0% %T%"));
    SetPattern(w, "%T%");
    QVERIFY(w->TitleRb->isChecked());
    // From a pattern of one's own back to a mode with the keyboard.
    SetPattern(w, "%ALB%");
    w->TitArtRb->click();
    QVERIFY(w->TitArtRb->isChecked());
    QCOMPARE(w->PatternBox->currentText(), QString("%A%_%%_%T%"));
}

void PatternRenameTest::itemMenuInsertsAtTheCursor()
{
    WindowHarness w;
    SetPattern(w, "%A% - ");
    QMenu* menu = w->PatternItemsBtn->menu();
    QVERIFY(menu);
    QAction* track = nullptr;
    QStringList items;
    for (QAction* action : menu->actions()) {
        items << action->text().section(QLatin1Char('\t'), 1);
        if (action->text().startsWith("Track number, two digits"))
            track = action;
    }
    QVERIFY(items.contains("%T%") && items.contains("%ALB%") && items.contains("/"));
    QVERIFY(track);
    track->trigger();
    QCOMPARE(w->PatternBox->currentText(), QString("%A% - %TR,R,2,0%"));
    QVERIFY(!w->TitleRb->isChecked() && !w->TitArtRb->isChecked());
}

// 300 files in two folders, 10 planted to conflict, renamed into artist and
// album folders: the preview lists every file; the run does exactly what it
// shows; Edit > Undo gives back the tree as it was, folders included.
void PatternRenameTest::previewEqualsTheRunAndUndoGivesBackTheTree()
{
    TempDir dir;
    WindowHarness w;
    const fs::path root = dir.Path() / "music";
    std::vector<std::string> paths;
    for (int i = 0; i < 300; ++i) {
        const std::string path = (root / (i % 2 ? "a" : "b") / ("f" + std::to_string(i) + ".mp3")).string();
        Tag tag{"Song " + std::to_string(i), "Artist " + std::to_string(i % 4), "Album " + std::to_string(i % 3), "",
                "", 12, static_cast<unsigned char>(i % 200 + 1)};
        switch (i) {
        case 10: tag.Title = ""; break;                       // no title
        case 20: tag.Artist = ".."; break;                    // refused
        case 30: tag.Album = "."; break;                      // refused
        case 40: tag.Artist = ".hidden"; break;               // would hide the folder
        case 50: case 52: tag.Title = "Twin"; tag.Track = 7; tag.Artist = "X"; tag.Album = "Y"; break; // one name
        case 60: tag.Artist = ""; break;                      // no artist
        case 70: tag.Album = "  "; break;                     // blanks only
        case 80: tag.Track = 0; break;                        // no track
        default: break;
        }
        WriteMp3(path, tag);
        paths.push_back(path);
    }
    // A file that takes the name of the 90th: left out.
    WriteFile((root / "b/Artist 2/Album 0/091 Song 90.mp3").string(), "planted");
    const auto before = Tree(root);
    w->ListBox1->Assign(paths);
    SetPattern(w, "%A%/%ALB%/%TR,R,3,0% %T%");
    w->RenameAllBtn->click();

    QCOMPARE(w.Dialogs.Previews.size(), std::size_t(1));
    const platform::PreviewRequest& preview = w.Dialogs.Previews[0];
    QCOMPARE(preview.Rows.size(), std::size_t(300));
    QCOMPARE(preview.Title, std::string("Rename All"));
    QCOMPARE(preview.Text, std::string("290 files will be renamed; 10 files are left out (marked)."));
    auto expected = before;
    std::size_t marked = 0;
    for (std::size_t i = 0; i < preview.Rows.size(); ++i) {
        const auto& row = preview.Rows[i];
        QCOMPARE(row[0], paths[i]);
        if (preview.Marked[i]) {
            ++marked;
            QVERIFY2(row[1].empty() && !row[2].empty(), row[0].c_str());
            continue;
        }
        const std::string from = fs::relative(row[0], root).string(), to = fs::relative(row[1], root).string();
        QVERIFY2(to.find("..") == std::string::npos && row[1].rfind(root.string(), 0) == 0, row[1].c_str());
        expected[to] = expected[from];
        expected.erase(from);
        for (fs::path p = fs::path(to).parent_path(); !p.empty(); p = p.parent_path())
            expected[p.string() + "/"] = "";
    }
    QCOMPARE(marked, std::size_t(10));
    QVERIFY(Tree(root) == expected);
    QVERIFY(w.Warnings().empty());
    // The list follows; one step names the renames.
    for (std::size_t i = 0; i < paths.size(); ++i)
        QCOMPARE(w.Entries()[i], preview.Marked[i] ? paths[i] : preview.Rows[i][1]);
    QCOMPARE(w->Undo1->text(), QString("&Undo Rename All (290 files)"));

    w->Undo1->trigger();
    QVERIFY(Tree(root) == before);
    QCOMPARE(w.Entries(), paths);
    w->Redo1->trigger();
    QVERIFY(Tree(root) == expected);
    QVERIFY(w.Errors().empty() && w.Warnings().empty());
}

void PatternRenameTest::declinedPreviewOrBadPatternChangesNothing()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"T", "A", "", "", "", 12, 0});
    w->ListBox1->Assign({dir / "a.mp3"});
    w->ListBox1->setItemIndex(0);
    w.Dialogs.PreviewReplies = {false};
    w->RenameOneBtn->click();
    QCOMPARE(w.Dialogs.Previews.size(), std::size_t(1));
    QCOMPARE(w.Dialogs.Previews[0].Rows[0][1], dir / "A - T.mp3");
    QVERIFY(fs::exists(dir / "a.mp3"));
    QVERIFY(!w->Undo1->isEnabled());

    SetPattern(w, "%T% %FOO%");
    w->RenameOneBtn->click();
    QCOMPARE(w.Dialogs.Previews.size(), std::size_t(1));
    QCOMPARE(w.Warnings(), (std::vector<std::string>{"The rename pattern cannot be used:\n"
                                                     "The unknown item \"%FOO%\" (position 5)"}));
    QVERIFY(fs::exists(dir / "a.mp3"));
}

// The options of the items menu: names that FAT drives accept, and what a
// "/" of a value becomes.
void PatternRenameTest::namesForFatDrivesAndTheReplacement()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "a.mp3", Tag{"Why?", "AC/DC", "", "", "", 12, 0});
    w->ListBox1->Assign({dir / "a.mp3"});
    w->ListBox1->setItemIndex(0);
    QAction* underscore = nullptr;
    for (QAction* choice : w->ReplaceWithGroup->actions())
        if (choice->text() == "\"_\"")
            underscore = choice;
    QVERIFY(underscore);
    underscore->trigger();
    w->RenameOneBtn->click();
    QVERIFY(fs::exists(dir / "AC_DC - Why?.mp3"));
    w->FatSafeNames->trigger();
    w->RenameOneBtn->click();
    QVERIFY(fs::exists(dir / "AC_DC - Why_.mp3"));
    QCOMPARE(w->NameOptions().ReplaceWith, std::string("_"));
    QVERIFY(w->NameOptions().FatSafe);
}

void PatternRenameTest::lastPatternsKeptInTheSettings()
{
    TempDir dir;
    const std::string conf = dir / "Trackmill.conf";
    WriteMp3(dir / "m/a.mp3", Tag{"T", "A", "Alb", "", "", 12, 3});
    {
        WindowHarness w(std::make_unique<TSettingsFile>(QString::fromStdString(conf)));
        w->ListBox1->Assign({dir / "m/a.mp3"});
        w->ListBox1->setItemIndex(0);
        // Eleven patterns used; the first falls out.
        for (int i = 0; i <= TForm1Parts::KeptPatterns; ++i) {
            SetPattern(w, QStringLiteral("%T% ") + QString::number(i));
            w->RenameOneBtn->click();
        }
        QCOMPARE(w->RecentPatterns().size(), TForm1Parts::KeptPatterns);
        QCOMPARE(w->RecentPatterns().front(), QString("%T% 10"));
        SetPattern(w, "%ALB%/%TR,R,2,0% %T%");
    }
    WindowHarness again(std::make_unique<TSettingsFile>(QString::fromStdString(conf)));
    QCOMPARE(again->RecentPatterns().size(), TForm1Parts::KeptPatterns);
    QCOMPARE(again->RecentPatterns().front(), QString("%T% 10"));
    QCOMPARE(again->RecentPatterns().back(), QString("%T% 1"));
    QCOMPARE(again->PatternBox->currentText(), QString("%ALB%/%TR,R,2,0% %T%"));
    QVERIFY(!again->TitleRb->isChecked() && !again->TitArtRb->isChecked());
    QVERIFY(fs::exists(dir / "m/T 10.mp3"));
}

// Edit > Tags from File Names: the rename box's pattern read from the names
// of the selection (all entries without one), a preview of the fields, one
// batch write, one undo step that gives every file its bytes back.
void PatternRenameTest::tagsFromFileNamesWithAPreviewAndOneUndo()
{
    TempDir dir;
    WindowHarness w;
    const std::string a = dir / "Art/Alb/01 One.mp3", b = dir / "Art/Alb/02 Two.mp3", c = dir / "Art/Alb/x.mp3";
    for (const std::string& path : {a, b, c})
        WriteMp3(path, Tag{"old", "", "", "", "", 12, 0});
    const std::map<std::string, std::string> before = {{a, ReadFile(a)}, {b, ReadFile(b)}, {c, ReadFile(c)}};
    w->ListBox1->Assign({a, b, c});
    SetPattern(w, "%A%/%ALB%/%TR% %T%");
    w->TagsFromNames1->trigger();

    QCOMPARE(w.Dialogs.Previews.size(), std::size_t(1));
    const platform::PreviewRequest& preview = w.Dialogs.Previews[0];
    QCOMPARE(preview.Text, std::string("2 files get new fields; 1 file is left out (marked)."));
    QCOMPARE(preview.Rows[0][1], std::string("artist \"Art\", album \"Alb\", title \"One\", track \"1\""));
    QVERIFY(preview.Marked[2]);
    QCOMPARE(preview.Rows[2][2], std::string("the name does not match the pattern"));
    auto field = [](const std::string& path, const char* keyword) {
        session::TPresentTags tags;
        session::ReadPresentTags(path, tags);
        return session::ShownValue(tags, keyword).value_or("<none>");
    };
    QCOMPARE(field(a, "TITLE"), std::string("One"));
    QCOMPARE(field(b, "TRACK"), std::string("2"));
    QCOMPARE(field(b, "ALBUM"), std::string("Alb"));
    QCOMPARE(ReadFile(c), before.at(c));
    QCOMPARE(w->Undo1->text(), QString("&Undo Tags from File Names (2 files)"));

    w->Undo1->trigger();
    for (const auto& [path, bytes] : before)
        QVERIFY2(ReadFile(path) == bytes, path.c_str());
    QVERIFY(w.Errors().empty() && w.Warnings().empty());
}

// Edit > Case and Replace: the form's answers (through the dialog seam), a
// preview of old and new values, one batch write, one undo step back to the
// bytes; a bad expression is refused before anything is read.
void PatternRenameTest::caseAndReplaceWithAPreviewAndOneUndo()
{
    TempDir dir;
    WindowHarness w;
    const std::string a = dir / "a.mp3", b = dir / "b.mp3";
    WriteMp3(a, Tag{"the sound of silence", "simon", "", "", "", 12, 0});
    WriteMp3(b, Tag{"ALREADY", "x", "", "", "", 12, 0});
    const std::string beforeA = ReadFile(a), beforeB = ReadFile(b);
    w->ListBox1->Assign({a, b});
    platform::FieldChangeRequest answer;
    answer.Field = "title";
    answer.Case = "title";
    w.Dialogs.FieldChanges = {answer};
    w->CaseAndReplace1->trigger();
    QCOMPARE(w.Dialogs.FieldChangeRequests.size(), std::size_t(1));
    QVERIFY(w.Dialogs.FieldChangeRequests[0].SmallWords.find("of") != std::string::npos);
    QCOMPARE(w.Dialogs.Previews.size(), std::size_t(1));
    QCOMPARE(w.Dialogs.Previews[0].Rows[0][1], std::string("title \"The Sound of Silence\""));
    QCOMPARE(w.Dialogs.Previews[0].Rows[1][1], std::string("title \"Already\""));
    session::TPresentTags tags;
    session::ReadPresentTags(a, tags);
    QCOMPARE(session::ShownValue(tags, "TITLE").value_or(""), std::string("The Sound of Silence"));
    QCOMPARE(w->Undo1->text(), QString("&Undo Case and Replace (2 files)"));
    w->Undo1->trigger();
    QCOMPARE(ReadFile(a), beforeA);
    QCOMPARE(ReadFile(b), beforeB);

    answer.Replace = true;
    answer.Find = "a(b";
    answer.Regex = true;
    w.Dialogs.FieldChanges = {answer};
    w->CaseAndReplace1->trigger();
    QCOMPARE(w.Dialogs.Previews.size(), std::size_t(1));
    QCOMPARE(w.Warnings().back(), std::string("The fields cannot be changed so:\nthe regular expression is not valid "
                                              "(U_REGEX_MISMATCHED_PAREN at position 4)"));
    QCOMPARE(ReadFile(a), beforeA);
}

QTEST_MAIN(PatternRenameTest)
#include "PatternRenameTest.moc"
