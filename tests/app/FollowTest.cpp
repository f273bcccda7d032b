// Follow (the Playlist menu's check item) against a recording player link,
// driven through the real widgets (offscreen): the list selects the file
// the player's readings name, appends one it lacks, gives one message for a
// player that names no file, and never throws away an edit.
#include "AppFixtures.h"
#include "WindowHarness.h"

#include "widgets/FlatButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using testsupport::TempDir;

namespace {

// Three tagged files in the list, one outside it, and a running player
// found through "On"; its meter ticks are run by hand.
struct FollowWindow : WindowHarness {
    TempDir Dir;
    std::vector<std::string> Files;
    std::string Outside;

    FollowWindow()
    {
        std::filesystem::create_directory(Dir / "other");
        for (const char* name : {"one", "two", "three"}) {
            Files.push_back(Dir / (std::string(name) + ".mp3"));
            appfixtures::WriteMp3(Files.back(), Tagged(name));
        }
        Outside = Dir / "other/four.mp3";
        appfixtures::WriteMp3(Outside, Tagged("four"));
        Parts->ListBox1->Assign(Files);
        Link->WindowExists = false; // "On" starts the player and finds it
        Link->OpenCommand = "\"/opt/player/winamp\" \"%1\"";
        QTest::mouseClick(Parts->ckOn, Qt::LeftButton);
        Parts->setRxTimerList1Active(false);            // ticks by hand
        Link->ClearRecords();
    }
    static appfixtures::Tag Tagged(const std::string& name)
    {
        appfixtures::Tag tag;
        tag.Title = "Title " + name;
        tag.Artist = "Artist " + name;
        return tag;
    }
    void Plays(const std::string& path) const { Link->PlayingFileReply = {TPlayingFileState::pfFile, path}; }
    void Tick() const { Parts->VuMeterTimerTimer(Parts->VuMeterTimer); }
    void SetFollow(bool on) const
    {
        if (Parts->Follow1->isChecked() != on)
            Parts->Follow1->trigger();
    }
    int Selected() const { return Parts->ListBox1->ItemIndex(); }
    int PositionQueries() const
    {
        int n = 0;
        for (const auto& m : Link->Messages)
            n += m.Msg == WM_USER && m.LParam == ipcGetOutputTime;
        return n;
    }
};

} // namespace

class FollowTest : public QObject {
    Q_OBJECT
private slots:
    void followsTrackChangesAndAppendsWhatTheListLacks();
    void aFollowSelectionIsAnOrdinarySelection();
    void askingTakesNoExtraReadings();
    void aPlayerWithoutFileNamesStaysFollowed();
    void editsHoldFollowBack();
    void noFileLeavesTheSelectionAlone();
};

void FollowTest::followsTrackChangesAndAppendsWhatTheListLacks()
{
    FollowWindow w;
    QVERIFY(w->Follow1->isCheckable() && !w->Follow1->isChecked());
    QCOMPARE(w.Link->PlayingFileQueries, 0);
    w.SetFollow(true);
    QCOMPARE(w.Link->Calls.back(), std::string("AskPlayingFile 1"));
    // Another spelling of an entry (through a link to its folder) is that entry.
    std::filesystem::create_directory_symlink(w.Dir.Path(), w.Dir / "link");
    const std::string linked = w.Dir / "link/two.mp3";

    const struct Step {
        const char* Name;
        std::string Playing;
        int Selected;
        int Count;
        const char* Title;
    } steps[] = {
        {"a file of the list", w.Files[1], 1, 3, "Title two"},
        {"the next track", w.Files[2], 2, 3, "Title three"},
        {"a file the list lacks: appended", w.Outside, 3, 4, "Title four"},
        {"back to the first", w.Files[0], 0, 4, "Title one"},
        {"the same file under another path", linked, 1, 4, "Title two"},
        {"the appended file again: not twice", w.Outside, 3, 4, "Title four"},
    };
    for (const Step& s : steps) {
        w.Plays(s.Playing);
        w.Tick();
        QVERIFY2(w.Selected() == s.Selected, s.Name);
        QVERIFY2(w->ListBox1->Count() == s.Count, s.Name);
        QVERIFY2(w->TitleEdit->text() == QLatin1String(s.Title), s.Name);
        QVERIFY2(w->Play->isEnabled(), s.Name);
    }
    QCOMPARE(w.Entries().back(), w.Outside);

    // Unchecked, the list stays where it is.
    w.SetFollow(false);
    QCOMPARE(w.Link->Calls.back(), std::string("AskPlayingFile 0"));
    const int queries = w.Link->PlayingFileQueries;
    w.Plays(w.Files[0]);
    w.Tick();
    QCOMPARE(w.Selected(), 3);
    QCOMPARE(w.Link->PlayingFileQueries, queries);
}

void FollowTest::aFollowSelectionIsAnOrdinarySelection()
{
    FollowWindow w;
    w.ClickEntry(0);
    QTest::mouseClick(w->LockArtist, Qt::LeftButton);
    w.SetFollow(true);
    w.Plays(w.Files[2]);
    w.Tick();
    QCOMPARE(w.Selected(), 2);
    QCOMPARE(w->TitleEdit->text(), QStringLiteral("Title three"));
    QCOMPARE(w->ArtistEdit->text(), QStringLiteral("Artist one")); // locked
    QCOMPARE(w->BitEdit->text(), QStringLiteral("128 kbps"));

    // The user picks another entry: it stays until the player's next track.
    w.ClickEntry(1);
    w.Tick();
    QCOMPARE(w.Selected(), 1);
    w.Plays(w.Files[0]);
    w.Tick();
    QCOMPARE(w.Selected(), 0);

    // Writing the tag of the followed file goes to that file.
    TypeInto(w->CommentEdit, QStringLiteral("heard"));
    w.Dialogs.Replies.push_back(platform::mrYes);
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QCOMPARE(w.Warnings().size(), std::size_t(0));
    std::string bytes = testsupport::ReadFile(w.Files[0]);
    QCOMPARE(bytes.substr(bytes.size() - 128 + 97, 5), std::string("heard"));
}

void FollowTest::askingTakesNoExtraReadings()
{
    // Follow looks at what the position readings brought; it sends nothing.
    FollowWindow w;
    w.Plays(w.Files[1]);
    for (int i = 0; i < 20; ++i)
        w.Tick();
    const auto off = w.Link->Messages.size();
    const int offPositions = w.PositionQueries();
    w.Link->ClearRecords();
    w.SetFollow(true);
    w.Link->ClearRecords();
    for (int i = 0; i < 20; ++i)
        w.Tick();
    QCOMPARE(w.Link->Messages.size(), off);
    QCOMPARE(w.PositionQueries(), offPositions);
    QCOMPARE(w.Link->PlayingFileQueries, 20);
    QCOMPARE(w.Selected(), 1);
}

void FollowTest::aPlayerWithoutFileNamesStaysFollowed()
{
    // A track that tells no file, or none at all: nothing to select, no
    // box from the tick, Follow stays on and takes the next file told.
    FollowWindow w;
    w.ClickEntry(0);
    w.SetFollow(true);
    for (TPlayingFileState state : {TPlayingFileState::pfUnnamed, TPlayingFileState::pfNone}) {
        w.Link->PlayingFileReply = {state, {}};
        for (int i = 0; i < 5; ++i)
            w.Tick();
        QVERIFY(w.Dialogs.Boxes.empty());
        QVERIFY(w->Follow1->isChecked());
        QCOMPARE(std::count(w.Link->Calls.begin(), w.Link->Calls.end(), "AskPlayingFile 0"), 0);
        QCOMPARE(w.Selected(), 0);
    }
    w.Link->PlayingFileReply = {TPlayingFileState::pfFile, w.Files[2]};
    w.Tick();
    QCOMPARE(w.Selected(), 2);
    QCOMPARE(w->ListBox1->Count(), 3);
}

// A long command held open across ticks (a load that pumps them).
static std::optional<TLongCommand::TRun>& HeldCommand()
{
    static std::optional<TLongCommand::TRun> run;
    return run;
}

void FollowTest::editsHoldFollowBack()
{
    // Each case makes the window hold an edit, Follow waits through a track
    // change, then the edit ends and the list follows.
    const struct Case {
        const char* Name;
        std::function<void(FollowWindow&)> Hold;
        std::function<void(FollowWindow&)> Release;
    } cases[] = {
        {"the title box has the focus",
         [](FollowWindow& w) { w->TitleEdit->setFocus(); },
         [](FollowWindow& w) { w->ListBox1->setFocus(); }},
        {"the artist was typed over, not written",
         [](FollowWindow& w) {
             QTest::keyClicks(w->ArtistEdit, "X");
             w->ListBox1->setFocus();
         },
         [](FollowWindow& w) {
             w.Dialogs.Replies.push_back(platform::mrYes);
             QTest::mouseClick(w->WriteID, Qt::LeftButton);
         }},
        {"a genre was picked, then the write answered No",
         [](FollowWindow& w) {
             w->cbGenre->setFocus();
             QTest::keyClick(w->cbGenre, Qt::Key_Down);
             w->ListBox1->setFocus();
             w.Dialogs.Replies.push_back(platform::mrNo);
             QTest::mouseClick(w->WriteID, Qt::LeftButton);
         },
         [](FollowWindow& w) { w.ClickEntry(0); }}, // a new selection refills the boxes
        {"a long command runs",
         [](FollowWindow& w) { HeldCommand().emplace(w->LongCommand, QString()); },
         [](FollowWindow&) { HeldCommand().reset(); }},
        {"several entries are selected",
         [](FollowWindow& w) {
             QTest::mouseClick(w->ListBox1->viewport(), Qt::LeftButton, Qt::ControlModifier, w.EntryPoint(1));
             QVERIFY(w->ListBox1->SelCount() == 2);
         },
         [](FollowWindow& w) { w.ClickEntry(0); }},
    };
    for (const Case& c : cases) {
        FollowWindow w;
        w.ClickEntry(0);
        w.SetFollow(true);
        w.Plays(w.Files[0]);
        w.Tick();
        c.Hold(w);
        const std::vector<int> held = w->ListBox1->SelectedRows();
        w.Plays(w.Files[2]);
        for (int i = 0; i < 3; ++i)
            w.Tick();
        QVERIFY2(w->ListBox1->SelectedRows() == held, c.Name);
        c.Release(w);
        w.Tick();
        QVERIFY2(w.Selected() == 2, c.Name);
        QVERIFY2(w->TitleEdit->text() == QStringLiteral("Title three"), c.Name);
    }
}

void FollowTest::noFileLeavesTheSelectionAlone()
{
    // No current entry, a stream, or nothing heard yet: the selection stays
    // and Follow stays on; the same file coming back is followed again.
    FollowWindow w;
    w.SetFollow(true);
    w.Plays(w.Files[1]);
    w.Tick();
    QCOMPARE(w.Selected(), 1);
    w.ClickEntry(0);
    for (const TPlayingFile& nothing : {TPlayingFile{TPlayingFileState::pfNone, {}}, TPlayingFile{}}) {
        w.Link->PlayingFileReply = nothing;
        w.Tick();
        QCOMPARE(w.Selected(), 0);
        QVERIFY(w->Follow1->isChecked());
    }
    w.Plays(w.Files[1]);
    w.Tick();
    QCOMPARE(w.Selected(), 1);
    QCOMPARE(w.Warnings().size(), std::size_t(0));
}

QTEST_MAIN(FollowTest)
#include "FollowTest.moc"
