// A real drag and drop on an X server (Xvfb, through Qt's xcb platform):
// a drag source of this test, standing in for a file manager, offers a
// text/uri-list; the pointer is moved and its button pressed and released
// with the XTEST extension, as a user's hand would, onto an entry of the
// list.
#include "AppFixtures.h"
#include "WindowHarness.h"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>
#include <QUrl>
#include <QtTest>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

class RealDropTest : public QObject {
    Q_OBJECT
private slots:
    void fromAnotherWindowOntoAnEntry();
};

namespace {

// Starts a drag of `Uris` when the mouse is pressed on it; Result is what
// the drop target chose.
class DragSource : public QWidget {
public:
    QByteArray Uris;
    Qt::DropAction Result = Qt::IgnoreAction;
    bool Done = false;

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        QTimer::singleShot(0, this, [this] {
            auto* drag = new QDrag(this);
            auto* data = new QMimeData;
            data->setData(QStringLiteral("text/uri-list"), Uris);
            drag->setMimeData(data);
            Result = drag->exec(Qt::CopyAction | Qt::MoveAction);
            Done = true;
        });
    }
};

// The pointer and its first button, through XTEST.
class Hand {
public:
    Hand() : FConnection(xcb_connect(nullptr, nullptr))
    {
        FRoot = xcb_setup_roots_iterator(xcb_get_setup(FConnection)).data->root;
    }
    ~Hand() { xcb_disconnect(FConnection); }
    void MoveTo(QPoint global) { Fake(XCB_MOTION_NOTIFY, 0, global); }
    void Press(QPoint global) { Fake(XCB_BUTTON_PRESS, 1, global); }
    void Release(QPoint global) { Fake(XCB_BUTTON_RELEASE, 1, global); }

private:
    void Fake(std::uint8_t type, std::uint8_t detail, QPoint at)
    {
        xcb_test_fake_input(FConnection, type, detail, XCB_CURRENT_TIME, FRoot, static_cast<std::int16_t>(at.x()),
                            static_cast<std::int16_t>(at.y()), 0);
        xcb_flush(FConnection);
    }
    xcb_connection_t* FConnection;
    xcb_window_t FRoot = 0;
};

} // namespace

void RealDropTest::fromAnotherWindowOntoAnEntry()
{
    testsupport::TempDir dir;
    const std::string file = dir / "a song.mp3";
    const std::string folder = dir / "Album";
    appfixtures::WriteMp3(file, 4000);
    appfixtures::WriteMp3(folder + "/x.mp3", 4000);

    WindowHarness w;
    QVERIFY(QTest::qWaitForWindowExposed(w.Form.get()));
    w->ListBox1->Assign({"A", "B", "C"});

    DragSource source;
    for (const std::string& path : {file, folder})
        source.Uris += QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded() + "\r\n";
    source.setGeometry(10, 10, 120, 80);
    source.show();
    QVERIFY(QTest::qWaitForWindowExposed(&source));
    QVERIFY(!w.Form->frameGeometry().intersects(source.frameGeometry()));

    Hand hand;
    const QPoint from = source.mapToGlobal(QPoint(60, 40));
    const QPoint to = w->ListBox1->viewport()->mapToGlobal(w.EntryPoint(1));
    hand.MoveTo(from);
    QTest::qWait(50);
    hand.Press(from);
    // While the drag runs (in its own event loop), the hand moves over in
    // steps and lets go on the entry "B".
    for (int step = 1; step <= 10; ++step) {
        QTimer::singleShot(200 + step * 40, [&hand, from, to, step] { hand.MoveTo(from + (to - from) * step / 10); });
    }
    QTimer::singleShot(800, [&hand, to] { hand.MoveTo(to + QPoint(1, 0)); });
    QTimer::singleShot(1000, [&hand, to] { hand.Release(to + QPoint(1, 0)); });
    QTRY_VERIFY_WITH_TIMEOUT(source.Done, 10000);
    QCOMPARE(source.Result, Qt::CopyAction);
    QTRY_VERIFY(!w->Inserting());
    QCOMPARE(w.Entries(), (std::vector<std::string>{"A", file, folder + "/x.mp3", "B", "C"}));
    QVERIFY(w.Errors().empty());
}

QTEST_MAIN(RealDropTest)
#include "RealDropTest.moc"
