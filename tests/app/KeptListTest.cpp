// The list kept between runs, through real windows: saved once it has been
// still, and at close; back at the next start with the launch's files
// after it; the option "Keep the list between runs" (offscreen).
#include "WindowHarness.h"

#include "session/KeptList.h"
#include "widgets/FlatButton.h"

#include "TempDir.h"

#include <QAction>
#include <QTimer>
#include <QtTest>

using testsupport::TempDir;

class KeptListTest : public QObject {
    Q_OBJECT
private slots:
    void keptAndBack();
    void theOptionOff();
};

namespace {

TLaunch LaunchWith(const std::string& kept, std::vector<std::string> paths = {})
{
    TLaunch launch;
    launch.KeptList = kept;
    launch.Paths = std::move(paths);
    return launch;
}

} // namespace

void KeptListTest::keptAndBack()
{
    TempDir dir;
    const std::string kept = dir / "state/Trackmill/list";
    {
        WindowHarness w(LaunchWith(kept));
        QVERIFY(w->KeepList1->isChecked());
        QVERIFY(w.Entries().empty());
        w->Session->Insert(-1, {"/music/a.mp3", "/music/b\nc.mp3"}, "Add files");
        // Saved once the list has been still for a second.
        QVERIFY(w->KeepListTimer->isActive() || QTest::qWaitFor([&] { return w->KeepListTimer->isActive(); }, 500));
        QTRY_COMPARE_WITH_TIMEOUT(session::ReadKeptList(kept), (std::vector<std::string>{"/music/a.mp3", "/music/b\nc.mp3"}),
                                  3000);
        // At close, whatever the timer says.
        w->ClearBtn->click();
        w->Session->Insert(-1, {"/music/d.mp3"}, "Add");
        w.Form->close();
        QCOMPARE(session::ReadKeptList(kept), (std::vector<std::string>{"/music/d.mp3"}));
    }
    // The next start: the kept list, then the files it was started with; the
    // kept entries are no step to undo.
    testsupport::WriteFile(dir / "e.mp3", "e");
    WindowHarness w(LaunchWith(kept, {dir / "e.mp3"}));
    QTRY_COMPARE(w.Entries(), (std::vector<std::string>{"/music/d.mp3", dir / "e.mp3"}));
    QCOMPARE(w->Undo1->text(), QString("&Undo Add files"));
    w->Undo1->trigger();
    QCOMPARE(w.Entries(), (std::vector<std::string>{"/music/d.mp3"}));
    QVERIFY(!w->Undo1->isEnabled());
}

void KeptListTest::theOptionOff()
{
    TempDir dir;
    const std::string kept = dir / "list";
    session::WriteKeptList(kept, session::KeptListBytes({"/music/a.mp3"}));
    {
        WindowHarness w(LaunchWith(kept));
        QCOMPARE(w.Entries(), (std::vector<std::string>{"/music/a.mp3"}));
        // Off: nothing is kept for the next run.
        w->KeepList1->trigger();
        QVERIFY(!w->KeepList1->isChecked());
        w.Form->close();
    }
    QVERIFY(session::ReadKeptList(kept).empty());
    // A window kept nothing anywhere without a place for it.
    WindowHarness w;
    QVERIFY(!w->ListKeeper);
}

QTEST_MAIN(KeptListTest)
#include "KeptListTest.moc"
