// The player panel of the main window against a recording player link and a
// fake peak source, driven through the real widgets (offscreen): "On" with
// its steps and their order, "Play" and the double click, the transport
// buttons, "Stay on Top", "PL", "EQ", the meter tick and the close step.
#include "AppFixtures.h"
#include "WindowHarness.h"

#include "widgets/FlatButton.h"
#include "widgets/LEDMeter.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QtTest>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using testsupport::TempDir;
using Calls = std::vector<std::string>;

namespace {

// The registered open command of the recording player and the command line
// it starts (its words, "%1" left out).
const char* const kOpenCommand = "\"/opt/player/winamp\" --started \"%1\"";
const char* const kProgram = "/opt/player/winamp --started";

// What StartWinamp does when the program starts and opens its window.
Calls StartCalls()
{
    return {"ReadStartCommand", "BringApplicationToFront", std::string("CreateProcess ") + kProgram,
            "BringApplicationToFront", "WaitForInputIdle", "BringApplicationToFront",
            "FindWindow Winamp v1.x", "SendMessage 1024 0 0"};
}

Calls Join(std::initializer_list<Calls> parts)
{
    Calls all;
    for (const Calls& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The calls as one line, for failure messages.
QString Text(const Calls& calls)
{
    QStringList lines;
    for (const std::string& c : calls)
        lines << QString::fromStdString(c);
    return lines.join(QStringLiteral(" | "));
}

// Whether every message sent so far reached no window.
bool NothingReachedAWindow(const TRecordingLink& link)
{
    return std::all_of(link.Messages.begin(), link.Messages.end(), [](const TLinkMessage& m) { return m.Window.IsNull(); }) &&
           std::all_of(link.StyleQueries.begin(), link.StyleQueries.end(), [](const TWindowHandle& h) { return h.IsNull(); }) &&
           std::all_of(link.ShowCommands.begin(), link.ShowCommands.end(), [](const auto& c) { return c.first.IsNull(); });
}

// The window with three entries (real files) and a player that is installed
// but not running.
struct Panel : WindowHarness {
    TempDir Dir;
    std::vector<std::string> Files;

    Panel()
    {
        for (const char* name : {"one.mp3", "two.mp3", "three.mp3"}) {
            Files.push_back(Dir / name);
            appfixtures::WriteMp3(Files.back(), 10 * appfixtures::kFrame128);
        }
        Parts->ListBox1->Assign(Files);
        Link->WindowExists = false;
        Link->OpenCommand = kOpenCommand;
    }
    void ClickOn() const { QTest::mouseClick(Parts->ckOn, Qt::LeftButton); }
    void Click(QAbstractButton* button) const { QTest::mouseClick(button, Qt::LeftButton); }
    // "On" clicked while no player runs: the player is started and found.
    // With `meter` false the meter is stopped again, so its position queries
    // stay out of what a test records.
    void StartPlayer(bool meter = false)
    {
        ClickOn();
        QVERIFY(Parts->Remote->AmpFound());
        if (!meter)
            Parts->setRxTimerList1Active(false);
        Link->ClearRecords();
    }
};

} // namespace

class WinampPanelTest : public QObject {
    Q_OBJECT
private slots:
    void onRunsItsStepsInOrder();
    void aFailedStartIsSaidOnce();
    void onFollowsThePlayerLeaving();
    void captionNamesThePlayer();
    void captionTellsWhatPlays();
    void playerMenuCommandsAndKeys();
    void playerMenuItemsFollowWhatThePlayerCan();
    void playerMenuListsAndChoosesPlayers();
    void onDisablesPlayAndTheTimerFollowsTheClicks();
    void mixerFailuresAreShownOnEveryClick();
    void nothingIsSentBeforeOn();
    void buttonsSendTheirOneCommand();
    void stayOnTopSendsOnlyAChange();
    void playOnAnEmptyListDoesNothing();
    void playChecksOnAndPlaysTheSelectedFile();
    void playWithNoneSelectedFailsAfterOn();
    void meterTickShowsPeaksAndPosition();
    void meterTickPaintsOnlyWhatChanged();
    void windowTogglesFitThePlayer();
    void closeAsksAFoundPlayerToClose();
};

void WinampPanelTest::onRunsItsStepsInOrder()
{
    // Each click of "On": checked, find the player and drive one that
    // answers, otherwise start it; unchecked, close the player only when
    // this program started it; then restore its window.
    const struct Case {
        const char* Name;
        bool Checks;    // the click checks the box (else it unchecks it)
        bool Running;   // a player answers before the click
        bool OurStart;  // and this program started it (by a click before)
        Calls Expected;
        bool Closed;    // the player was asked to close
    } cases[] = {
        {"checked, player not running: started", true, false, false,
         Join({{"FindWindow Winamp v1.x"}, StartCalls(), {"ShowWindow 9"}}), false},
        {"checked, player answering: attached, left running", true, true, false,
         {"FindWindow Winamp v1.x", "SendMessage 1024 0 0", "ShowWindow 9"}, false},
        {"unchecked, a player the user started: left running", false, true, false, {"ShowWindow 9"}, false},
        {"unchecked, the player this program started: closed", false, true, true,
         {"SendMessage 16 0 0", "ShowWindow 9"}, true},
        {"unchecked, no player: nothing to close", false, false, false, {"ShowWindow 9"}, false},
    };
    for (const Case& c : cases) {
        Panel w;
        w.Link->WindowExists = c.Running && !c.OurStart;
        if (c.OurStart)
            w.StartPlayer(true); // checked, the meter on
        else if (c.Running && !c.Checks)
            QVERIFY(w->Remote->FindWinamp()); // driven since an earlier click
        w->ckOn->setChecked(!c.Checks); // as after an earlier click
        w.Link->ClearRecords();
        const int opens = w.Peaks->OpenCount;
        const bool meter = w->RxTimerList1Active();
        w.ClickOn();
        QCOMPARE(w->ckOn->isChecked(), c.Checks);
        QVERIFY2(w.Link->Calls == c.Expected, qPrintable(QString(c.Name) + ": " + Text(w.Link->Calls)));
        QVERIFY2(w.Peaks->OpenCount == opens + 1, c.Name);
        QVERIFY2(w->RxTimerList1Active() == !meter, c.Name); // the meter follows the clicks
        QVERIFY2(w.Dialogs.Boxes.empty(), c.Name);
        QVERIFY2(w.Link->WindowExists == ((c.Running || c.Checks) && !c.Closed), c.Name);
        if (c.Running)
            QVERIFY2(w.Link->StartedPrograms.empty(), c.Name);
        // The window restored is the one found last.
        QVERIFY2(w.Link->ShowCommands.back().first == w->Remote->AmpWindow(), c.Name);
    }
}

void WinampPanelTest::aFailedStartIsSaidOnce()
{
    // The start fails: one box from that click names the command and the
    // reason; "On" unchecks itself and the meter stays off, so one click
    // tries again.
    const struct Case {
        const char* Name;
        bool Installed, Spawns, Answers;
        const char* Text;
    } cases[] = {
        {"no player registered", false, true, true,
         "The player could not be started.\n\nNo player is set to open MP3 files (audio/mpeg)."},
        {"the program cannot be run", true, false, true,
         "The player could not be started.\n\nCommand: /opt/player/winamp --started\n\nNo such file or directory"},
        {"no player answers in time", true, true, false,
         "The player could not be started.\n\nCommand: /opt/player/winamp --started\n\n"
         "No player answered on the session bus within 10 seconds."},
    };
    for (const Case& c : cases) {
        Panel w;
        if (!c.Installed)
            w.Link->OpenCommand.reset();
        w.Link->SpawnSucceeds = c.Spawns;
        w.Link->StartCreatesWindow = c.Answers;
        w.ClickEntry(0);
        w.Click(w->Play); // "Play" checks "On": the same steps
        QVERIFY2(!w->ckOn->isChecked(), c.Name);
        QVERIFY2(!w->RxTimerList1Active(), c.Name);
        QCOMPARE(w.Warnings(), std::vector<std::string>{c.Text});
        QVERIFY2(w.Link->ShellRequests.empty() && w.Link->PlayedFiles.empty(), c.Name);
        QVERIFY2(w->Label3->text() == QStringLiteral("Winamp remote control:"), c.Name);
        // Installed and answering now: one click starts it.
        w.Dialogs.Boxes.clear();
        w.Link->OpenCommand = kOpenCommand;
        w.Link->SpawnSucceeds = w.Link->StartCreatesWindow = true;
        w.ClickOn();
        QVERIFY2(w->ckOn->isChecked() && w->Remote->AmpFound() && w->RxTimerList1Active(), c.Name);
        QVERIFY2(w.Dialogs.Boxes.empty(), c.Name);
    }
}

void WinampPanelTest::onFollowsThePlayerLeaving()
{
    // The player quits by itself: "On" unchecks, the meter stops and goes
    // dark, no box; one click starts it again.
    Panel w;
    w.Peaks->Values = {18000, 18000};
    w.StartPlayer(true);
    QTRY_VERIFY_WITH_TIMEOUT(w->LEDMeter1->Position() == 100, 2000);
    w.Link->Vanish();
    QVERIFY(!w->ckOn->isChecked());
    QVERIFY(!w->RxTimerList1Active());
    QCOMPARE(w->LEDMeter1->Position(), 0);
    QCOMPARE(w->LEDMeter2->Position(), 0);
    QCOMPARE(w->Label3->text(), QStringLiteral("Winamp remote control:"));
    QVERIFY(w.Dialogs.Boxes.empty());
    w.Link->ClearRecords();
    w.ClickOn();
    QVERIFY(w->ckOn->isChecked());
    QVERIFY(w->RxTimerList1Active());
    QCOMPARE(w.Link->StartedPrograms, std::vector<std::string>{kProgram});
    // Quitting while "On" is off: only the caption follows.
    w->ckOn->setChecked(false);
    w->setRxTimerList1Active(false);
    w.Link->Vanish();
    QVERIFY(!w->ckOn->isChecked());
    QVERIFY(!w->RxTimerList1Active());
}

void WinampPanelTest::captionNamesThePlayer()
{
    // The group's caption: no player, the player by name, and nothing
    // playing while the meter runs; long names elided, whole as tool tip.
    Panel w;
    QCOMPARE(w->Label3->text(), QStringLiteral("Winamp remote control:"));
    w.Link->StatusReply = TRecordingLink::Reading("Test Player", true, TPlayState::psPlaying, true);
    w.StartPlayer(true);
    QCOMPARE(w->Label3->text(), QStringLiteral("Player: Test Player"));
    w.Link->StatusReply = TRecordingLink::Reading("Test Player", true, TPlayState::psStopped, false);
    QTRY_COMPARE_WITH_TIMEOUT(w->Label3->text(), QStringLiteral("Player: Test Player (nothing playing)"), 2000);
    w.Link->StatusReply = TRecordingLink::Reading("Test Player", false, TPlayState::psStopped, false);
    QTRY_COMPARE_WITH_TIMEOUT(w->Label3->text(), QStringLiteral("Player: Test Player"), 2000); // not read yet
    const QString longName = QStringLiteral("A Player With A Name Far Longer Than The Panel Is Wide");
    w.Link->StatusReply = TRecordingLink::Reading(longName.toStdString(), true, TPlayState::psPlaying, true);
    QTRY_COMPARE_WITH_TIMEOUT(w->Label3->toolTip(), QStringLiteral("Player: ") + longName, 2000);
    QVERIFY(w->Label3->text().endsWith(QChar(0x2026)));
    QVERIFY(w->Label3->geometry().right() <= w->Bevel1->geometry().right());
    QVERIFY(w.Dialogs.Boxes.empty());
}

void WinampPanelTest::onDisablesPlayAndTheTimerFollowsTheClicks()
{
    Panel w;
    QVERIFY(!w->Play->isEnabled());
    QVERIFY(!w->RxTimerList1Active());
    // A player that quits and is started again on alternate clicks.
    for (int click = 1; click <= 5; ++click) {
        w.ClickEntry(click % 3);
        QVERIFY(w->Play->isEnabled());
        w.ClickOn();
        QVERIFY2(!w->Play->isEnabled(), qPrintable(QString("click %1").arg(click)));
        QCOMPARE(w->RxTimerList1Active(), click % 2 == 1);
    }
    // The timer follows the clicks, not the box: with a player answering,
    // checking the box closes it and the meter still switches.
    Panel v;
    v.Link->WindowExists = true;
    v->ckOn->setChecked(true);      // checked without a click: the timer stays off
    v.ClickOn();                    // now unchecked: the first click starts the meter
    QVERIFY(!v->ckOn->isChecked());
    QVERIFY(v->RxTimerList1Active());
    v.ClickOn();                    // checked, the player answering: driven, not started
    QVERIFY(v->ckOn->isChecked());
    QVERIFY(!v->RxTimerList1Active());
    QVERIFY(v.Link->StartedPrograms.empty());
    QVERIFY(v->Remote->AmpFound());
    QVERIFY(v->VuMeterTimer->interval() == TForm1Parts::MeterTickMs && !v->VuMeterTimer->isSingleShot());
}

void WinampPanelTest::mixerFailuresAreShownOnEveryClick()
{
    const struct Case {
        const char* Name;
        vumeter::TOpenResult Result;
        const char* Message; // nullptr: nothing shown
    } cases[] = {
        {"no sound output", vumeter::TOpenResult::orNoDevices, "No Wave Devices to open"},
        {"no mixer line", vumeter::TOpenResult::orNoMixer, "Unable to get mixer ID"},
        {"later failure", vumeter::TOpenResult::orFailed, nullptr},
    };
    for (const Case& c : cases) {
        Panel w;
        w.Peaks->OpenResult = c.Result;
        w.Peaks->Values = {18000, 18000};
        for (int click = 1; click <= 3; ++click) {
            w.ClickOn();
            const auto shown = std::count_if(w.Dialogs.Boxes.begin(), w.Dialogs.Boxes.end(),
                                             [&](const auto& box) { return c.Message && box.Text == c.Message; });
            QVERIFY2(shown == (c.Message ? click : 0), c.Name);
        }
        QVERIFY2(w.Dialogs.Boxes.size() == (c.Message ? 3u : 0u), c.Name);
        // The timer still runs; the meters keep their values.
        QVERIFY(w->RxTimerList1Active());
        QTRY_VERIFY2_WITH_TIMEOUT(w->Label4->text() == QStringLiteral("00:00:00.000"), c.Name, 2000); // ticks ran
        QVERIFY2(w->LEDMeter1->Position() == 0 && w->LEDMeter2->Position() == 0, c.Name);
    }
}

void WinampPanelTest::nothingIsSentBeforeOn()
{
    Panel w;
    w.Link->WindowExists = true; // a player runs, but "On" was never clicked
    w.Link->ExStyle = 0;
    w.ClickEntry(0);
    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{
             w->RxSpeedButton2, w->RxSpeedButton8, w->RxSpeedButton9, w->RxSpeedButton10, w->RxSpeedButton11,
             w->RxSpeedButton5, w->RxSpeedButton6, w->CheckBox1, w->CheckBox1})
        w.Click(b);
    QVERIFY(!w.Link->Messages.empty());
    QVERIFY(NothingReachedAWindow(*w.Link));
    QCOMPARE(w.Link->ExStyle, 0);
    QVERIFY(w.Link->WindowExists);
    QVERIFY(std::none_of(w.Link->Calls.begin(), w.Link->Calls.end(),
                         [](const std::string& call) { return call.rfind("FindWindow", 0) == 0; }));
    QVERIFY(!w->RxTimerList1Active());
    QVERIFY(w->Label4->text().isEmpty());
}

void WinampPanelTest::buttonsSendTheirOneCommand()
{
    Panel w;
    w.StartPlayer();
    const struct Case {
        const char* Name;
        QAbstractButton* Button;
        TWParam Command;
    } cases[] = {
        {"back 5 seconds", w->RxSpeedButton2, 40061}, {"pause", w->RxSpeedButton8, 40046},
        {"stop", w->RxSpeedButton9, 40047},           {"play", w->RxSpeedButton10, 40045},
        {"forward 5 seconds", w->RxSpeedButton11, 40060}, {"PL", w->RxSpeedButton5, 40040},
        {"EQ", w->RxSpeedButton6, 40036},
    };
    for (const Case& c : cases) {
        w.Link->ClearRecords();
        w.Click(c.Button);
        QVERIFY2(w.Link->Messages.size() == 1, c.Name);
        const TLinkMessage sent{w->Remote->AmpWindow(), WM_COMMAND, c.Command, 0};
        QVERIFY2(w.Link->Messages.front() == sent, c.Name);
        QVERIFY2(w.Link->Calls.size() == 1, c.Name);
    }
    QVERIFY(w.Errors().empty());
}

void WinampPanelTest::stayOnTopSendsOnlyAChange()
{
    const struct Case {
        const char* Name;
        bool OnTop;       // the player's window before the click
        bool Checked;     // the box before the click
        bool Toggle;      // 40019 sent
    } cases[] = {
        {"check, not on top: toggled", false, false, true},
        {"check, already on top: nothing", true, false, false},
        {"uncheck, on top: toggled", true, true, true},
        {"uncheck, not on top: nothing", false, true, false},
    };
    for (const Case& c : cases) {
        Panel w;
        w.StartPlayer();
        w.Link->ExStyle = c.OnTop ? WS_EX_TOPMOST : 0;
        w->CheckBox1->setChecked(c.Checked);
        w.Click(w->CheckBox1);
        QVERIFY2(w->CheckBox1->isChecked() == !c.Checked, c.Name);
        QVERIFY2(w.Link->StyleQueries == std::vector<TWindowHandle>{w->Remote->AmpWindow()}, c.Name);
        QVERIFY2(w.Link->Commands() == (c.Toggle ? std::vector<TWParam>{40019} : std::vector<TWParam>{}), c.Name);
        QVERIFY2(((w.Link->ExStyle & WS_EX_TOPMOST) != 0) == !c.Checked, c.Name);
    }
}

void WinampPanelTest::playOnAnEmptyListDoesNothing()
{
    Panel w;
    w->ListBox1->Clear();
    w.Link->WindowExists = true;
    // A double click in the empty list, and the button itself.
    QTest::mouseDClick(w->ListBox1->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    w->Play->setEnabled(true);
    w.Click(w->Play);
    QVERIFY(!w->ckOn->isChecked());
    QVERIFY(w.Link->Calls.empty());
    QVERIFY(!w->RxTimerList1Active());
    QCOMPARE(w.Peaks->OpenCount, 0);
    QVERIFY(w.Errors().empty());
}

void WinampPanelTest::playChecksOnAndPlaysTheSelectedFile()
{
    // "On" unchecked: checking it counts as a click (start, or drive a
    // running player); checked: nothing but the file is played. The file
    // goes to the player driven; the file's own program opens it only when
    // no player runs.
    const struct Case {
        const char* Name;
        bool OnBefore;
        bool Running;
        bool DoubleClick;
        Calls Before; // what comes before the file is opened
        bool InPlayer; // else through the shell
    } cases[] = {
        {"off, player not running: started", false, false, false,
         Join({{"FindWindow Winamp v1.x"}, StartCalls(), {"ShowWindow 9"}}), true},
        {"off, player answering: driven", false, true, false,
         {"FindWindow Winamp v1.x", "SendMessage 1024 0 0", "ShowWindow 9"}, true},
        {"on already, no player found: the shell", true, true, false, {}, false},
        {"double click, off: started", false, false, true,
         Join({{"FindWindow Winamp v1.x"}, StartCalls(), {"ShowWindow 9"}}), true},
    };
    for (const Case& c : cases) {
        Panel w;
        w.Link->WindowExists = c.Running;
        w->ckOn->setChecked(c.OnBefore);
        if (c.DoubleClick) {
            // The first click of a double click selects, the second plays.
            w.ClickEntry(2);
            QTest::mouseDClick(w->ListBox1->viewport(), Qt::LeftButton, {}, w.EntryPoint(2));
        } else {
            w.ClickEntry(2);
            w.Link->ClearRecords();
            w.Click(w->Play);
        }
        QVERIFY2(w->ckOn->isChecked(), c.Name);
        QVERIFY2(w->RxTimerList1Active() == !c.OnBefore, c.Name);
        QVERIFY2(!w->Play->isEnabled() == !c.OnBefore, c.Name);
        const std::string open = c.InPlayer ? "OpenInPlayer " + w.Files[2] : "ShellExecute open " + w.Files[2] + " 1";
        const Calls expected = Join({c.Before, {open}});
        QVERIFY2(w.Link->Calls == expected, qPrintable(QString(c.Name) + ": " + Text(w.Link->Calls)));
        QVERIFY2(w.Link->PlayedFiles == (c.InPlayer ? std::vector<std::string>{w.Files[2]} : std::vector<std::string>{}),
                 c.Name);
        QVERIFY2(w.Errors().empty(), c.Name);
    }
}

void WinampPanelTest::playWithNoneSelectedFailsAfterOn()
{
    Panel w;
    w.ClickEntry(0);
    w.Click(w->DeleteBtn); // two entries left, none selected, "Play" still enabled
    QCOMPARE(w->ListBox1->ItemIndex(), -1);
    QVERIFY(w->Play->isEnabled());
    w.Click(w->Play);
    // "On" has been checked with its effects, then reading the entry fails.
    QVERIFY(w->ckOn->isChecked());
    QVERIFY(w->RxTimerList1Active());
    QCOMPARE(w.Link->StartedPrograms, std::vector<std::string>{kProgram});
    QVERIFY(w.Link->ShellRequests.empty());
    QCOMPARE(w.Errors(), std::vector<std::string>{"List index out of bounds (-1)"});
}

void WinampPanelTest::meterTickShowsPeaksAndPosition()
{
    // Raw peaks are divided by 180 (Vumeter1); the meters show 0 to 100 and
    // the nearest end beyond.
    const struct Case {
        const char* Name;
        vumeter::TPeakValues Raw;
        TLResult Position;
        int Left, Right;
        int LitLeft, LitRight;
        const char* Label;
    } cases[] = {
        {"silence", {0, 0}, 0, 0, 0, 0, 0, "00:00:00.000"},
        {"half and full", {9000, 18000}, 83456, 50, 100, 17, 34, "00:01:23.456"},
        {"above the scale lights every LED", {32767, -32768}, 3600000, 100, 100, 34, 34, "01:00:00.000"},
        {"negative raw values by magnitude", {-13860, -900}, 59999, 77, 5, 26, 2, "00:00:59.999"},
    };
    Panel w;
    w.StartPlayer(true);
    QVERIFY(w->RxTimerList1Active());
    for (const Case& c : cases) {
        w.Peaks->Values = c.Raw;
        w.Link->PositionReply = c.Position;
        QTRY_VERIFY2_WITH_TIMEOUT(w->Label4->text() == QString(c.Label), c.Name, 2000);
        QTRY_VERIFY2_WITH_TIMEOUT(w->LEDMeter1->Position() == c.Left && w->LEDMeter2->Position() == c.Right, c.Name,
                                  2000);
        QVERIFY2(TLEDMeter::LitCount(w->LEDMeter1->Position()) == c.LitLeft, c.Name);
        QVERIFY2(TLEDMeter::LitCount(w->LEDMeter2->Position()) == c.LitRight, c.Name);
    }
    // Each tick asks the found player for its position.
    w.Link->ClearRecords();
    QTRY_VERIFY_WITH_TIMEOUT(!w.Link->Messages.empty(), 2000);
    const TLinkMessage query{w->Remote->AmpWindow(), WM_USER, 0, 105};
    QVERIFY(std::all_of(w.Link->Messages.begin(), w.Link->Messages.end(),
                        [&](const TLinkMessage& m) { return m == query; }));

    // Off: the meters and the position keep the last values shown.
    w.ClickOn();
    QVERIFY(!w->ckOn->isChecked());
    QVERIFY(!w->RxTimerList1Active());
    w.Peaks->Values = {0, 0};
    w.Link->PositionReply = 1;
    QTest::qWait(50);
    QCOMPARE(w->LEDMeter1->Position(), 77);
    QCOMPARE(w->LEDMeter2->Position(), 5);
    QCOMPARE(w->Label4->text(), QString("00:00:59.999"));
}

// Counts the paint events of every widget.
struct PaintCounter : QObject {
    std::map<QObject*, int> Paints;
    PaintCounter() { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++Paints[watched];
        return false;
    }
    int Of(QObject* widget) const
    {
        auto it = Paints.find(widget);
        return it == Paints.end() ? 0 : it->second;
    }
    int Total() const
    {
        int n = 0;
        for (const auto& p : Paints)
            n += p.second;
        return n;
    }
};

void WinampPanelTest::meterTickPaintsOnlyWhatChanged()
{
    // A second of ticks with a steady signal, then with one that changes
    // every tick: the meters repaint when their lit count changes, the
    // position label when its text does and at most every second tick, and
    // nothing else of the window repaints.
    const struct Case {
        const char* Name;
        bool Changing;
    } cases[] = {{"steady", false}, {"changing", true}};
    for (const Case& c : cases) {
        Panel w;
        w.Peaks->Values = {9000, 9000};
        w.Link->PositionReply = 1000;
        w.StartPlayer(true);
        w->ckOn->setFocus();
        QTest::qWait(3 * TForm1Parts::MeterTickMs); // the first values shown
        int ticks = 0;
        bool high = false;
        QObject::connect(w->VuMeterTimer, &QTimer::timeout, w.Form.get(), [&] {
            ++ticks;
            if (c.Changing) { // for the next tick
                high = !high;
                w.Peaks->Values = {high ? 18000 : 3600, high ? 3600 : 18000};
                w.Link->PositionReply += TForm1Parts::MeterTickMs;
            }
        });
        PaintCounter paints;
        QTest::qWait(1000);
        const int ledLeft = paints.Of(w->LEDMeter1), ledRight = paints.Of(w->LEDMeter2), label = paints.Of(w->Label4);
        const QString counts = QStringLiteral("%1: %2 ticks, LEDs %3 and %4, label %5, all %6")
                                   .arg(c.Name).arg(ticks).arg(ledLeft).arg(ledRight).arg(label).arg(paints.Total());
        QVERIFY2(ticks >= 5, qPrintable(counts));
        QVERIFY2(paints.Total() == ledLeft + ledRight + label, qPrintable(counts));
        if (!c.Changing) {
            QVERIFY2(paints.Total() == 0, qPrintable(counts));
            continue;
        }
        // Every tick changed the lit count of both meters (one paint each,
        // give or take the tick in flight), every second one the text.
        QVERIFY2(ledLeft >= ticks - 2 && ledLeft <= ticks + 1, qPrintable(counts));
        QVERIFY2(ledRight >= ticks - 2 && ledRight <= ticks + 1, qPrintable(counts));
        QVERIFY2(label >= ticks / TForm1Parts::PositionEveryTicks - 1 && label <= ticks / TForm1Parts::PositionEveryTicks + 1,
                 qPrintable(counts));
    }
}

void WinampPanelTest::windowTogglesFitThePlayer()
{
    // "PL" and "EQ" are enabled before any player is found, and afterwards
    // exactly when the player's window has the two windows they toggle.
    const struct Case {
        const char* Name;
        bool Found;   // a player answers when "On" starts it
        bool Toggles; // its window has the playlist editor and equalizer
        bool Enabled;
    } cases[] = {
        {"classic interface", true, true, true},
        {"no such windows (another interface, an MPRIS player)", true, false, false},
        {"no player found", false, false, true},
    };
    for (const Case& c : cases) {
        Panel w;
        QVERIFY2(w->RxSpeedButton5->isEnabled() && w->RxSpeedButton6->isEnabled(), c.Name);
        w.Link->WindowToggles = c.Toggles;
        w.Link->StartCreatesWindow = c.Found;
        w.ClickOn();
        QVERIFY2(w->Remote->AmpFound() == c.Found, c.Name);
        QVERIFY2(w->RxSpeedButton5->isEnabled() == c.Enabled, c.Name);
        QVERIFY2(w->RxSpeedButton6->isEnabled() == c.Enabled, c.Name);
        if (!c.Found)
            continue;
        // The player changes its interface while the meter runs.
        w.Link->WindowToggles = !c.Toggles;
        QTRY_VERIFY2_WITH_TIMEOUT(w->RxSpeedButton5->isEnabled() == !c.Enabled, c.Name, 2000);
        QVERIFY2(w->RxSpeedButton6->isEnabled() == !c.Enabled, c.Name);
    }
}

void WinampPanelTest::closeAsksAFoundPlayerToClose()
{
    {
        // Never found: nothing is sent.
        Panel w;
        w.Link->WindowExists = true;
        w.Form->close();
        QVERIFY(w.Link->WindowExists);
        QVERIFY(w.Link->Calls.empty());
    }
    {
        // Started in this run: asked to close, also with "On" off again.
        Panel w;
        w.StartPlayer();
        w->ckOn->setChecked(false);
        const TWindowHandle found = w->Remote->AmpWindow();
        QTest::keyClick(w.Form.get(), Qt::Key_X, Qt::ControlModifier); // "&Close"
        QVERIFY(!w.Form->isVisible());
        QVERIFY(!w.Link->WindowExists);
        QCOMPARE(w.Link->Messages, (std::vector<TLinkMessage>{{found, WM_CLOSE, 0, 0}}));
    }
    {
        // "Quit" closes the window and with it the player it started.
        Panel w;
        w.StartPlayer();
        w.Click(w->RxSpeedButton1);
        QVERIFY(!w.Form->isVisible());
        QVERIFY(!w.Link->WindowExists);
    }
    {
        // A player the user started, driven since "On": left running.
        Panel w;
        w.Link->WindowExists = true;
        w.ClickOn();
        QVERIFY(w->Remote->AmpFound());
        w.Click(w->RxSpeedButton1);
        QVERIFY(!w.Form->isVisible());
        QVERIFY(w.Link->WindowExists);
        QVERIFY(w.Link->StartedPrograms.empty());
    }
}

void WinampPanelTest::captionTellsWhatPlays()
{
    // While a track plays: "— Artist – Title"; the state as the last word
    // when it does not play.
    const struct Case {
        const char* Name;
        const char* Artist;
        const char* Title;
        TPlayState State;
        const char* Caption;
    } cases[] = {
        {"artist and title", "Ann", "Song", TPlayState::psPlaying, "Player: Test Player \u2014 Ann \u2013 Song"},
        {"title only", "", "Song", TPlayState::psPlaying, "Player: Test Player \u2014 Song"},
        {"paused", "Ann", "Song", TPlayState::psPaused, "Player: Test Player \u2014 Ann \u2013 Song (paused)"},
        {"stopped on a track", "", "Song", TPlayState::psStopped, "Player: Test Player \u2014 Song (stopped)"},
        {"nothing told of the track", "", "", TPlayState::psPlaying, "Player: Test Player"},
    };
    Panel w;
    w.StartPlayer(true);
    for (const Case& c : cases) {
        TPlayerStatus status = TRecordingLink::Reading("Test Player", true, c.State, true);
        status.Artist = c.Artist;
        status.Title = c.Title;
        w.Link->StatusReply = status;
        QTRY_VERIFY2_WITH_TIMEOUT(w->Label3->toolTip() == QString::fromUtf8(c.Caption),
                                  qPrintable(QString(c.Name) + ": " + w->Label3->toolTip()), 2000);
    }
}

void WinampPanelTest::playerMenuCommandsAndKeys()
{
    // Each item and its key send the one command to the player driven;
    // in a text box Ctrl+Shift with the arrows stays its word selection.
    Panel w;
    w.StartPlayer();
    const struct Case {
        const char* Name;
        QAction* Item;
        Qt::Key Key;
        TWParam Command;
    } cases[] = {
        {"next track", w->NextTrack1, Qt::Key_Right, 40048},
        {"previous track", w->PreviousTrack1, Qt::Key_Left, 40044},
        {"volume up", w->VolumeUp1, Qt::Key_Up, 40058},
        {"volume down", w->VolumeDown1, Qt::Key_Down, 40059},
    };
    const TWindowHandle driven = w->Remote->AmpWindow();
    for (const Case& c : cases) {
        QVERIFY2(c.Item->isEnabled(), c.Name);
        w.Link->ClearRecords();
        c.Item->trigger();
        QVERIFY2(w.Link->Messages == (std::vector<TLinkMessage>{{driven, WM_COMMAND, c.Command, 0}}), c.Name);
        w.Link->ClearRecords();
        w->ListBox1->setFocus();
        QTest::keyClick(w->ListBox1, c.Key, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY2(w.Link->Commands() == std::vector<TWParam>{c.Command}, c.Name);
    }
    w->TitleEdit->setText(QStringLiteral("one two"));
    w->TitleEdit->setFocus();
    w->TitleEdit->setCursorPosition(7);
    w.Link->ClearRecords();
    for (Qt::Key key : {Qt::Key_Left, Qt::Key_Up, Qt::Key_Down, Qt::Key_Right})
        QTest::keyClick(w->TitleEdit, key, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.Link->Commands().empty());
    w->TitleEdit->setCursorPosition(7);
    QTest::keyClick(w->TitleEdit, Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w->TitleEdit->selectedText(), QStringLiteral("two"));
    QVERIFY(w.Errors().empty());
}

void WinampPanelTest::playerMenuItemsFollowWhatThePlayerCan()
{
    Panel w;
    for (QAction* item : {w->NextTrack1, w->PreviousTrack1, w->VolumeUp1, w->VolumeDown1})
        QVERIFY2(!item->isEnabled(), "no player found yet");
    w.StartPlayer(true);
    TPlayerStatus status = TRecordingLink::Reading("Test Player", true, TPlayState::psPlaying, true);
    status.CanGoNext = false;
    status.CanControl = false;
    w.Link->StatusReply = status;
    QTRY_VERIFY_WITH_TIMEOUT(!w->NextTrack1->isEnabled(), 2000);
    QVERIFY(w->PreviousTrack1->isEnabled());
    QVERIFY(!w->VolumeUp1->isEnabled() && !w->VolumeDown1->isEnabled());
    w.Link->ClearRecords();
    QTest::keyClick(w->ListBox1, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(w.Link->Commands().empty());
    w.Link->Vanish(); // the player left: nothing to drive
    for (QAction* item : {w->NextTrack1, w->PreviousTrack1, w->VolumeUp1, w->VolumeDown1})
        QVERIFY(!item->isEnabled());
}

void WinampPanelTest::playerMenuListsAndChoosesPlayers()
{
    Panel w;
    w.Link->WindowExists = true;
    w.ClickOn(); // drives the player found first
    w.Link->PlayersReply = {{":1.1", "Test Player"}, {":1.7", "Other Player"}};
    QMenu* menu = w->Player1->menu();
    emit menu->aboutToShow();
    auto choices = [&] {
        QStringList shown;
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("PlayerChoice"))
                shown << a->text() + (a->isChecked() ? QStringLiteral(" *") : QString());
        return shown;
    };
    QCOMPARE(choices(), (QStringList{"Test Player *", "Other Player"}));
    emit menu->aboutToShow(); // listed anew each time, never twice
    QCOMPARE(choices().size(), 2);
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("Other Player"))
            a->trigger();
    QCOMPARE(w.Link->Preferred.Name, std::string(":1.7"));
    QCOMPARE(w->Remote->AmpWindow().Name, std::string(":1.7"));
    w.Link->ClearRecords();
    w.Click(w->RxSpeedButton10);
    QVERIFY(w.Link->Messages == (std::vector<TLinkMessage>{{TWindowHandle{":1.7"}, WM_COMMAND, 40045, 0}}));
    w.Link->PlayersReply.clear();
    emit menu->aboutToShow();
    QVERIFY(choices().isEmpty());
    QVERIFY(w.Form->findChild<QAction*>(QStringLiteral("NoPlayer1")));
}

QTEST_MAIN(WinampPanelTest)
#include "WinampPanelTest.moc"
