// The window from the keyboard (the Tab order, Delete in the list, Space and
// Enter on buttons) and resized (the list grows, the panels keep their size
// at the right edge, the design size is the minimum), through the real
// widgets (offscreen).
#include "WindowHarness.h"

#include "widgets/FlatButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

class KeysResizeTest : public QObject {
    Q_OBJECT
private slots:
    void tabVisitsEveryControlInReadingOrder();
    void deleteInTheListRemovesTheSelectedEntry();
    void spaceAndEnterPressAFocusedButton();
    void listGrowsPanelsKeepTheirSizeAtTheRight();
    void scaledWindowResizesFromItsScaledDesign();
    void designSizeIsTheMinimum();
};

void KeysResizeTest::tabVisitsEveryControlInReadingOrder()
{
    WindowHarness w;
    w->Play->setEnabled(true); // disabled controls are passed over
    w->ListBox1->Assign({"/a.mp3"}); // Delete, the renames and Write need entries
    w->ListBox1->setFocus(Qt::TabFocusReason);
    QStringList visited;
    for (int i = 0; i < 60; ++i) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        visited << focus->objectName();
        QTest::keyClick(focus, Qt::Key_Tab);
        if (QApplication::focusWidget() == w->ListBox1)
            break;
    }
    // The two rename modes are one stop, at the mode chosen (the arrow keys
    // choose the other); the tab bar (Qt's name) closes the ring.
    const QStringList expected = {
        "ListBox1", "Play", "CountLbl", "CalculateBtn",
        "RxSpeedButton3", "DeleteBtn", "RenameOneBtn", "AddBtn",
        "ShuffleBtn", "ClearBtn", "RenameAllBtn", "RxSpeedButton4",
        "TitleEdit", "ArtistEdit", "LockArtist", "AlbumEdit", "LockAlbum", "YearEdit", "LockYear",
        "cbGenre", "LockGenre", "CommentEdit", "LockComment",
        "SizeEdit", "BitEdit", "RateEdit", "DurationEdit", "WriteID",
        "TitArtRb", "Separator", "PatternBox", "PatternItemsBtn", "ckDrive",
        "ckOn", "CheckBox1",
        "RxSpeedButton2", "RxSpeedButton8", "RxSpeedButton9", "RxSpeedButton10", "RxSpeedButton11",
        "RxSpeedButton1", "RxSpeedButton5", "RxSpeedButton6",
        "qt_tabwidget_tabbar",
    };
    QCOMPARE(visited, expected);
    // Shift+Tab goes back the same way.
    QTest::keyClick(w->ListBox1, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w->PageControl1->tabBar());

    // The other mode from the keyboard, and Tab then stops at it.
    w->TitArtRb->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->TitArtRb, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), w->TitleRb);
    QVERIFY(w->TitleRb->isChecked());
    w->WriteID->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->WriteID, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->TitleRb);
    w->Separator->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->Separator, Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), w->TitleRb);
}

void KeysResizeTest::deleteInTheListRemovesTheSelectedEntry()
{
    WindowHarness w;
    for (const char* path : {"/m/a.mp3", "/m/b.mp3", "/m/c.mp3"})
        w->ListBox1->Add(path);
    w.ClickEntry(1);
    QCOMPARE(w->ListBox1->ItemIndex(), 1);
    // Delete in a text box edits the text, never the list.
    w->TitleEdit->setFocus();
    QTest::keyClick(w->TitleEdit, Qt::Key_Delete);
    QCOMPARE(w.Entries().size(), std::size_t(3));

    w->ListBox1->setFocus();
    QTest::keyClick(w->ListBox1, Qt::Key_Delete);
    QCOMPARE(w.Entries(), (std::vector<std::string>{"/m/a.mp3", "/m/c.mp3"}));
    QCOMPARE(w->ListBox1->ItemIndex(), -1);
    // No entry selected: nothing happens.
    QTest::keyClick(w->ListBox1, Qt::Key_Delete);
    QCOMPARE(w.Entries().size(), std::size_t(2));
    // The "Delete" button as the key: a click leaves the focus on the list.
    w.ClickEntry(0);
    QTest::mouseClick(w->DeleteBtn, Qt::LeftButton);
    QCOMPARE(w.Entries(), std::vector<std::string>{"/m/c.mp3"});
    QCOMPARE(QApplication::focusWidget(), w->ListBox1);
    QVERIFY(w.Errors().empty());
}

void KeysResizeTest::spaceAndEnterPressAFocusedButton()
{
    struct Case {
        const char* Name;
        const char* Button;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool Pressed;
    };
    const Case cases[] = {
        {"Space on a flat button", "ClearBtn", Qt::Key_Space, {}, true},
        {"Enter on a flat button", "ClearBtn", Qt::Key_Return, {}, true},
        {"keypad Enter on a flat button", "ClearBtn", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"Ctrl+Enter on a flat button", "ClearBtn", Qt::Key_Return, Qt::ControlModifier, false},
        {"Space on a push button", "CalculateBtn", Qt::Key_Space, {}, true},
        {"Enter on a push button", "CalculateBtn", Qt::Key_Return, {}, true},
    };
    for (const Case& c : cases) {
        WindowHarness w;
        auto* button = w.Form->findChild<QAbstractButton*>(c.Button);
        button->setFocus(Qt::TabFocusReason);
        QVERIFY2(QApplication::focusWidget() == button, c.Name);
        int clicks = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++clicks; });
        QTest::keyClick(button, c.Key, c.Modifiers);
        QVERIFY2(clicks == (c.Pressed ? 1 : 0), c.Name);
    }
    // What the press does: Enter on "Calculate" totals the (empty) list.
    WindowHarness w;
    w->CalculateBtn->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w->CalculateBtn, Qt::Key_Return);
    QCOMPARE(w->CountLbl->text(), QString("Size: 0 MB - Duration: 00:00:00"));
    // A disabled button is not pressed ("Play" before a file is selected).
    int plays = 0;
    QObject::connect(w->Play, &QAbstractButton::clicked, [&] { ++plays; });
    QTest::keyClick(w->Play, Qt::Key_Return);
    QCOMPARE(plays, 0);
}

void KeysResizeTest::listGrowsPanelsKeepTheirSizeAtTheRight()
{
    WindowHarness w;
    const QSize design = w.Form->size();
    struct Case {
        const char* Name;
        QRect Design; // as laid out at the design size
        int Dx, Dy;   // moved by the growth (1) or not (0) ...
        int Dw, Dh;   // ... and grown by it
    };
    const Case cases[] = {
        {"PageControl1", {0, 0, 329, 409}, 0, 0, 1, 1},
        {"ListBox1", {8, 24, 305, 217}, 0, 0, 1, 1},
        {"CountLbl", {8, 240, 241, 21}, 0, 1, 1, 0},
        {"CalculateBtn", {250, 240, 63, 21}, 1, 1, 0, 0},
        {"Play", {256, 0, 57, 21}, 1, 0, 0, 0},
        {"Bevel4", {8, 268, 305, 109}, 0, 1, 0, 0},
        {"RxSpeedButton3", {18, 276, 70, 45}, 0, 1, 0, 0},
        {"RxSpeedButton4", {232, 321, 71, 45}, 0, 1, 0, 0},
        {"Bevel5", {336, 0, 225, 177}, 1, 0, 0, 0},
        {"TitleEdit", {344, 16, 209, 21}, 1, 0, 0, 0},
        {"WriteID", {440, 148, 113, 21}, 1, 0, 0, 0},
        {"Bevel6", {336, 184, 225, 76}, 1, 0, 0, 0},
        {"Separator", {528, 217, 25, 21}, 1, 0, 0, 0},
        {"PatternBox", {344, 239, 185, 20}, 1, 0, 0, 0},
        {"Bevel7", {336, 268, 225, 33}, 1, 0, 0, 0},
        {"Bevel1", {336, 312, 225, 97}, 1, 0, 0, 0},
        {"LEDMeter1", {344, 320, 209, 8}, 1, 0, 0, 0},
        {"RxSpeedButton6", {488, 380, 65, 25}, 1, 0, 0, 0},
    };
    const int dx = 210, dy = 140;
    for (int step = 0; step < 3; ++step) {
        // Larger, then back to the design size, then larger once more.
        const int grow = step == 1 ? 0 : 1;
        w.Form->resize(design + QSize(dx, dy) * grow);
        QCOMPARE(w.Form->size(), design + QSize(dx, dy) * grow);
        for (const Case& c : cases) {
            auto* control = w.Form->findChild<QWidget*>(c.Name);
            QVERIFY2(control, c.Name);
            const QRect expected(c.Design.x() + c.Dx * dx * grow, c.Design.y() + c.Dy * dy * grow,
                                 c.Design.width() + c.Dw * dx * grow, c.Design.height() + c.Dh * dy * grow);
            QVERIFY2(control->geometry() == expected, c.Name);
        }
    }
    // The panels end at the window's right edge as at the design size, and
    // the tab bar stays at the bottom of the grown page control.
    QCOMPARE(w.Form->centralWidget()->width() - w->Bevel5->geometry().right(), 567 - 560);
    const QRect tabs = w->PageControl1->tabBar()->geometry();
    QVERIFY(tabs.bottom() > w->PageControl1->height() - 30);
    QVERIFY(w->ListBox1->geometry().bottom() < w->CountLbl->geometry().top() + 2);
}

void KeysResizeTest::scaledWindowResizesFromItsScaledDesign()
{
    // On a larger screen the first showing scales the window; growing it
    // starts from there.
    WindowHarness w(TScreenMetrics{1024, 768, 96});
    const QSize design = w.Form->size();
    QVERIFY(design.width() > 567);
    QCOMPARE(w.Form->minimumSize(), design);
    const QRect list = w->ListBox1->geometry(), tags = w->Bevel5->geometry(), count = w->CountLbl->geometry();
    w.Form->resize(design + QSize(100, 80));
    QCOMPARE(w->ListBox1->geometry(), list.adjusted(0, 0, 100, 80));
    QCOMPARE(w->CountLbl->geometry(), count.adjusted(0, 80, 100, 80));
    QCOMPARE(w->Bevel5->geometry(), tags.translated(100, 0));
}

void KeysResizeTest::designSizeIsTheMinimum()
{
    WindowHarness w;
    const QSize design = w.Form->size();
    QCOMPARE(w.Form->minimumSize(), design);
    QCOMPARE(design.width(), 567);
    w.Form->resize(300, 200);
    QCOMPARE(w.Form->size(), design);
    QCOMPARE(w->ListBox1->geometry(), QRect(8, 24, 305, 217));
    QCOMPARE(w->Bevel1->geometry(), QRect(336, 312, 225, 97));
}

QTEST_MAIN(KeysResizeTest)
#include "KeysResizeTest.moc"
