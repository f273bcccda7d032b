// Long commands of the main window (offscreen): progress in the count box,
// Esc and the Cancel button stopping a folder load, Calculate, Build and
// Rename All midway with the done part kept, the commands that change the
// list or the files disabled meanwhile, and calls that wait for the end.
#include "AppFixtures.h"
#include "WindowHarness.h"

#include "platform/Pump.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>

#include "widgets/FlatButton.h"

#include <filesystem>

using appfixtures::Tag;
using appfixtures::WriteMp3;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;
namespace fs = std::filesystem;

namespace {

// Binds the pump for one scope: `hook` runs at every pump of the command.
struct PumpHook {
    explicit PumpHook(std::function<void()> hook) : Previous(platform::SetPumpHook(std::move(hook))) {}
    ~PumpHook() { platform::SetPumpHook(std::move(Previous)); }
    std::function<void()> Previous;
};

// The number of files a "Stopped after N of M files" text names as done;
// -1 when the text is not of that form for `total`.
int StoppedAt(const QString& text, int total)
{
    static const QRegularExpression pattern(QStringLiteral("^Stopped after (\\d+) of (\\d+) files$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch() || match.captured(2).toInt() != total)
        return -1;
    return match.captured(1).toInt();
}

// `count` tagged files in `folder`: titles T0, T1, ..., artist "A".
std::vector<std::string> TaggedFiles(const std::string& folder, int count)
{
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string path = folder + "/f" + std::to_string(i) + ".mp3";
        WriteMp3(path, Tag{"T" + std::to_string(i), "A", "", "", "", 0, 0});
        paths.push_back(path);
    }
    return paths;
}

} // namespace

class LongCommandTest : public QObject {
    Q_OBJECT
private slots:
    void countsHaveThousandsSeparators();
    void cancelAFolderLoad();
    void commandsAreDisabledWhileOneRuns();
    void cancelACalculate();
    void cancelABuildKeepsTheOldPlaylist();
    void cancelARenameAll();
    void cancelABatchWrite();
    void waitingCallsRunAfterTheCommand();
};

void LongCommandTest::countsHaveThousandsSeparators()
{
    // LC_ALL=C: the locale has no separator, ',' stands in.
    const struct {
        std::int64_t Done, Total;
        const char* Text;
    } cases[] = {
        {0, 3, "Stopped after 0 of 3 files"},
        {999, 1000, "Stopped after 999 of 1,000 files"},
        {1204, 5000, "Stopped after 1,204 of 5,000 files"},
        {999999, 1000000, "Stopped after 999,999 of 1,000,000 files"},
        {1204, -1, "Stopped after 1,204 files"},
    };
    for (const auto& c : cases)
        QCOMPARE(TLongCommand::StoppedText(c.Done, c.Total), QString(c.Text));
}

void LongCommandTest::cancelAFolderLoad()
{
    // Four folders of three files; the load is stopped as it enters the
    // second: the three files of the first are listed.
    const struct {
        const char* Name;
        std::function<void(WindowHarness&)> Stop;
    } cases[] = {
        {"Esc", [](WindowHarness& w) { QTest::keyClick(w->ListBox1, Qt::Key_Escape); }},
        {"Cancel button", [](WindowHarness& w) { QTest::mouseClick(w->CancelBtn, Qt::LeftButton); }},
        {"closing the window", [](WindowHarness& w) { w.Form->close(); }},
    };
    for (const auto& c : cases) {
        TempDir dir;
        WindowHarness w;
        w->LongCommand.setPumpEvery({});
        for (int d = 0; d < 4; ++d)
            for (int f = 0; f < 3; ++f)
                WriteFile(dir / ("music/d" + std::to_string(d) + "/s" + std::to_string(f) + ".mp3"), "x");
        w->ListBox1->Assign({"old"});
        const QString second = QString::fromStdString(dir / "music/d1");
        bool stopped = false;
        PumpHook hook([&] {
            if (!stopped && w->CountLbl->text() == second) {
                stopped = true;
                c.Stop(w);
            }
        });
        w.Dialogs.Folders = {dir / "music", dir / "music"};
        w->ScanDir->trigger();
        QVERIFY2(stopped, c.Name);
        QVERIFY2(w->CountLbl->text() == QString("Stopped after 3 files"), c.Name);
        QCOMPARE(w.Entries(), (std::vector<std::string>{dir / "music/d0/s0.mp3", dir / "music/d0/s1.mp3",
                                                        dir / "music/d0/s2.mp3"}));
        QVERIFY(!w->CancelBtn->isVisible());

        // The next load runs to its end.
        w->ScanDir->trigger();
        QVERIFY2(w->CountLbl->text() == QString("Found 12 files"), c.Name);
        QVERIFY(w.Errors().empty());
    }
}

void LongCommandTest::commandsAreDisabledWhileOneRuns()
{
    TempDir dir;
    WindowHarness w;
    w->LongCommand.setPumpEvery({}); // a pump at every file
    WriteFile(dir / "music/a.mp3", "x");
    WriteFile(dir / "music/b.mp3", "x");
    std::vector<QObject*> locked = {
        w->Openlist1, w->ScanDir, w->Delete1, w->Rename1, w->RenameAll1, w->WriteID3Tag1, w->N2, w->Shuffle1,
        w->Calculate1, w->Build1, w->Saveastext1, w->AddBtn, w->DeleteBtn, w->ClearBtn, w->ShuffleBtn,
        w->RenameOneBtn, w->RenameAllBtn, w->RxSpeedButton3, w->RxSpeedButton4, w->CalculateBtn, w->WriteID,
        w->Undo1, w->Redo1};
    // Selecting, scrolling, the tag boxes, the player panel and closing stay.
    const std::vector<QObject*> free = {w->ListBox1, w->TitleEdit, w->ckOn, w->RxSpeedButton9, w->RxSpeedButton1,
                                        w->Close2};
    const auto enabled = [](QObject* o) {
        if (auto* action = qobject_cast<QAction*>(o))
            return action->isEnabled();
        return static_cast<QWidget*>(o)->isEnabled();
    };
    w->ListBox1->Assign({"x", "y"});
    // A step to undo and one to redo.
    w->Shuffle1->trigger();
    w->Shuffle1->trigger();
    w->Undo1->trigger();
    w->ListBox1->setItemIndex(0);
    int seen = 0;
    const std::size_t sent = w.Link->Messages.size();
    PumpHook hook([&] {
        if (seen++ > 0)
            return;
        for (QObject* o : locked)
            QVERIFY2(!enabled(o), qPrintable(o->objectName()));
        for (QObject* o : free)
            QVERIFY2(enabled(o), qPrintable(o->objectName()));
        QVERIFY(w->CancelBtn->isVisible());
        // Nothing changes the list under the command: Delete in the list,
        // a drop, a second long command asked for directly.
        QTest::keyClick(w->ListBox1, Qt::Key_Delete);
        QCOMPARE(w->ListBox1->Count(), 2);
        QVERIFY(!w->ListBox1DragOver(w->ListBox1, w->ListBox1, 1, 1));
        w->CalculateBtnClick(w->CalculateBtn);
        w->RenameAllBtnClick(w->RenameAllBtn);
        QCOMPARE(w.Link->Messages.size(), sent);
    });
    w.Dialogs.Folders = {dir / "music"};
    w->ScanDir->trigger();
    QVERIFY(seen > 0);
    QCOMPARE(w->CountLbl->text(), QString("Found 2 files"));
    // The folder load is the step to undo now; nothing to redo.
    QVERIFY(!w->Redo1->isEnabled());
    locked.pop_back();
    for (QObject* o : locked)
        QVERIFY2(enabled(o), qPrintable(o->objectName()));
    QVERIFY(!w->CancelBtn->isVisible());
    // Esc does nothing when no command runs.
    QTest::keyClick(w->ListBox1, Qt::Key_Escape);
    QCOMPARE(w->CountLbl->text(), QString("Found 2 files"));
}

void LongCommandTest::cancelACalculate()
{
    TempDir dir;
    WindowHarness w;
    w->LongCommand.setPumpEvery({}); // a pump at every file
    fs::create_directories(dir / "music");
    w->ListBox1->Assign(TaggedFiles(dir / "music", 5));
    w->CountLbl->setText("before");
    std::vector<QString> shown;
    int pumps = 0;
    PumpHook hook([&] {
        shown.push_back(w->CountLbl->text());
        ++pumps;
        if (pumps == 2)
            w.ClickEntry(4); // selecting goes on working
        if (pumps == 3)
            QTest::mouseClick(w->CancelBtn, Qt::LeftButton);
    });
    w->Calculate1->trigger();
    QCOMPARE(shown.front(), QString("Reading 0 of 5 files"));
    const int done = StoppedAt(w->CountLbl->text(), 5);
    QVERIFY2(done > 0 && done < 5, qPrintable(w->CountLbl->text()));
    QCOMPARE(w->TitleEdit->text(), QString("T4"));
    QVERIFY(w.Errors().empty());
}

void LongCommandTest::cancelABuildKeepsTheOldPlaylist()
{
    TempDir dir;
    WindowHarness w;
    w->LongCommand.setPumpEvery({}); // a pump at every file
    fs::create_directories(dir / "music");
    const std::vector<std::string> files = TaggedFiles(dir / "music", 4);
    w->ListBox1->Assign(files);
    const std::string playlist = dir / "list.m3u";
    w.Dialogs.SaveFiles = {playlist};
    w->Build1->trigger();
    const std::string written = ReadFile(playlist);
    QVERIFY(!written.empty());
    const mpegaudio::TMPEGAudioList* audioList = w->AudioList.get();
    w->CountLbl->setText("before");

    // Without drive letters a build rewrites the list too: a stopped one
    // changes neither the list nor the file, nor what the last build left.
    w->ckDrive->setChecked(false);
    int pumps = 0;
    PumpHook hook([&] {
        if (++pumps == 2)
            QTest::keyClick(w->ListBox1, Qt::Key_Escape);
    });
    const struct {
        const char* Name;
        std::string Target;
    } cases[] = {{"over the last playlist", playlist}, {"a new playlist", dir / "new.m3u"}};
    for (const auto& c : cases) {
        pumps = 0;
        w.Dialogs.SaveFiles = {c.Target};
        w->RxSpeedButton3->click();
        const int done = StoppedAt(w->CountLbl->text(), 4);
        QVERIFY2(done > 0 && done < 4, c.Name);
        QCOMPARE(ReadFile(playlist), written);
        QVERIFY2(!fs::exists(dir / "new.m3u"), c.Name);
        QCOMPARE(w.Entries(), files);
        QCOMPARE(w->AudioList.get(), audioList);
        QCOMPARE(w->LastPlaylist, playlist);
    }
    QVERIFY(w.Errors().empty());
}

void LongCommandTest::cancelARenameAll()
{
    TempDir dir;
    WindowHarness w;
    w->LongCommand.setPumpEvery({}); // a pump at every file
    fs::create_directories(dir / "music");
    const std::vector<std::string> files = TaggedFiles(dir / "music", 5);
    w->ListBox1->Assign(files);
    w->CountLbl->setText("before");
    // Cancelled while the preview reads the files: nothing changes, nothing
    // is shown.
    int pumps = 0, cancelAt = 3;
    PumpHook hook([&] {
        if (++pumps == cancelAt)
            QTest::mouseClick(w->CancelBtn, Qt::LeftButton);
    });
    w->RenameAllBtn->click();
    QVERIFY(w.Dialogs.Previews.empty());
    QCOMPARE(w.Entries(), files);
    QCOMPARE(StoppedAt(w->CountLbl->text(), 5), 2);

    // Cancelled while the files are renamed: the preview read all five (a
    // pump each) first.
    w->CountLbl->setText("before");
    pumps = 0;
    cancelAt = 5 + 3;
    w->RenameAllBtn->click();
    QCOMPARE(w.Dialogs.Previews.size(), std::size_t(1));
    const int done = StoppedAt(w->CountLbl->text(), 5);
    QVERIFY2(done > 0 && done < 5, qPrintable(w->CountLbl->text()));
    // The files done carry their new names and their entries follow them;
    // the others are untouched.
    for (int i = 0; i < 5; ++i) {
        const std::string renamed = dir / ("music/A - T" + std::to_string(i) + ".mp3");
        const std::string expected = i < done ? renamed : files[static_cast<std::size_t>(i)];
        QCOMPARE(w.Entries()[static_cast<std::size_t>(i)], expected);
        QVERIFY(fs::exists(expected));
        QCOMPARE(fs::exists(files[static_cast<std::size_t>(i)]), i >= done);
    }
    QVERIFY(w.Warnings().empty());

    // Run to its end, the box gets back what it showed.
    w->CountLbl->setText("before");
    pumps = 100;
    w->RenameAllBtn->click();
    QCOMPARE(w->CountLbl->text(), QString("before"));
    QVERIFY(fs::exists(dir / "music/A - T4.mp3"));
}

void LongCommandTest::cancelABatchWrite()
{
    TempDir dir;
    WindowHarness w;
    w->LongCommand.setPumpEvery({});
    fs::create_directories(dir / "music");
    const std::vector<std::string> files = TaggedFiles(dir / "music", 5);
    w->ListBox1->Assign(files);
    w.ClickEntry(0);
    QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, Qt::ShiftModifier, w.EntryPoint(4));
    QTRY_COMPARE(w->ListBox1->SelectedRows().size(), std::size_t(5));
    w->AlbumEdit->setFocus();
    QTest::keyClicks(w->AlbumEdit, "New");
    w->CountLbl->setText("before");
    int pumps = 0;
    PumpHook hook([&] {
        if (w->LongCommand.Running() && ++pumps == 3)
            QTest::keyClick(w->ListBox1, Qt::Key_Escape);
    });
    w.Dialogs.Replies.push_back(platform::mrYes);
    w->WriteID->click();
    const int done = StoppedAt(w->CountLbl->text(), 5);
    QVERIFY2(done > 0 && done < 5, qPrintable(w->CountLbl->text()));
    // The files done carry the new album in their ID3v1 block, the others
    // their old bytes.
    for (int i = 0; i < 5; ++i) {
        const std::string bytes = ReadFile(files[static_cast<std::size_t>(i)]);
        const std::string album = bytes.substr(bytes.size() - 128 + 63, 30);
        QCOMPARE(album == appfixtures::Field("New", 30), i < done);
        QCOMPARE(album == std::string(30, '\0'), i >= done);
    }
    QVERIFY(w.Warnings().empty());
}

void LongCommandTest::waitingCallsRunAfterTheCommand()
{
    TempDir dir;
    WindowHarness w;
    w->LongCommand.setPumpEvery({}); // a pump at every file
    WriteFile(dir / "music/a.mp3", "x");
    WriteFile(dir / "music/b.mp3", "x");
    // With no command running a call runs at once.
    bool ran = false;
    w->WhenIdle([&] { ran = true; });
    QVERIFY(ran);

    // Calls arriving during a load wait for its end, then add to what the
    // load listed, in their order; a later launch's hand-over among them
    // (its folder is scanned then, as a command of its own).
    WriteFile(dir / "other/c.mp3", "x");
    std::vector<std::string> during;
    PumpHook hook([&] {
        if (!during.empty() || w->CountLbl->text() != QString::fromStdString(dir / "music"))
            return;
        during = w.Entries();
        w->WhenIdle([&] { w->ListBox1->Add("/handed/one.mp3"); });
        w->WhenIdle([&] { w->ListBox1->Add("/handed/two.mp3"); });
        w->HandOver1Open(nullptr, {dir / "other"}, "");
    });
    w->ListBox1->Assign({"old"});
    w.Dialogs.Folders = {dir / "music"};
    w->ScanDir->trigger();
    QCOMPARE(during, std::vector<std::string>{"old"});
    QCOMPARE(w.Entries(), (std::vector<std::string>{dir / "music/a.mp3", dir / "music/b.mp3"}));
    QTRY_VERIFY(!w->Inserting());
    QCOMPARE(w.Entries(), (std::vector<std::string>{dir / "music/a.mp3", dir / "music/b.mp3", "/handed/one.mp3",
                                                    "/handed/two.mp3", dir / "other/c.mp3"}));
    // The count box gives the list's count, not the last folder's.
    QCOMPARE(w->CountLbl->text(), QString("5 files"));
}

QTEST_MAIN(LongCommandTest)
#include "LongCommandTest.moc"
