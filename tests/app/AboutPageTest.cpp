// The About page of the main window (offscreen): "Abo&ut" brings it to the
// front, the credits scroll in a loop while it is shown, and the credits
// panel and the badge open their web pages through the shell, unchecked.
#include "WindowHarness.h"

#include "platform/MimeApps.h"
#include "platform/Process.h"
#include "widgets/Maker.h"
#include "widgets/SecretPanel.h"
#include "widgets/qxURLLabel.h"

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
    void theStartAsksForNoHandler();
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

void AboutPageTest::theStartAsksForNoHandler()
{
    // Looking a handler up runs xdg-mime: the start does none; the address
    // label asks when its page is first shown, and gets its look then.
    const struct Case {
        const char* Name;
        TScreenMetrics Screen;
        std::string Browser;
        bool LinkLook;
    } cases[] = {
        {"a browser, 96 dpi", {800, 600, 96}, "\"/usr/bin/browser\" \"%1\"", true},
        {"a browser, scaled", {1600, 1200, 96}, "\"/usr/bin/browser\" \"%1\"", true},
        {"none", {800, 600, 96}, "", false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        auto previous = platform::SetOpenCommandHook([&](std::string_view type) {
            asked.emplace_back(type);
            return type == "text/html" ? c.Browser : std::string();
        });
        {
            WindowHarness w(c.Screen);
            QTest::qWait(50);
            QVERIFY2(asked.empty(), c.Name);
            QVERIFY2(w.Link->Calls.empty(), c.Name);
            const int pixels = w->qxURLLabel1->font().pixelSize();
            w->About2->trigger();
            QVERIFY2(!asked.empty() && asked.front() == "text/html", c.Name);
            TqxURLLabel* label = w->qxURLLabel1;
            QVERIFY2(label->font().underline() == c.LinkLook, c.Name);
            QVERIFY2((label->cursor().shape() == Qt::PointingHandCursor) == c.LinkLook, c.Name);
            QVERIFY2(label->font().pixelSize() == pixels, c.Name);
            QVERIFY2(label->width() >= QFontMetrics(label->font()).horizontalAdvance(label->text()), c.Name);
        }
        platform::SetOpenCommandHook(previous);
    }
}

QTEST_MAIN(AboutPageTest)
#include "AboutPageTest.moc"
