// Reordering the file list by dragging an entry with the mouse, through the
// real list, and files dropped on it from file managers (run on the minimal
// platform).
#include "AppFixtures.h"
#include "WindowHarness.h"

#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

// Two kinds of drag are tried. Drag() moves entries of the list with mouse events;
// DropFromOutside() sends the list the events of a drag begun in another program. The first
// reorders at once, the second may go on inserting after the drop, so tests wait for Inserting()
// to end before they compare the entries.
class DragTest : public QObject {
    Q_OBJECT
private slots:
    void dropPositions();
    void dropsThatChangeNothing();
    void blockOfSelectedEntries();
    void filesDroppedFromAFileManager();
    void dropsFromOutsideThatAreRefused();
};

namespace {

void Drag(WindowHarness& w, int from, QPoint to)
{
    QWidget* viewport = w->ListBox1->viewport();
    const QPoint start = w.EntryPoint(from);
    QTest::mousePress(viewport, Qt::LeftButton, {}, start);
    // Goes past the threshold first, so the drag has begun before the pointer heads for its
    // target, even for a target close to the start.
    QTest::mouseMove(viewport, start + QPoint(0, TListBox::DragThreshold + 2));
    QTest::mouseMove(viewport, to);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
}

QPoint BelowTheLast(const WindowHarness& w)
{
    // Near the lower edge of the list. This lies below the last entry only while the entries are
    // too few to fill the list.
    return QPoint(20, w->ListBox1->viewport()->height() - 3);
}

// These name no files, so the title box shows "[not found: A]" and the like, which tells a test
// which entry was read last.
const std::vector<std::string> kABCD{"A", "B", "C", "D"};

} // namespace

void DragTest::dropPositions()
{
    WindowHarness w;
    struct Case {
        const char* Name;
        int From;
        // The dragged entry takes the place the target had. From 0 onto 2, A leaves B C D and goes
        // in at index 2: B C A D. From 3 onto 1, D goes in at index 1: A D B C.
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
        QVERIFY2(Shown(w->TitleEdit) == QString("[not found: %1]").arg(kABCD[c.From].c_str()), c.Name);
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
    // 40 pixels to the right of the list, level with the first entry: the release then falls
    // outside.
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
        // The entry pressed. It has to be one of Selected, as the block is dragged by one of its
        // own entries.
        int From;
        int Onto; // -1: below the last entry
        // The selected entries are taken out and put back together, in their order in the list. In
        // these rows a block that starts above the target goes after it, one that starts below
        // goes before it: {0, 2} onto E leaves B D E F and gives B D E A C F; {3, 5} onto B gives
        // A D F B C E.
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
    // The press must leave the three selected, because a drag of the block begins with the same
    // press; the release without a drag narrows the selection to C.
    QCOMPARE(w->ListBox1->SelCount(), 3);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, w.EntryPoint(2));
    QCOMPARE(w->ListBox1->SelectedRows(), std::vector<int>{2});
    QCOMPARE(Shown(w->TitleEdit), QString("[not found: C]"));
    QVERIFY(w.Errors().empty());
}


namespace {

struct DropResult {
    bool EnterAccepted;
    bool DropAccepted;
    Qt::DropAction Action;
};

// A drag from another program entering the list and dropped at `at`, as Qt
// delivers it: enter, move, drop, each to the list's viewport.
DropResult DropFromOutside(WindowHarness& w, QPoint at, const QByteArray& bytes,
                           Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction,
                           const QString& format = QStringLiteral("text/uri-list"))
{
    // The data ends with this function, while the inserting may go on later, so the list has to
    // take the paths out of it during the drop event.
    QMimeData data;
    data.setData(format, bytes);
    QWidget* viewport = w->ListBox1->viewport();
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), actions, &data, Qt::LeftButton, {});
    // Like Qt, sends no drop where the enter was refused. The drop event then keeps its first
    // state, which is not accepted.
    if (enter.isAccepted())
        QApplication::sendEvent(viewport, &drop);
    return {enter.isAccepted(), drop.isAccepted(), drop.dropAction()};
}

QByteArray UriList(std::initializer_list<std::string> paths)
{
    // Paths are written as file URLs with a CR LF after each; a blank becomes %20, so "a song.mp3"
    // tests the decoding too.
    QByteArray list;
    for (const std::string& path : paths)
        list += QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded() + "\r\n";
    return list;
}

} // namespace

void DragTest::filesDroppedFromAFileManager()
{
    testsupport::TempDir dir;
    const std::string file = dir / "a song.mp3";
    const std::string folder = dir / "My Album";
    const std::string playlist = dir / "lists/party.m3u";
    appfixtures::WriteMp3(file, 4000);
    appfixtures::WriteMp3(folder + "/2.mp3", 4000);
    appfixtures::WriteMp3(folder + "/1.mp3", 4000);
    testsupport::WriteFile(folder + "/cover.jpg", "jpeg");
    testsupport::WriteFile(playlist, "#EXTM3U\r\n../a song.mp3\r\n\r\n/m/x.mp3\r\n");
    const QByteArray all = UriList({file, folder, playlist});
    // Three dropped paths make five entries: the file, the folder's two .mp3 files by name, and
    // the playlist's two, the first of which is the same file again.
    const std::vector<std::string> dropped{file, folder + "/1.mp3", folder + "/2.mp3", file, "/m/x.mp3"};

    WindowHarness w;
    struct Case {
        const char* Name;
        int Onto; // -1: below the last entry
        std::vector<std::string> Before; // the dropped entries go before this many
    } cases[] = {
        {"onto the third entry", 2, {"A", "B"}},
        {"onto the first entry", 0, {}},
        {"below the last entry", -1, {"A", "B", "C", "D"}},
    };
    for (const Case& c : cases) {
        w->ListBox1->Assign(kABCD);
        w.ClickEntry(1); // "B" stays the selected entry wherever it moves
        const DropResult r = DropFromOutside(w, c.Onto < 0 ? BelowTheLast(w) : w.EntryPoint(c.Onto), all);
        QVERIFY2(r.EnterAccepted && r.DropAccepted, c.Name);
        QVERIFY2(r.Action == Qt::CopyAction, c.Name); // never a move: the source keeps its files
        QTRY_VERIFY2(!w->Inserting(), c.Name);
        std::vector<std::string> expected = c.Before;
        expected.insert(expected.end(), dropped.begin(), dropped.end());
        expected.insert(expected.end(), kABCD.begin() + static_cast<long>(c.Before.size()), kABCD.end());
        QVERIFY2(w.Entries() == expected, c.Name);
        // B moves with the inserting: dropped onto the first entry, the five new ones push it from
        // index 1 to 6, and the selection must follow.
        QVERIFY2(w->ListBox1->ItemIndex() >= 0 && w->ListBox1->Get(w->ListBox1->ItemIndex()) == "B", c.Name);
    }
    // Only a link offered: taken as a link, still never a move.
    w->ListBox1->Assign(kABCD);
    const DropResult link = DropFromOutside(w, w.EntryPoint(0), UriList({file}), Qt::LinkAction | Qt::MoveAction);
    QVERIFY(link.DropAccepted);
    QCOMPARE(link.Action, Qt::LinkAction);
    QTRY_VERIFY(!w->Inserting());
    QCOMPARE(w.Entries(), (std::vector<std::string>{file, "A", "B", "C", "D"}));
    QVERIFY(w.Errors().empty());
}

void DragTest::dropsFromOutsideThatAreRefused()
{
    WindowHarness w;
    // Each row fails on one point: no local file in the URIs, another host, the wrong format, no
    // copy or link offered, or an empty list.
    struct Case {
        const char* Name;
        QByteArray Bytes;
        Qt::DropActions Actions;
        QString Format;
    } cases[] = {
        {"web addresses only", "https://example.invalid/a.mp3\r\n", Qt::CopyAction, "text/uri-list"},
        {"a file on another host", "file://elsewhere.invalid/m/a.mp3\r\n", Qt::CopyAction, "text/uri-list"},
        {"plain text naming a file", "/m/a.mp3", Qt::CopyAction, "text/plain"},
        {"only a move offered", UriList({"/m/a.mp3"}), Qt::MoveAction, "text/uri-list"},
        {"nothing in the list", "", Qt::CopyAction, "text/uri-list"},
    };
    for (const Case& c : cases) {
        w->ListBox1->Assign(kABCD);
        const DropResult r = DropFromOutside(w, w.EntryPoint(1), c.Bytes, c.Actions, c.Format);
        QVERIFY2(!r.EnterAccepted && !r.DropAccepted, c.Name);
        QVERIFY2(!w->Inserting() && w.Entries() == kABCD, c.Name);
    }
    // A drop of the list's own entry still reorders, as before.
    Drag(w, 0, w.EntryPoint(2));
    // The last row left A B C D in place, so this is the move of A onto C.
    QCOMPARE(w.Entries(), (std::vector<std::string>{"B", "C", "A", "D"}));
}

QTEST_MAIN(DragTest)
#include "DragTest.moc"
