// Reordering the file list by dragging an entry with the mouse, through the
// real list (run on the minimal platform).
#include "WindowHarness.h"

#include <QLineEdit>
#include <QtTest>

class DragTest : public QObject {
    Q_OBJECT
private slots:
    void dropPositions();
    void dropsThatChangeNothing();
    void blockOfSelectedEntries();
};

namespace {

void Drag(WindowHarness& w, int from, QPoint to)
{
    QWidget* viewport = w->ListBox1->viewport();
    const QPoint start = w.EntryPoint(from);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    QTest::mouseMove(viewport, start + QPoint(0, TListBox::DragThreshold + 2));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

QPoint BelowTheLast(const WindowHarness& w)
{
    return QPoint(20, w->ListBox1->viewport()->height() - 3);
}

const std::vector<std::string> kABCD{"A", "B", "C", "D"};

} // namespace

void DragTest::dropPositions()
{
    WindowHarness w;
    struct Case {
        const char* Name;
        int From;
        int Onto; // -1: below the last entry
        std::vector<std::string> Expected;
    } cases[] = {
        {"first onto the third", 0, 2, {"B", "C", "A", "D"}},
        {"last onto the second", 3, 1, {"A", "D", "B", "C"}},
        {"second below the last", 1, -1, {"A", "C", "D", "B"}},
        {"first onto the last", 0, 3, {"B", "C", "D", "A"}},
    };
    for (const Case& c : cases) {
        w->ListBox1->Assign(kABCD);
        Drag(w, c.From, c.Onto < 0 ? BelowTheLast(w) : w.EntryPoint(c.Onto));
        QVERIFY2(w.Entries() == c.Expected, c.Name);
        // No entry selected afterwards; the panel keeps what the press on the
        // dragged entry showed (these entries name no files).
        QVERIFY2(w->ListBox1->ItemIndex() == -1, c.Name);
        QVERIFY2(w->TitleEdit->text() == QString("[not found: %1]").arg(kABCD[c.From].c_str()), c.Name);
        QVERIFY2(!w->ListBox1->Dragging(), c.Name);
    }
    QVERIFY(w.Errors().empty());
}

void DragTest::dropsThatChangeNothing()
{
    WindowHarness w;
    w->ListBox1->Assign(kABCD);
    // Onto itself.
    Drag(w, 2, w.EntryPoint(2) + QPoint(30, 0));
    QCOMPARE(w.Entries(), kABCD);
    // Outside the list: no drop.
    w->ListBox1->Assign(kABCD);
    const QPoint outside(w->ListBox1->viewport()->width() + 40, w.EntryPoint(0).y());
    Drag(w, 0, outside);
    QCOMPARE(w.Entries(), kABCD);
    QVERIFY(!w->ListBox1->Dragging());
    // A press without moving past the threshold is a click, not a drag.
    QWidget* viewport = w->ListBox1->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, w.EntryPoint(0));
    QTest::mouseMove(viewport, w.EntryPoint(0) + QPoint(0, 2));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.EntryPoint(0) + QPoint(0, 2));
    QCOMPARE(w.Entries(), kABCD);
    QCOMPARE(w->ListBox1->ItemIndex(), 0);
}

void DragTest::blockOfSelectedEntries()
{
    WindowHarness w;
    const std::vector<std::string> kList{"A", "B", "C", "D", "E", "F"};
    struct Case {
        const char* Name;
        std::vector<int> Selected;
        int From;
        int Onto; // -1: below the last entry
        std::vector<std::string> Expected;
    } cases[] = {
        {"two apart onto the fifth", {0, 2}, 2, 4, {"B", "D", "E", "A", "C", "F"}},
        {"two apart onto the second", {3, 5}, 5, 1, {"A", "D", "F", "B", "C", "E"}},
        {"around the target: after it", {0, 4}, 0, 2, {"B", "C", "A", "E", "D", "F"}},
        {"a run onto the last", {0, 1}, 0, 5, {"C", "D", "E", "F", "A", "B"}},
        {"a run below the last", {1, 2, 3}, 1, -1, {"A", "E", "F", "B", "C", "D"}},
        {"a run onto the first", {3, 4}, 4, 0, {"D", "E", "A", "B", "C", "F"}},
        {"onto an entry of the block", {1, 3}, 1, 3, kList},
    };
    for (const Case& c : cases) {
        w->ListBox1->Assign(kList);
        w->ListBox1->SelectRows(c.Selected, c.Selected.front());
        Drag(w, c.From, c.Onto < 0 ? BelowTheLast(w) : w.EntryPoint(c.Onto));
        QVERIFY2(w.Entries() == c.Expected, c.Name);
        QVERIFY2(w->ListBox1->ItemIndex() == -1, c.Name);
    }
    // Pressing an entry of the selection and letting go without a drag
    // selects it alone.
    w->ListBox1->Assign(kList);
    w->ListBox1->SelectRows({1, 2, 4}, 1);
    QWidget* viewport = w->ListBox1->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, w.EntryPoint(2));
    QCOMPARE(w->ListBox1->SelCount(), 3);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.EntryPoint(2));
    QCOMPARE(w->ListBox1->SelectedRows(), std::vector<int>{2});
    QCOMPARE(w->TitleEdit->text(), QString("[not found: C]"));
    QVERIFY(w.Errors().empty());
}

QTEST_MAIN(DragTest)
#include "DragTest.moc"
