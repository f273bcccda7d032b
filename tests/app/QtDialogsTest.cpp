// The Qt side of the dialog seam: filters, buttons and answers of message
// boxes, the default extension of the save dialog, cancelling, the folder
// chooser (offscreen, answered by the test through the dialogs' widgets).
#include "widgets/QtDialogs.h"

#include "TempDir.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <bit>
#include <functional>

namespace {

// Runs `answer` on the next modal dialog once it is shown.
void WhenModal(std::function<void(QWidget*)> answer)
{
    // The dialog calls under test block in their own event loop, so the answer has to be queued
    // before the call and runs from that loop. While no modal widget is active, the timer arms
    // itself again, checking about every 10 ms. Each lambda holds its own copy of `answer`, which
    // therefore outlives this function's return.
    QTimer::singleShot(10, [answer] {
        if (QWidget* modal = QApplication::activeModalWidget())
            answer(modal);
        else
            WhenModal(answer);
    });
}

} // namespace

class QtDialogsTest : public QObject {
    Q_OBJECT
private slots:
    void filters();
    void messageBoxes();
    void saveAppendsTheDefaultExtension();
    void cancelKeepsTheName();
    void chooseFolder();
};

void QtDialogsTest::filters()
{
    // A source filter alternates descriptions and patterns, split by "|". In the Qt form the
    // pattern goes in parentheses after its description, semicolons become spaces and groups are
    // joined by ";;". A description that already ends in its pattern, as in the M3U row, must not
    // get it twice.
    struct Case {
        const char* Filter;
        const char* Qt;
    } cases[] = {
        {"MP3 Files|*.mp3", "MP3 Files (*.mp3)"},
        {"M3U Playlist (*.m3u)|*.m3u", "M3U Playlist (*.m3u)"},
        {"Text file|*.txt|All|*.*", "Text file (*.txt);;All (*.*)"},
        {"Audio|*.mp3;*.mp2", "Audio (*.mp3 *.mp2)"},
        {"", ""},
    };
    for (const Case& c : cases)
        QCOMPARE(widgets::QtFilterOf(c.Filter), QString(c.Qt));
}

void QtDialogsTest::messageBoxes()
{
    widgets::QtDialogs dialogs;
    struct Case {
        const char* Name;
        const char* Caption;
        unsigned Buttons;
        QMessageBox::StandardButton Click;
        platform::TModalResult Expected;
        // Differs from Caption only in the row with an empty caption, where the box falls back to
        // the application's title.
        const char* Title;
    } cases[] = {
        {"Yes of Yes/No", "Confirm", platform::mbYes | platform::mbNo, QMessageBox::Yes, platform::mrYes, "Confirm"},
        {"No of Yes/No", "Confirm", platform::mbYes | platform::mbNo, QMessageBox::No, platform::mrNo, "Confirm"},
        {"OK, the application's title", "", platform::mbOK, QMessageBox::Ok, platform::mrOk, "Trackmill"},
        {"Cancel", "Warning", platform::mbOK | platform::mbCancel, QMessageBox::Cancel, platform::mrCancel, "Warning"},
    };
    for (const Case& c : cases) {
        QString title, text;
        int buttonCount = 0;
        // Capturing by reference works because MessageBox returns only after the click, so the
        // locals and `c` are still alive when this runs.
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            // Everything is read before the click, since the click ends the dialog.
            title = box->windowTitle();
            text = box->text();
            buttonCount = static_cast<int>(box->buttons().size());
            box->button(c.Click)->click();
        });
        const auto result = dialogs.MessageBox(c.Caption, "Caf\xC3\xA9?", platform::TMsgDlgType::mtConfirmation, c.Buttons);
        QVERIFY2(result == c.Expected, c.Name);
        QVERIFY2(title == c.Title, c.Name);
        QVERIFY2(text == QString::fromUtf8("Caf\xC3\xA9?"), c.Name);
        // Counts the set bits of the request: mbYes | mbNo has two, so exactly two buttons must
        // appear.
        QVERIFY2(buttonCount == std::popcount(c.Buttons), c.Name);
    }
}

void QtDialogsTest::saveAppendsTheDefaultExtension()
{
    testsupport::TempDir dir;
    widgets::QtDialogs dialogs;
    platform::FileDialogRequest request;
    request.Filter = "M3U Playlist (*.m3u)|*.m3u";
    request.DefaultExt = "m3u";
    request.FileName = dir / "offered.m3u";
    QString offered;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        // A failed check returns from this lambda only and would leave the dialog open, with
        // SaveFile waiting forever. The guard then rejects it. After a successful Return the
        // dialog is no longer visible and the guard does nothing.
        const auto closeOnFailure = qScopeGuard([dialog] { if (dialog->isVisible()) dialog->reject(); });
        offered = dialog->directory().absolutePath();
        // The user's way, in the state the user meets: the dialog active and
        // the name box focused, its text typed over. (selectFile() leaves a
        // focused name box as it is, so it answers differently depending on
        // when the dialog got its activation.)
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        QCOMPARE(name->text(), QStringLiteral("offered.m3u"));
        // Without the selection the typed text would be added to the offered name instead of
        // replacing it.
        name->selectAll();
        // Typed without an extension, so the ".m3u" expected in the result can only come from
        // DefaultExt.
        QTest::keyClicks(name, "list");
        QTest::keyClick(name, Qt::Key_Return);
    });
    QVERIFY(dialogs.SaveFile(request));
    QCOMPARE(offered, QString::fromStdString(dir.Path().string()));
    QCOMPARE(request.FileName, dir / "list.m3u");
}

void QtDialogsTest::cancelKeepsTheName()
{
    widgets::QtDialogs dialogs;
    platform::FileDialogRequest request;
    request.Filter = "MP3 Files|*.mp3";
    // FileName is both the offer and the result, so a cancelled dialog must leave it untouched.
    request.FileName = "/kept.mp3";
    WhenModal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
    QVERIFY(!dialogs.OpenFile(request));
    QCOMPARE(request.FileName, std::string("/kept.mp3"));
}

void QtDialogsTest::chooseFolder()
{
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir / "Music");
    widgets::QtDialogs dialogs;
    QString title;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog);
        title = dialog->windowTitle();
        QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
        dialog->setDirectory(QString::fromStdString(dir / "Music"));
        // accept() is protected in QFileDialog, so it is invoked by name through the meta-object.
        // With no entry picked, the directory just set becomes the answer.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    // A placeholder that an accepted choice must overwrite.
    std::string folder = "before";
    QVERIFY(dialogs.ChooseFolder("Choose a folder", folder));
    QCOMPARE(title, QString("Choose a folder"));
    QCOMPARE(folder, dir / "Music");
    // The next one starts in the folder given.
    QString start;
    WhenModal([&](QWidget* modal) {
        start = qobject_cast<QFileDialog*>(modal)->directory().absolutePath();
        qobject_cast<QDialog*>(modal)->reject();
    });
    QVERIFY(!dialogs.ChooseFolder("Choose a folder", folder));
    QCOMPARE(folder, dir / "Music");
    QCOMPARE(start, QString::fromStdString(dir / "Music"));
}

QTEST_MAIN(QtDialogsTest)
#include "QtDialogsTest.moc"
