// The settings the window keeps between runs, in a real INI file of the
// test's own (never the user's): written as the user changes them and when
// the window closes, read back by a new window; a missing, unreadable or
// malformed file gives the defaults; an unwritable one is reported once.
#include "WindowHarness.h"

#include "app/MoreTags.h"

#include "ScratchMount.h"
#include "TempDir.h"
#include "app/Placement.h"
#include "platform/Charset.h"
#include "widgets/FlatButton.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>

using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Each call makes a new settings object, so two windows opened on the same path have only the file
// on disk in common. That is what lets a second window stand for the next run of the program.
std::unique_ptr<TSettingsFile> FileAt(const std::string& path)
{
    return std::make_unique<TSettingsFile>(QString::fromStdString(path));
}

// The warning boxes shown so far.
std::vector<std::string> Warnings(const WindowHarness& w)
{
    std::vector<std::string> texts;
    // Boxes of other types are passed over, so a caller that wants silence altogether checks
    // Dialogs.Boxes itself.
    for (const auto& box : w.Dialogs.Boxes)
        if (box.Type == platform::TMsgDlgType::mtWarning)
            texts.push_back(box.Text);
    return texts;
}

// The window at its design size in the centre of the screen: no geometry kept.
bool CentredAtDesignSize(const WindowHarness& w)
{
    // The frame's centre is compared with that of the available area. Integer halving of odd sizes
    // can shift either centre by a pixel, hence the allowance of 2 in all, x and y together.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    return w.Form->size() == w.Form->minimumSize() && (w.Form->frameGeometry().center() - screen.center()).manhattanLength() <= 2;
}

} // namespace

// Every slot is a test of its own. Those that open a window hand it a file in a fresh TempDir, so
// no test finds what another has stored.
class SettingsTest : public QObject {
    Q_OBJECT
private slots:
    void writtenAndReadBackByANewWindow();
    void defaultsForAMissingUnreadableOrMalformedFile();
    void malformedFileKeptOnceAndReplacedSilently();
    void unwritableInPlaceOfAFolderReportedOnce();
    void readOnlyMountReportedOnce();
    void linkToADeviceOrAFifoNeitherReadNorWritten();
    void keptGeometryFitsTheMinimumAndTheScreen();
    void fitToScreens();
    void userFileInTheConfigurationFolder();
};

// The first window lives in an inner block and is closed and destroyed before the file is checked
// as text and the second window opens. The second window can know the changes only by way of that
// file.
void SettingsTest::writtenAndReadBackByANewWindow()
{
    TempDir dir;
    // The folders above the file are not created here, unlike the three below, so the first write
    // has to make them itself.
    const std::string conf = dir / "config/Trackmill/Trackmill.conf";
    std::filesystem::create_directories(dir / "Music");
    std::filesystem::create_directories(dir / "Lists");
    std::filesystem::create_directories(dir / "Scan");
    {
        WindowHarness w(FileAt(conf));
        QVERIFY(!std::filesystem::exists(conf)); // nothing written before a change
        // Without the selection the typed text would join the default separator instead of
        // replacing it.
        w->Separator->selectAll();
        QTest::keyClicks(w->Separator, "_+_");
        // Each change by the user is written at once.
        QVERIFY(ReadFile(conf).find("Separator=_+_") != std::string::npos);
        QTest::mouseClick(w->TitleRb, Qt::LeftButton);
        QTest::mouseClick(w->ckDrive, Qt::LeftButton);
        QTabBar* tabs = w->PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet2);
        // The position in the menu equals the charset number: action 4 is triggered here, and
        // TagCharset() is expected to be 4 in the second window.
        w->ID3v1Charset->menu()->actions().at(4)->trigger(); // Windows-1251
        QVERIFY(ReadFile(conf).find("ID3v1Charset=Windows-1251") != std::string::npos);
        w->AlsoWriteID3v2->trigger();
        w->ID3v24->trigger();
        w->AlsoWriteID3v1Item->trigger();
        w->KeepMTimes->trigger();
        w->MoreTags1->trigger();

        // Answers are queued before the handler runs, because the dialog takes its answer while
        // the handler is at work. The file a.mp3 is never made; what counts later is its folder,
        // Music.
        w.Dialogs.OpenFiles.push_back(dir / "Music/a.mp3");
        w->AddBtnClick(w->AddBtn);
        w.Dialogs.SaveFiles.push_back(dir / "Lists/out.txt");
        w->Saveastext1Click(w->Saveastext1);
        w.Dialogs.Folders.push_back(dir / "Scan");
        w->ScanDirClick(w->ScanDir);
        QCOMPARE(w.Dialogs.FolderStarts.front(), std::string()); // no folder at first
        // The rectangle must be one the next window can take over unchanged. 650 is wider than the
        // minimum width of 567; a narrower one would come back widened and fail the comparison
        // below.
        w.Form->setGeometry(40, 30, 650, 480);
        w.Form->close();
        QVERIFY(w.Dialogs.Boxes.empty());
    }
    // The texts are searched as they stand in the file. Single keys may be anywhere, but the
    // [Tags] text spans five lines and so fixes their order too: a new key sorted in among them
    // has to be added here.
    const std::string written = ReadFile(conf);
    for (const char* line : {"[Build]\nIncludeDriveLetter=false\n", "Mode=Title\n", "Separator=_+_\n",
                             "Geometry=@Rect(40 30 650 480)\n", "Maximized=false\n", "Page=About\n",
                             "MoreTags=true\n",
                             "[Tags]\nAlsoWriteID3v1=true\nAlsoWriteID3v2=true\nID3v1Charset=Windows-1251\n"
                             "KeepModificationTimes=true\nNewID3v2Version=2.4\n"})
        QVERIFY2(written.find(line) != std::string::npos, line);

    WindowHarness w(FileAt(conf));
    QCOMPARE(w->Separator->text(), QString("_+_"));
    QVERIFY(w->TitleRb->isChecked());
    QVERIFY(!w->TitArtRb->isChecked());
    QVERIFY(!w->ckDrive->isChecked());
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet2);
    QCOMPARE(w.Form->geometry(), QRect(40, 30, 650, 480));
    QCOMPARE(platform::TagCharset(), 4);
    QVERIFY(w->ID3v1Charset->menu()->actions().at(4)->isChecked());
    QVERIFY(w->AlsoWriteID3v2->isChecked());
    QVERIFY(w->ID3v24->isChecked() && !w->ID3v23->isChecked());
    QVERIFY(w->AlsoWriteID3v1Item->isChecked() && w->AlsoWriteID3v1);
    QVERIFY(w->KeepMTimes->isChecked());
    QVERIFY(w->MoreTags1->isChecked());
    // The extra window may appear only once events are handled, so the check is repeated until it
    // holds or times out. The pointer is tested first as it may still be null.
    QTRY_VERIFY(w->MoreTags && w->MoreTags->isVisible());
    // Each dialog starts in the folder it was last used in.
    w->AddBtnClick(w->AddBtn);
    // No answer is queued this time; only the start folder recorded with the request matters.
    QCOMPARE(w.Dialogs.FileRequests.back().InitialDir, dir / "Music");
    w->Saveastext1Click(w->Saveastext1);
    QCOMPARE(w.Dialogs.FileRequests.back().InitialDir, dir / "Lists");
    w->ScanDirClick(w->ScanDir);
    QCOMPARE(w.Dialogs.FolderStarts.back(), dir / "Scan");
}

// Every case opens a window on one kind of bad file and expects the defaults from every group of
// settings, with no box shown.
void SettingsTest::defaultsForAMissingUnreadableOrMalformedFile()
{
    struct Case {
        const char* Name;
        const char* Content; // nullptr: no file; "/": a folder in its place
        bool TitleMode;      // the one value of "one good value" that stands
    };
    // Broken syntax and bad values are treated differently. A section left open discards the whole
    // file, even the Mode=Title that stands before it, so TitleMode is false there. In a
    // well-formed file each value is judged alone, so Mode=Title holds in the last case.
    const Case cases[] = {
        {"missing", nullptr, false},
        {"a folder in its place", "/", false},
        {"binary bytes", "\xff\xfe\x01\x02[[[", false},
        {"a section never closed, good values in it", "[Rename\nMode=Title\nSeparator=_\n", false},
        {"good values, then a broken section", "[Rename]\nMode=Title\nSeparator=_\n[Build\n", false},
        {"values of the wrong kind",
         "[Rename]\nMode=Banana\nSeparator=a, b\n[Build]\nIncludeDriveLetter=maybe\n"
         "[Window]\nPage=7\nGeometry=hello\nMaximized=2\n[Folders]\nOpen=relative/dir\n"
         "[Tags]\nID3v1Charset=UTF-8\nAlsoWriteID3v2=yes\nAlsoWriteID3v1=on\nNewID3v2Version=3\n",
         false},
        {"one good value among bad ones", "[Rename]\nMode=Title\n[Build]\nIncludeDriveLetter=1\n", true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string conf = dir / "Trackmill.conf";
        // The string_view makes this a comparison of characters; two plain pointers would be
        // compared by address. The null test has to come first, since a string_view cannot be
        // built from null.
        if (c.Content && std::string_view(c.Content) == "/")
            std::filesystem::create_directories(conf);
        else if (c.Content)
            WriteFile(conf, c.Content);
        WindowHarness w(FileAt(conf));
        QVERIFY2(w->Separator->text() == QString(" - ") || c.TitleMode, c.Name);
        QVERIFY2(w->TitleRb->isChecked() == c.TitleMode, c.Name);
        QVERIFY2(w->TitArtRb->isChecked() != c.TitleMode, c.Name);
        QVERIFY2(w->ckDrive->isChecked(), c.Name);
        QVERIFY2(w->PageControl1->currentWidget() == w->TabSheet1, c.Name);
        QVERIFY2(platform::TagCharset() == platform::csWindows1252, c.Name);
        QVERIFY2(!w->AlsoWriteID3v2->isChecked() && w->ID3v23->isChecked(), c.Name);
        QVERIFY2(!w->AlsoWriteID3v1, c.Name);
        QVERIFY2(CentredAtDesignSize(w), c.Name);
        w->AddBtnClick(w->AddBtn);
        // This also covers the stored Open=relative/dir: a folder that is not absolute is dropped,
        // not passed on to the dialog.
        QVERIFY2(w.Dialogs.FileRequests.back().InitialDir.empty(), c.Name);
        QVERIFY2(w.Dialogs.Boxes.empty(), c.Name); // reading reports nothing
    }
}

void SettingsTest::malformedFileKeptOnceAndReplacedSilently()
{
    struct Case {
        const char* Name;
        // A std::string with an explicit length, because the random bytes have a zero in second
        // place, where a C string would end.
        std::string Content;
    } cases[] = {
        {"random bytes", std::string("\x8f\x00\xc3[\x1b]=\xff\n\x07[[\x00", 12)},
        {"a section never closed", "[Rename\nMode=Title\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string conf = dir / "Trackmill.conf";
        WriteFile(conf, c.Content);
        // An earlier copy is already there, so the check below shows that it is replaced and not
        // kept under a further name.
        WriteFile(conf + ".bad", "an older one");
        {
            WindowHarness w(FileAt(conf));
            // The defaults, and the file kept beside under one name.
            QVERIFY2(w->TitArtRb->isChecked(), c.Name);
            QVERIFY2(ReadFile(conf + ".bad") == c.Content, c.Name);
            // The first change writes a new file without a word, and so
            // does the close.
            QTest::mouseClick(w->TitleRb, Qt::LeftButton);
            QVERIFY2(ReadFile(conf).find("Mode=Title") != std::string::npos, c.Name);
            w.Form->close();
            QVERIFY2(w.Dialogs.Boxes.empty(), c.Name);
            QVERIFY2(!w->Settings()->FailureReported(), c.Name);
        }
        // The file is well formed now, so this window must read it and leave the copy alone: the
        // copy still holds the malformed bytes, not the new settings.
        WindowHarness again(FileAt(conf));
        QVERIFY2(again->TitleRb->isChecked(), c.Name);
        QVERIFY2(ReadFile(conf + ".bad") == c.Content, c.Name);
        // Exactly two entries, the settings file and its copy. A temporary or lock file left
        // behind would make it three.
        QVERIFY2(std::distance(std::filesystem::directory_iterator(dir.Path()), {}) == 2, c.Name);
    }
}

namespace {

// Two changes and a close: one warning naming the file; the window goes on.
void ExpectOneReport(WindowHarness& w, const std::string& conf)
{
    // Both clicks try to write and fail, and only the first may report it. A failed check in this
    // helper returns from the helper alone; the calling test is marked as failed but goes on.
    QTest::mouseClick(w->ckDrive, Qt::LeftButton);
    QTest::mouseClick(w->TitleRb, Qt::LeftButton);
    QVERIFY(w->Settings()->FailureReported());
    w->ListBox1->Add("/music/a.mp3");
    w.Form->close();
    // Collected after the close, so a second warning raised by the write at closing would be
    // counted as well. The size check must stay ahead of warnings[0], as it returns when the list
    // is empty.
    const auto warnings = Warnings(w);
    QCOMPARE(warnings.size(), std::size_t(1));
    QVERIFY(warnings[0].find(conf) != std::string::npos);
    QVERIFY(w.Errors().empty());
    QCOMPARE(w.Entries(), std::vector<std::string>{"/music/a.mp3"});
}

} // namespace

// A folder can neither be opened for writing nor be replaced by renaming a file onto it. Unlike
// permission bits, this stops root too, so the test works under any user.
void SettingsTest::unwritableInPlaceOfAFolderReportedOnce()
{
    TempDir dir;
    const std::string conf = dir / "Trackmill.conf";
    std::filesystem::create_directories(conf);
    WindowHarness w(FileAt(conf));
    ExpectOneReport(w, conf);
    QVERIFY(std::filesystem::is_directory(conf));
}

void SettingsTest::readOnlyMountReportedOnce()
{
    TempDir dir;
    std::filesystem::create_directories(dir / "config");
    // Declared after dir and therefore destroyed before it, so the mount object is gone when the
    // temporary folder is cleared away.
    testsupport::ScratchMount mount(dir / "config", 1 << 20);
    if (!mount.Mounted())
        QSKIP(mount.WhyNot().c_str());
    const std::string conf = dir / "config/Trackmill.conf";
    const std::string stored = "[Rename]\nSeparator=_x_\n";
    // The file has to be stored before the remount, since nothing can be written there afterwards.
    WriteFile(conf, stored);
    QVERIFY2(mount.MakeReadOnly(), "cannot remount the folder read-only");

    WindowHarness w(FileAt(conf));
    QCOMPARE(w->Separator->text(), QString("_x_")); // read as usual
    ExpectOneReport(w, conf);
    QCOMPARE(ReadFile(conf), stored);
}

// A settings file that is a link to a device node (a scratch one, made here)
// is never written through, and one that is a FIFO never holds the window.
void SettingsTest::linkToADeviceOrAFifoNeitherReadNorWritten()
{
    // Opening a FIFO for reading normally blocks until a writer comes. A window that tried it
    // would hang here, so reaching the next check is itself part of the test.
    TempDir dir;
    const std::string fifo = dir / "fifo.conf";
    QCOMPARE(::mkfifo(fifo.c_str(), 0644), 0);
    {
        WindowHarness w(FileAt(fifo)); // opens at once with the defaults
        QCOMPARE(w->Separator->text(), QString(" - "));
        ExpectOneReport(w, fifo);
        QVERIFY(std::filesystem::is_fifo(fifo));
    }
    // The FIFO half has already run by now; the skip leaves out only the device half.
    if (::geteuid() != 0)
        QSKIP("needs root to make a device node");
    const std::string device = dir / "zero", conf = dir / "Trackmill.conf";
    QCOMPARE(::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 5)), 0);
    // The link's target is relative and resolves in the link's own folder, so it leads to the node
    // made just above.
    std::filesystem::create_symlink("zero", conf);
    WindowHarness w(FileAt(conf));
    ExpectOneReport(w, conf);
    struct stat st {};
    // lstat looks at the node itself. Together with the link check below it shows that neither was
    // swapped for a regular file, as saving by renaming a new file into place would do.
    QCOMPARE(::lstat(device.c_str(), &st), 0);
    QVERIFY(S_ISCHR(st.st_mode));
    QVERIFY(std::filesystem::is_symlink(conf));
}

void SettingsTest::keptGeometryFitsTheMinimumAndTheScreen()
{
    // The offscreen screen, no window frame.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const int sw = screen.width(), sh = screen.height();
    // The largest size expected back unchanged is 700 by 500; on a smaller screen the cases below
    // would fail for no fault of the window.
    QVERIFY(sw >= 700 && sh >= 500);
    TempDir dir;
    const std::string conf = dir / "Trackmill.conf";
    QSize design;
    {
        WindowHarness w(FileAt(conf));
        design = w.Form->minimumSize();
    }
    QCOMPARE(design.width(), 567);
    struct Case {
        const char* Name;
        const char* Geometry;
        // An invalid size, as {} gives, stands for a window that fills the screen.
        QSize Size;
        QPoint Place; // (-1, -1): anywhere on the screen; (-2, -2): centred
    };
    // A size below the minimum grows where it is: 100 by 80 at (30, 40) takes the design size and
    // keeps its corner. A place off every screen is given up but the size is kept, so 600 by 500
    // comes back centred.
    const Case cases[] = {
        {"larger, on the screen", "@Rect(20 10 700 500)", {700, 500}, {20, 10}},
        {"smaller than the design", "@Rect(30 40 100 80)", design, {30, 40}},
        {"off the screens there are", "@Rect(3000 -2000 600 500)", {600, 500}, {-2, -2}},
        {"partly off the screen", "@Rect(500 400 600 500)", {600, 500}, {-1, -1}},
        {"larger than the screen", "@Rect(-50 -50 3000 2000)", {}, {-1, -1}},
    };
    for (const Case& c : cases) {
        // The whole file is overwritten, so nothing the window before it may have stored reaches
        // this case.
        WriteFile(conf, std::string("[Window]\nGeometry=") + c.Geometry + "\n");
        WindowHarness w(FileAt(conf));
        const QRect frame = w.Form->frameGeometry();
        QVERIFY2(screen.contains(frame), c.Name);
        if (c.Size.isValid())
            QVERIFY2(w.Form->size() == c.Size, c.Name);
        else // as large as the screen, frame included
            QVERIFY2(frame.size() == screen.size(), c.Name);
        // Negative values are markers here, so a case cannot expect a real place with a negative
        // x.
        if (c.Place.x() >= 0)
            QVERIFY2(w.Form->geometry().topLeft() == c.Place, c.Name);
        if (c.Place.x() == -2)
            QVERIFY2((frame.center() - screen.center()).manhattanLength() <= 2, c.Name);
        QCOMPARE(w.Form->minimumSize(), design);
    }
}

// The function is called directly with invented screens and margins, which allows a second screen
// and a window frame that the offscreen platform does not offer.
void SettingsTest::fitToScreens()
{
    // Two screens side by side, the second spanning x from 1920 up to 3200. The first in the list
    // serves as the primary one, on which a window from a vanished screen is centred.
    const QList<QRect> screens = {{0, 0, 1920, 1050}, {1920, 0, 1280, 1024}};
    const QSize minimum(567, 437);
    // Left, top, right and bottom; the 28 is the title bar.
    const QMargins frame(2, 28, 2, 2);
    struct Case {
        const char* Name;
        // Both rectangles are without the frame, while it is the window with its frame that has to
        // fit the screen.
        QRect Kept;
        QRect Expected;
    };
    // Past the right edge: 3200 - 2 - 800 gives x = 2398. Screen gone: with its frame the window
    // is 804 by 630, so x = (1920 - 804) / 2 + 2 = 560 and y = (1050 - 630) / 2 + 28 = 238. Larger
    // than its screen: 1280 - 4 = 1276 by 1024 - 30 = 994, on the second screen because it covers
    // more of that one.
    const Case cases[] = {
        {"inside the primary screen", {100, 100, 800, 600}, {100, 100, 800, 600}},
        {"inside the second screen", {2000, 100, 800, 600}, {2000, 100, 800, 600}},
        {"below the minimum", {100, 100, 300, 200}, {100, 100, 567, 437}},
        {"the title bar above the screen", {100, 0, 800, 600}, {100, 28, 800, 600}},
        {"mostly on the second screen, past its right edge", {2600, 100, 800, 600}, {2398, 100, 800, 600}},
        {"on a screen that is gone", {4000, 100, 800, 600}, {560, 238, 800, 600}},
        {"larger than its screen", {1900, 0, 2000, 1200}, {1922, 28, 1276, 994}},
    };
    for (const Case& c : cases)
        QVERIFY2(FitToScreens(c.Kept, minimum, screens, frame) == c.Expected, c.Name);
    // A minimum larger than the screen wins; the window starts at its corner.
    QCOMPARE(FitToScreens({500, 500, 100, 100}, {3000, 2000}, {{0, 0, 1920, 1050}}, frame),
             QRect(2, 28, 3000, 2000));
    // No screens at all: the kept place, at least the minimum.
    QCOMPARE(FitToScreens({5, 6, 100, 100}, minimum, {}, frame), QRect(5, 6, 567, 437));
}

// Only the path is asked for; no window is opened on this file, so nothing is read from it or
// written to it here.
void SettingsTest::userFileInTheConfigurationFolder()
{
    // The test's own configuration folder (set by the build), as for the
    // user's ~/.config.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // An unset variable would mean the fallback to the real ~/.config, so the test stops here
    // instead of comparing against a path that begins with nothing.
    QVERIFY(!config.isEmpty());
    QCOMPARE(TSettingsFile::UserFile()->Path(), config + "/Trackmill/Trackmill.conf");
}

// Supplies main with the application object the widgets need. The moc include has to follow the
// class, because a Q_OBJECT class declared in a .cpp file gets its generated code through it.
QTEST_MAIN(SettingsTest)
#include "SettingsTest.moc"
