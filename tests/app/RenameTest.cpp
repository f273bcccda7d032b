// Renaming files after their tags, on real files in a temporary folder:
// rename one, rename all, the refused names and the never-replaced targets
// (offscreen).
#include "AppFixtures.h"
#include "WindowHarness.h"

#include "platform/Rename.h"

#include "widgets/FlatButton.h"

#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

#include <filesystem>
#include <set>

using appfixtures::Tag;
using appfixtures::WriteMp3;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

std::set<std::string> NamesIn(const TempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace

class RenameTest : public QObject {
    Q_OBJECT
private slots:
    void renameOne();
    void renameAll();
    void renameNeverReplacesNorLeavesTheFolder();
    void renameNoReplaceOnDisk();
};

void RenameTest::renameOne()
{
    TempDir dir;
    WindowHarness w;
    WriteMp3(dir / "x.mp3", Tag{"T", "A", "Al", "1999", "Co", 3, 0});
    appfixtures::WriteMp3(dir / "song.mp3", 4000);
    const std::string bytes = ReadFile(dir / "x.mp3");

    // An empty list: nothing at all, not even Stop.
    QTest::mouseClick(w->RenameOneBtn, Qt::LeftButton);
    QVERIFY(w.Link->Messages.empty());

    // Entries but none selected: Stop, then the index error; nothing renamed.
    w->ListBox1->Assign({dir / "x.mp3", dir / "song.mp3"});
    w->Rename1->trigger();
    QCOMPARE(w.Link->Commands(), (std::vector<TWParam>{40047}));
    QCOMPARE(w.Errors(), (std::vector<std::string>{"List index out of bounds (-1)"}));
    QCOMPARE(NamesIn(dir), (std::set<std::string>{"x.mp3", "song.mp3"}));

    // Artist and title with the separator; locked boxes are overwritten too.
    w.ClickEntry(0);
    w->LockAlbum->setChecked(true);
    w->AlbumEdit->setText("locked");
    QTest::mouseClick(w->RenameOneBtn, Qt::LeftButton);
    QCOMPARE(NamesIn(dir), (std::set<std::string>{"A - T.mp3", "song.mp3"}));
    QCOMPARE(ReadFile(dir / "A - T.mp3"), bytes);
    QCOMPARE(w->AlbumEdit->text(), QString("Al"));
    QCOMPARE(w->YearEdit->text(), QString("1999"));
    QCOMPARE(w->CommentEdit->text(), QString("Co"));
    QCOMPARE(w->cbGenre->currentIndex(), 3); // the analyser's genre
    // The list keeps the old path.
    QCOMPARE(w->ListBox1->Get(0), dir / "x.mp3");

    // Untagged song.mp3: title mode gives song.mp3.mp3; artist-and-title mode
    // the separator then song.mp3.mp3; an empty separator joins directly.
    struct Case {
        const char* Name;
        bool TitleMode;
        const char* Separator;
        const char* Expected;
    } cases[] = {
        {"title mode", true, " - ", "song.mp3.mp3"},
        {"artist + title, empty artist", false, " - ", " - song.mp3.mp3"},
        {"empty separator", false, "", "song.mp3.mp3"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "u");
        appfixtures::WriteMp3(dir / "u/song.mp3", 4000);
        w->ListBox1->Assign({dir / "u/song.mp3"});
        w->ListBox1->setItemIndex(0);
        w->TitleRb->setChecked(c.TitleMode);
        w->TitArtRb->setChecked(!c.TitleMode);
        w->Separator->setText(c.Separator);
        QTest::mouseClick(w->RenameOneBtn, Qt::LeftButton);
        QVERIFY2(fs::exists(dir / (std::string("u/") + c.Expected)), c.Name);
        QVERIFY2(!fs::exists(dir / "u/song.mp3"), c.Name);
    }
}

void RenameTest::renameAll()
{
    TempDir dir;
    WindowHarness w;
    QTest::mouseClick(w->RenameAllBtn, Qt::LeftButton);
    QCOMPARE(w.Link->Commands(), (std::vector<TWParam>{40047})); // only Stop

    WriteMp3(dir / "1.mp3", Tag{"Same", "X", "AlbumOne", "", "", 0, 0});
    WriteMp3(dir / "2.mp3", Tag{"Same", "Y", "", "", "", 0, 0});
    WriteMp3(dir / "3.mp3", Tag{"Same", "X", "", "", "", 0, 0});
    const std::string second = ReadFile(dir / "3.mp3");
    w->ListBox1->Assign({dir / "1.mp3", dir / "2.mp3", dir / "3.mp3", dir / "missing.mp3"});
    w->AlbumEdit->setText("kept");
    w->YearEdit->setText("1234");
    w->CommentEdit->setText("kept too");
    w->SelectGenre(5);
    w->RenameAll1->trigger();
    // "X - Same" exists after the first: the third keeps its name and bytes.
    QCOMPARE(NamesIn(dir), (std::set<std::string>{"X - Same.mp3", "Y - Same.mp3", "3.mp3"}));
    QCOMPARE(ReadFile(dir / "3.mp3"), second);
    // Only title and artist boxes change; they show the last entry's values
    // (a missing file: empty).
    QCOMPARE(w->AlbumEdit->text(), QString("kept"));
    QCOMPARE(w->YearEdit->text(), QString("1234"));
    QCOMPARE(w->CommentEdit->text(), QString("kept too"));
    QCOMPARE(w->cbGenre->currentIndex(), 5);
    QCOMPARE(w->TitleEdit->text(), QString());
    QVERIFY(w.Errors().empty());

    // Title mode: two files with the same title, the second keeps its name.
    TempDir dir2;
    WriteMp3(dir2 / "a.mp3", Tag{"Same", "P", "", "", "", 0, 0});
    WriteMp3(dir2 / "b.mp3", Tag{"Same", "Q", "", "", "", 0, 0});
    w->TitleRb->setChecked(true);
    w->ListBox1->Assign({dir2 / "a.mp3", dir2 / "b.mp3"});
    QTest::mouseClick(w->RenameAllBtn, Qt::LeftButton);
    QCOMPARE(NamesIn(dir2), (std::set<std::string>{"Same.mp3", "b.mp3"}));
}

void RenameTest::renameNeverReplacesNorLeavesTheFolder()
{
    TempDir dir;
    WindowHarness w;
    fs::create_directories(dir / "music/sub");
    struct Case {
        const char* Name;
        Tag TagOf;
    } cases[] = {
        {"a slash in the title names another folder", Tag{"sub/evil", "", "", "", "", 0, 0}},
        {"parent folder through the artist", Tag{"x", "../..", "", "", "", 0, 0}},
        {"title .. in title mode stays a plain name", Tag{"..", "", "", "", "", 0, 0}},
    };
    w->TitleRb->setChecked(false);
    w->TitArtRb->setChecked(true);
    w->Separator->setText("/");
    for (const Case& c : cases) {
        const std::string path = dir / "music/a.mp3";
        WriteMp3(path, c.TagOf);
        const std::string bytes = ReadFile(path);
        w->ListBox1->Assign({path});
        w->ListBox1->setItemIndex(0);
        QTest::mouseClick(w->RenameOneBtn, Qt::LeftButton);
        QVERIFY2(ReadFile(path) == bytes, c.Name);
        QVERIFY2(fs::is_empty(dir / "music/sub"), c.Name);
        fs::remove(path);
    }
    // The existing target keeps its bytes; the source keeps its name.
    w->Separator->setText(" - ");
    WriteMp3(dir / "music/a.mp3", Tag{"T", "A", "", "", "", 0, 0});
    WriteFile(dir / "music/A - T.mp3", "precious");
    w->ListBox1->Assign({dir / "music/a.mp3"});
    w->ListBox1->setItemIndex(0);
    QTest::mouseClick(w->RenameOneBtn, Qt::LeftButton);
    QCOMPARE(ReadFile(dir / "music/A - T.mp3"), std::string("precious"));
    QVERIFY(fs::exists(dir / "music/a.mp3"));
    // "." as a title in title mode still gets ".mp3": "..mp3" is a plain name.
    w->TitleRb->setChecked(true);
    WriteMp3(dir / "music/b.mp3", Tag{".", "", "", "", "", 0, 0});
    w->ListBox1->Assign({dir / "music/b.mp3"});
    w->ListBox1->setItemIndex(0);
    QTest::mouseClick(w->RenameOneBtn, Qt::LeftButton);
    QVERIFY(fs::exists(dir / "music/..mp3"));
}

void RenameTest::renameNoReplaceOnDisk()
{
    TempDir dir;
    WriteFile(dir / "a", "A");
    WriteFile(dir / "b", "B");
    QCOMPARE(platform::RenameNoReplace(dir / "a", dir / "b"), EEXIST);
    QCOMPARE(ReadFile(dir / "a"), std::string("A"));
    QCOMPARE(ReadFile(dir / "b"), std::string("B"));
    QCOMPARE(platform::RenameNoReplace(dir / "a", dir / "c"), 0);
    QVERIFY(!fs::exists(dir / "a"));
    QCOMPARE(ReadFile(dir / "c"), std::string("A"));
    QCOMPARE(platform::RenameNoReplace(dir / "missing", dir / "d"), ENOENT);
}

QTEST_MAIN(RenameTest)
#include "RenameTest.moc"
