// Renaming files after their tags, on real files in a temporary folder:
// rename one, rename all, the entries that follow the renamed files, the
// refused names, the never-replaced targets and the report of the files not
// renamed, a read-only mount among them (offscreen).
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

#include <optional>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>

#include <sched.h>
#include <sys/mount.h>

using appfixtures::Tag;
using appfixtures::WriteMp3;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// The files the last preview left out, "PATH: reason" a line.
std::string LeftOut(const WindowHarness& w)
{
    std::string text;
    if (w.Dialogs.Previews.empty())
        return "no preview";
    const platform::PreviewRequest& preview = w.Dialogs.Previews.back();
    for (std::size_t i = 0; i < preview.Rows.size(); ++i)
        if (preview.Marked[i])
            text += (text.empty() ? "" : "\n") + preview.Rows[i][0] + ": " + preview.Rows[i][2];
    return text;
}

std::set<std::string> NamesIn(const TempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

// A mount namespace of this process's own, made before any thread starts (a
// process with threads cannot leave its mount namespace): the mounts the test
// makes vanish with the process. Empty when made, otherwise why not.
const std::string kOwnMounts = [] {
    if (unshare(CLONE_NEWNS) != 0)
        return std::string("unshare(CLONE_NEWNS): ") + std::strerror(errno);
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return std::string("making the mounts private: ") + std::strerror(errno);
    return std::string();
}();

// `source` mounted read-only at `target`, for the object's lifetime. Root
// ignores file modes; a read-only mount refuses it too.
class ReadOnlyMount {
public:
    ReadOnlyMount(const std::string& source, const std::string& target) : FTarget(target)
    {
        if (!kOwnMounts.empty()) {
            Why = kOwnMounts;
            return;
        }
        fs::create_directories(target);
        if (mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            Why = std::string("bind mount: ") + std::strerror(errno);
            return;
        }
        FMounted = true;
        if (mount(nullptr, target.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            Why = std::string("remounting read-only: ") + std::strerror(errno);
    }
    ~ReadOnlyMount()
    {
        if (FMounted)
            umount2(FTarget.c_str(), MNT_DETACH);
    }
    // Empty when the mount is in place.
    std::string Why;

private:
    std::string FTarget;
    bool FMounted = false;
};

} // namespace

class RenameTest : public QObject {
    Q_OBJECT
private slots:
    void renameOne();
    void renameAll();
    void theTagPanelFollowsTheRenamedFile();
    void renameNeverReplacesNorLeavesTheFolder();
    void hiddenNamesAreRefused();
    void failuresAreReportedTogether();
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
    TypeInto(w->AlbumEdit, "locked");
    QTest::mouseClick(w->RenameOneBtn, Qt::LeftButton);
    QCOMPARE(NamesIn(dir), (std::set<std::string>{"A - T.mp3", "song.mp3"}));
    QCOMPARE(ReadFile(dir / "A - T.mp3"), bytes);
    QCOMPARE(w->AlbumEdit->text(), QString("Al"));
    QCOMPARE(w->YearEdit->text(), QString("1999"));
    QCOMPARE(w->CommentEdit->text(), QString("Co"));
    QCOMPARE(w->cbGenre->currentIndex(), 3); // the analyser's genre
    // The entry names the new path and stays selected; nothing to report.
    QCOMPARE(w.Entries(), (std::vector<std::string>{dir / "A - T.mp3", dir / "song.mp3"}));
    QCOMPARE(w->ListBox1->ItemIndex(), 0);
    QVERIFY(w.Warnings().empty());
    // Renamed again: the file has its name already, nothing happens.
    QTest::mouseClick(w->RenameOneBtn, Qt::LeftButton);
    QCOMPARE(NamesIn(dir), (std::set<std::string>{"A - T.mp3", "song.mp3"}));
    QVERIFY(w.Warnings().empty());

    // A name needs values: the placeholders of an untagged file (its name
    // as title) and empty fields give none, and the file keeps its name; the
    // preview says why.
    struct Case {
        const char* Name;
        bool TitleMode;
        std::optional<Tag> TagOf; // none: untagged
        const char* Reason;
    } cases[] = {
        {"untagged, title mode", true, std::nullopt, "no title for %T%"},
        {"untagged, artist + title", false, std::nullopt, "no artist for %A%"},
        {"empty artist in artist + title mode", false, Tag{"T", "", "", "", "", 0, 0}, "no artist for %A%"},
    };
    for (const Case& c : cases) {
        fs::remove_all(dir / "u");
        if (c.TagOf)
            WriteMp3(dir / "u/song.mp3", *c.TagOf);
        else
            appfixtures::WriteMp3(dir / "u/song.mp3", 4000);
        w->ListBox1->Assign({dir / "u/song.mp3"});
        w->ListBox1->setItemIndex(0);
        w->TitleRb->setChecked(c.TitleMode);
        w->TitArtRb->setChecked(!c.TitleMode);
        QTest::mouseClick(w->RenameOneBtn, Qt::LeftButton);
        QVERIFY2(fs::exists(dir / "u/song.mp3") && std::distance(fs::directory_iterator(dir / "u"), {}) == 1, c.Name);
        QVERIFY2(LeftOut(w) == (dir / "u/song.mp3") + ": " + c.Reason, c.Name);
        QVERIFY2(!w.Dialogs.Previews.back().CanConfirm, c.Name);
        QVERIFY2(w.Warnings().empty(), c.Name);
    }
}

// After "Rename" or "Rename All" the tag panel writes to the file under
// its new name, without selecting the entry again.
void RenameTest::theTagPanelFollowsTheRenamedFile()
{
    struct Case {
        const char* Name;
        bool All;
    } cases[] = {{"Rename", false}, {"Rename All", true}};
    for (const Case& c : cases) {
        TempDir dir;
        WindowHarness w;
        WriteMp3(dir / "a.mp3", Tag{"T1", "A", "", "", "", 0, 0});
        WriteMp3(dir / "b.mp3", Tag{"T2", "B", "", "", "", 0, 0});
        w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3"});
        w.ClickEntry(1);
        if (c.All)
            w->RenameAll1->trigger();
        else
            w->Rename1->trigger();
        QVERIFY2(fs::exists(dir / "B - T2.mp3"), c.Name);
        TypeInto(w->TitleEdit, "New");
        w.Dialogs.Replies = {platform::mrYes};
        w->WriteID->click();
        QVERIFY2(w.Warnings().empty(), c.Name);
        const std::string bytes = ReadFile(dir / "B - T2.mp3");
        QCOMPARE(bytes.substr(bytes.size() - 125, 3), std::string("New"));
        QCOMPARE(NamesIn(dir), (std::set<std::string>{c.All ? "A - T1.mp3" : "a.mp3", "B - T2.mp3"}));
    }
}

void RenameTest::renameAll()
{
    TempDir dir;
    WindowHarness w;
    // An empty list has nothing to rename: the command is disabled.
    QVERIFY(!w->RenameAllBtn->isEnabled() && !w->RenameAll1->isEnabled());
    QTest::mouseClick(w->RenameAllBtn, Qt::LeftButton);
    QVERIFY(w.Link->Messages.empty());

    WriteMp3(dir / "1.mp3", Tag{"Same", "X", "AlbumOne", "", "", 0, 0});
    WriteMp3(dir / "2.mp3", Tag{"Same", "Y", "", "", "", 0, 0});
    WriteMp3(dir / "3.mp3", Tag{"Same", "X", "", "", "", 0, 0});
    const std::string second = ReadFile(dir / "3.mp3");
    w->ListBox1->Assign({dir / "1.mp3", dir / "2.mp3", dir / "3.mp3", dir / "missing.mp3"});
    TypeInto(w->AlbumEdit, "kept");
    TypeInto(w->YearEdit, "1234");
    TypeInto(w->CommentEdit, "kept too");
    w->SelectGenre(5);
    w->RenameAll1->trigger();
    // The first and the third would both be "X - Same": both keep their
    // names and bytes; the missing file is left out too.
    QCOMPARE(NamesIn(dir), (std::set<std::string>{"1.mp3", "Y - Same.mp3", "3.mp3"}));
    QCOMPARE(ReadFile(dir / "3.mp3"), second);
    QCOMPARE(LeftOut(w), (dir / "1.mp3") + ": another file of this rename would get the name \"" + (dir / "X - Same.mp3") +
                             "\"\n" + (dir / "3.mp3") + ": \"" + (dir / "1.mp3") + "\" would get the same name \"" +
                             (dir / "X - Same.mp3") + "\"\n" + (dir / "missing.mp3") + ": File not found");
    QCOMPARE(w.Dialogs.Previews.back().Text, std::string("1 file will be renamed; 3 files are left out (marked)."));
    // Only title and artist boxes change; they show the last entry's values
    // (a missing file: empty).
    QCOMPARE(w->AlbumEdit->text(), QString("kept"));
    QCOMPARE(w->YearEdit->text(), QString("1234"));
    QCOMPARE(w->CommentEdit->text(), QString("kept too"));
    QCOMPARE(w->cbGenre->currentIndex(), 5);
    QCOMPARE(w->TitleEdit->text(), QString());
    QVERIFY(w.Errors().empty());

    // Title mode: two files with the same title both keep their names.
    TempDir dir2;
    WriteMp3(dir2 / "a.mp3", Tag{"Same", "P", "", "", "", 0, 0});
    WriteMp3(dir2 / "b.mp3", Tag{"Same", "Q", "", "", "", 0, 0});
    w->TitleRb->setChecked(true);
    w->ListBox1->Assign({dir2 / "a.mp3", dir2 / "b.mp3"});
    QTest::mouseClick(w->RenameAllBtn, Qt::LeftButton);
    QCOMPARE(NamesIn(dir2), (std::set<std::string>{"a.mp3", "b.mp3"}));
    QCOMPARE(w.Entries(), (std::vector<std::string>{dir2 / "a.mp3", dir2 / "b.mp3"}));
}

void RenameTest::renameNeverReplacesNorLeavesTheFolder()
{
    TempDir dir;
    WindowHarness w;
    fs::create_directories(dir / "music/sub");
    // A "/" of the separator makes a folder under the file's folder; a "/"
    // of a value is value text; a value climbing out is refused.
    struct Case {
        const char* Name;
        Tag TagOf;
        const char* NewPath; // under music/; nullptr: left out, for `Reason`
        const char* Reason;
    } cases[] = {
        {"a slash in the title is value text", Tag{"sub/evil", "A", "", "", "", 0, 0}, "A/sub-evil.mp3", ""},
        {"parent folder through the artist", Tag{"x", "../..", "", "", "", 0, 0}, nullptr,
         "the folder name \"..-..\" would begin with \".\""},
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
        QVERIFY2(fs::is_empty(dir / "music/sub"), c.Name);
        QVERIFY2(w.Warnings().empty(), c.Name);
        if (c.NewPath) {
            const std::string renamed = dir / (std::string("music/") + c.NewPath);
            QVERIFY2(ReadFile(renamed) == bytes, c.Name);
            QVERIFY2(w.Entries() == std::vector<std::string>{renamed}, c.Name);
            fs::remove(renamed);
            fs::remove(fs::path(renamed).parent_path());
        } else {
            QVERIFY2(ReadFile(path) == bytes, c.Name);
            QVERIFY2(w.Entries() == std::vector<std::string>{path}, c.Name);
            QVERIFY2(LeftOut(w) == path + ": " + c.Reason, c.Name);
            fs::remove(path);
        }
    }
    QCOMPARE(NamesIn(dir), (std::set<std::string>{"music"}));
    // The existing target keeps its bytes; the source keeps its name.
    w->Separator->setText(" - ");
    WriteMp3(dir / "music/a.mp3", Tag{"T", "A", "", "", "", 0, 0});
    WriteFile(dir / "music/A - T.mp3", "precious");
    w->ListBox1->Assign({dir / "music/a.mp3"});
    w->ListBox1->setItemIndex(0);
    QTest::mouseClick(w->RenameOneBtn, Qt::LeftButton);
    QCOMPARE(ReadFile(dir / "music/A - T.mp3"), std::string("precious"));
    QVERIFY(fs::exists(dir / "music/a.mp3"));
    QCOMPARE(LeftOut(w), (dir / "music/a.mp3") + ": a file named \"" + (dir / "music/A - T.mp3") + "\" exists");
}

void RenameTest::hiddenNamesAreRefused()
{
    TempDir dir;
    WindowHarness w;
    // A new name beginning with "." would hide the file.
    const struct Case {
        const char* Name;
        bool TitleMode;
        Tag TagOf;
        const char* Reason;
    } cases[] = {
        {"empty title in title mode: no name at all", true, Tag{"", "A", "", "", "", 0, 0}, "no title for %T%"},
        {"title \".\" in title mode", true, Tag{".", "", "", "", "", 0, 0}, "the title \".\" cannot be a name"},
        {"title \"..\" in title mode", true, Tag{"..", "", "", "", "", 0, 0}, "the title \"..\" cannot be a name"},
        {"artist beginning with \".\"", false, Tag{"T", ".hidden", "", "", "", 0, 0},
         "the name \".hidden - T\" would begin with \".\""},
    };
    for (const Case& c : cases) {
        const std::string path = dir / "a.mp3";
        WriteMp3(path, c.TagOf);
        const std::string bytes = ReadFile(path);
        w->TitleRb->setChecked(c.TitleMode);
        w->TitArtRb->setChecked(!c.TitleMode);
        w->ListBox1->Assign({path});
        w->ListBox1->setItemIndex(0);
        QTest::mouseClick(w->RenameOneBtn, Qt::LeftButton);
        QVERIFY2(NamesIn(dir) == std::set<std::string>{"a.mp3"}, c.Name);
        QVERIFY2(ReadFile(path) == bytes, c.Name);
        QVERIFY2(w.Entries() == std::vector<std::string>{path}, c.Name);
        QVERIFY2(LeftOut(w) == path + ": " + c.Reason, c.Name);
    }
}

void RenameTest::failuresAreReportedTogether()
{
    TempDir dir;
    WriteMp3(dir / "a.mp3", Tag{"T", "", "", "", "", 0, 0});
    WriteMp3(dir / "b.mp3", Tag{"W", "", "", "", "", 0, 0});  // the name exists
    WriteFile(dir / "W.mp3", "someone's");
    WriteMp3(dir / "c.mp3", Tag{"", "", "", "", "", 0, 0});   // refused: no title
    WriteMp3(dir / "src/d.mp3", Tag{"U", "", "", "", "", 0, 0}); // on a read-only mount
    WriteMp3(dir / "e.mp3", Tag{"V", "", "", "", "", 0, 0});
    ReadOnlyMount readOnly(dir / "src", dir / "ro");
    if (!readOnly.Why.empty())
        QSKIP(("cannot mount a folder read-only here: " + readOnly.Why).c_str());
    WindowHarness w;
    w->TitleRb->setChecked(true);
    const std::vector<std::string> entries = {dir / "a.mp3", dir / "b.mp3", dir / "c.mp3", dir / "ro/d.mp3",
                                              dir / "e.mp3"};
    w->ListBox1->Assign(entries);
    w->ListBox1->setItemIndex(3);
    QTest::mouseClick(w->RenameAllBtn, Qt::LeftButton);
    // The files before, between and after the failures are renamed.
    QCOMPARE(NamesIn(dir), (std::set<std::string>{"T.mp3", "b.mp3", "W.mp3", "c.mp3", "src", "ro", "V.mp3"}));
    QVERIFY(fs::exists(dir / "ro/d.mp3"));
    QCOMPARE(w.Entries(), (std::vector<std::string>{dir / "T.mp3", dir / "b.mp3", dir / "c.mp3", dir / "ro/d.mp3",
                                                    dir / "V.mp3"}));
    QCOMPARE(w->ListBox1->ItemIndex(), 3);
    // The preview names the files left out, each with its reason; what
    // fails in the run is reported in one message after the command.
    QCOMPARE(LeftOut(w), (dir / "b.mp3") + ": a file named \"" + (dir / "W.mp3") + "\" exists\n" + (dir / "c.mp3") +
                             ": no title for %T%");
    QCOMPARE(w.Dialogs.Boxes.size(), std::size_t(1));
    QCOMPARE(w.Warnings().front(), "This file was not renamed:\n" + (dir / "ro/d.mp3") + ": File access denied");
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
