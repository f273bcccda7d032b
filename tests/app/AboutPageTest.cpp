// The About page of the main window (offscreen): "Abo&ut" brings it to the
// front, the credits scroll in a loop while it is shown, and the credits
// panel and the badge open their web pages through the shell, unchecked.
#include "WindowHarness.h"

#include "platform/Process.h"
#include "widgets/Maker.h"
#include "widgets/SecretPanel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <functional>
#include <string>
#include <vector>

namespace {

// Records what the window asks the shell to open, and answers `Result`.
struct ShellRecorder {
    std::vector<std::string> Targets;
    int Result = 42;
    std::function<int(const std::string&)> Previous = platform::SetShellOpenHook([this](const std::string& target) {
        Targets.push_back(target);
        return Result;
    });
    ~ShellRecorder() { platform::SetShellOpenHook(std::move(Previous)); }
};

} // namespace

class AboutPageTest : public QObject {
    Q_OBJECT
private slots:
    void aboutBringsThePageToTheFront();
    void creditsScrollInALoopWhileShown();
    void panelAndBadgeOpenTheirPages();
};

void AboutPageTest::aboutBringsThePageToTheFront()
{
    WindowHarness w;
    QCOMPARE(w->PageControl1->currentWidget(), w->TabSheet1);
    // From the page "Main", with the focus in a text box, and from the page
    // itself; by the key and by the menu entry.
    const struct Case {
        const char* Name;
        QWidget* Focus;
        bool ByKey;
    } cases[] = {
        {"key, focus in the file list", w->ListBox1, true},
        {"key, focus in a text box", w->TitleEdit, true},
        {"menu entry", nullptr, false},
    };
    for (const Case& c : cases) {
        for (int again = 0; again < 2; ++again) { // the second time the page is already in front
            if (c.ByKey) {
                c.Focus->setFocus();
                QTest::keyClick(c.Focus, Qt::Key_U, Qt::ControlModifier);
            } else {
                w->About2->trigger();
            }
            QVERIFY2(w->PageControl1->currentWidget() == w->TabSheet2, c.Name);
        }
        // The page "Main" comes back through its tab.
        QTabBar* tabs = w->PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
        QVERIFY2(w->PageControl1->currentWidget() == w->TabSheet1, c.Name);
    }
    QVERIFY(w.Errors().empty());
}

void AboutPageTest::creditsScrollInALoopWhileShown()
{
    WindowHarness w;
    TSecretPanel* panel = w->SecretPanel1;
    QCOMPARE(panel->Lines(), maker::CreditLines());
    QCOMPARE(panel->Interval(), 30);
    w->About2->trigger();
    const int start = panel->Offset();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Offset() > start, 1000);
    // Stepping on reaches the end of the text and starts again.
    int previous = panel->Offset();
    bool wrapped = false;
    for (int step = 0; step < 5000 && !wrapped; ++step) {
        panel->Step();
        wrapped = panel->Offset() < previous;
        previous = panel->Offset();
    }
    QVERIFY(wrapped);
    QVERIFY(panel->Active());
    const int after = panel->Offset();
    QTRY_VERIFY_WITH_TIMEOUT(panel->Offset() > after, 1000);
}

void AboutPageTest::panelAndBadgeOpenTheirPages()
{
    const struct Case {
        const char* Name;
        int ShellResult; // what the shell answers: never reported
    } cases[] = {{"page opened", 42}, {"no browser", 31}, {"xdg-open missing", 0}};
    for (const Case& c : cases) {
        ShellRecorder shell;
        shell.Result = c.ShellResult;
        WindowHarness w;
        w->About2->trigger();
        QTest::mouseClick(w->SecretPanel1, Qt::LeftButton, {}, w->SecretPanel1->rect().center());
        QVERIFY2(shell.Targets == std::vector<std::string>{maker::Address}, c.Name);
        QTest::mouseClick(w->Image1, Qt::LeftButton, {}, w->Image1->rect().center());
        QVERIFY2((shell.Targets == std::vector<std::string>{maker::Address, maker::BadgePage}), c.Name);
        QVERIFY2(w.Dialogs.Boxes.empty(), c.Name);
        // Nothing goes to the player.
        QVERIFY2(w.Link->Calls.empty(), c.Name);
    }
}

QTEST_MAIN(AboutPageTest)
#include "AboutPageTest.moc"
