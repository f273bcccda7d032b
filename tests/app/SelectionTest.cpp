// Several entries of the file list selected: selecting by mouse and keys,
// the shared and different values of the tag panel, the write of the edited
// boxes to every selected file (bytes compared), Delete and Rename of a
// selection, and a big selection read in steps (offscreen).
#include "AppFixtures.h"
#include "WindowHarness.h"

#include "app/Selection.h"
#include "id3v2/ID3v2Tag.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include "widgets/FlatButton.h"
#include <QRadioButton>
#include <QtTest>

#include <filesystem>

#include <sys/stat.h>

using appfixtures::Tag;
using appfixtures::WriteMp3;
using testsupport::ReadFile;
using testsupport::TempDir;

class SelectionTest : public QObject {
    Q_OBJECT
private slots:
    void selectingByMouseAndKeys();
    void sharedAndDifferentValues();
    void batchWriteSetsOnlyTheEditedFields();
    void clearedBoxEmptiesTheField();
    void batchWriteFailuresReportedTogether();
    void deleteAndRenameASelection();
    void bigSelectionKeepsTheWindowAnswering();
};

namespace {

// The file's bytes with one ID3v1 field (at its offset in the last 128
// bytes) replaced by `text`, zero padded.
std::string WithField(std::string bytes, std::size_t offset, std::size_t size, const std::string& text)
{
    const std::size_t at = bytes.size() - 128 + offset;
    for (std::size_t i = 0; i < size; ++i)
        bytes[at + i] = i < text.size() ? text[i] : '\0';
    return bytes;
}

// Whether the box paints grey text and no text in its own lime.
bool PaintsGreyText(QWidget* box)
{
    const QImage image = box->grab().toImage();
    int grey = 0, green = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > c.red() + 40)
                ++green;
            else if (c.red() > 50 && std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12)
                ++grey;
        }
    return grey > 5 && green == 0;
}

} // namespace

void SelectionTest::selectingByMouseAndKeys()
{
    TempDir dir;
    WindowHarness w;
    std::vector<std::string> paths;
    for (const char* name : {"a", "b", "c", "d", "e"}) {
        paths.push_back(dir / (std::string(name) + ".mp3"));
        WriteMp3(paths.back(), Tag{name, "", "", "", "", 0, 0});
    }
    w->ListBox1->Assign(paths);

    const struct Case {
        const char* Name;
        std::function<void()> Do;
        std::vector<int> Selected;
        int Current;
    } cases[] = {
        {"click", [&] { w.ClickEntry(1); }, {1}, 1},
        {"shift click extends from the clicked", [&] { w.ClickEntry(3, Qt::ShiftModifier); }, {1, 2, 3}, 3},
        {"ctrl click adds", [&] { w.ClickEntry(0, Qt::ControlModifier); }, {0, 1, 2, 3}, 0},
        {"ctrl click takes away", [&] { w.ClickEntry(2, Qt::ControlModifier); }, {0, 1, 3}, 0},
        {"shift click from the last ctrl click", [&] { w.ClickEntry(0, Qt::ShiftModifier); }, {0, 1, 2}, 0},
        {"click in the selection selects it alone", [&] { w.ClickEntry(1); }, {1}, 1},
        {"shift down", [&] { QTest::keyClick(w->ListBox1, Qt::Key_Down, Qt::ShiftModifier); }, {1, 2}, 2},
        {"shift down again", [&] { QTest::keyClick(w->ListBox1, Qt::Key_Down, Qt::ShiftModifier); }, {1, 2, 3}, 3},
        {"shift up", [&] { QTest::keyClick(w->ListBox1, Qt::Key_Up, Qt::ShiftModifier); }, {1, 2}, 2},
        {"down alone", [&] { QTest::keyClick(w->ListBox1, Qt::Key_Down); }, {3}, 3},
        {"shift home", [&] { QTest::keyClick(w->ListBox1, Qt::Key_Home, Qt::ShiftModifier); }, {0, 1, 2, 3}, 0},
        {"ctrl a", [&] { QTest::keyClick(w->ListBox1, Qt::Key_A, Qt::ControlModifier); }, {0, 1, 2, 3, 4}, 0},
    };
    for (const Case& c : cases) {
        c.Do();
        QVERIFY2(w->ListBox1->SelectedRows() == c.Selected, c.Name);
        QVERIFY2(w->ListBox1->ItemIndex() == c.Current, c.Name);
        // The selection handler ran for the current entry.
        QVERIFY2(w->Analyser->FileName() == paths[c.Current], c.Name);
    }
    // Ctrl clicks that empty the selection show nothing and raise nothing.
    w.ClickEntry(4);
    w.ClickEntry(4, Qt::ControlModifier);
    QCOMPARE(w->ListBox1->ItemIndex(), -1);
    QCOMPARE(w->Analyser->FileName(), paths[4]);
    QVERIFY(w.Errors().empty());
}

void SelectionTest::sharedAndDifferentValues()
{
    TempDir dir;
    WindowHarness w;
    // Files of 1,000,000 bytes: 62 whole seconds each at 128 kbit/s.
    const std::string a = dir / "a.mp3", b = dir / "b.mp3", c = dir / "c.mp3", slow = dir / "slow.mp3";
    WriteMp3(a, Tag{"One", "Band", "Album", "1999", "Same", 17, 0}, 1000000 - 128);
    WriteMp3(b, Tag{"Two", "Band", "Other", "1999", "Same", 17, 0}, 1000000 - 128);
    WriteMp3(c, Tag{"Three", "Band", "Album", "2000", "Same", 17, 0}, 1000000 - 128);
    testsupport::WriteFile(slow, appfixtures::Audio(104 * 100, appfixtures::kHeader32, appfixtures::kFrame32) +
                                     appfixtures::TagBlock(Tag{"Four", "Band", "Album", "1999", "Same", 12, 0}));
    w->ListBox1->Assign({a, b, c, slow});
    w.ClickEntry(0);
    w.ClickEntry(2, Qt::ShiftModifier);

    const struct Box {
        const char* Name;
        QLineEdit* Edit;
        const char* Text;
        const char* Placeholder;
    } boxes[] = {
        {"title", w->TitleEdit, "", "(different)"},   {"artist", w->ArtistEdit, "Band", ""},
        {"album", w->AlbumEdit, "", "(different)"},   {"year", w->YearEdit, "", "(different)"},
        {"comment", w->CommentEdit, "Same", ""},      {"genre", w->cbGenre->lineEdit(), "Rock", ""},
        {"size", w->SizeEdit, "2929 kb", ""},         {"duration", w->DurationEdit, "00:03:06", ""},
        {"bit rate", w->BitEdit, "128 kbps", ""},     {"sample rate", w->RateEdit, "44.1 khz", ""},
    };
    for (const Box& box : boxes) {
        QVERIFY2(box.Edit->text() == QString(box.Text), box.Name);
        QVERIFY2(box.Edit->placeholderText() == QString(box.Placeholder), box.Name);
    }
    QCOMPARE(w->TitleEdit->palette().color(QPalette::PlaceholderText), QColor(128, 128, 128));
    // The current entry is the one the analyser holds.
    QCOMPARE(w->Analyser->FileName(), c);

    // Rates and genres that differ; a 32 kbit/s file of 100 frames.
    w.ClickEntry(3, Qt::ShiftModifier);
    QCOMPARE(w->BitEdit->text(), QString("(different)"));
    QCOMPARE(w->RateEdit->text(), QString("44.1 khz"));
    QCOMPARE(w->cbGenre->currentText(), QString());
    QCOMPARE(w->cbGenre->lineEdit()->placeholderText(), QString("(different)"));
    QVERIFY(PaintsGreyText(w->TitleEdit));
    QVERIFY(PaintsGreyText(w->cbGenre->lineEdit()));
    QVERIFY(!PaintsGreyText(w->ArtistEdit)); // "Band" in lime

    // One entry again: exactly the single display, no placeholder left.
    w.ClickEntry(1);
    QCOMPARE(w->TitleEdit->text(), QString("Two"));
    QCOMPARE(w->AlbumEdit->text(), QString("Other"));
    QCOMPARE(w->TitleEdit->placeholderText(), QString());
    QCOMPARE(w->cbGenre->lineEdit()->placeholderText(), QString());
    QCOMPARE(w->SizeEdit->text(), QString("976 kb"));

    // A lock keeps its box through a selection of several, as through one.
    w->LockArtist->setChecked(true);
    TypeInto(w->ArtistEdit, "Locked");
    w.ClickEntry(3, Qt::ShiftModifier);
    QCOMPARE(w->ArtistEdit->text(), QString("Locked"));
    QCOMPARE(w->ArtistEdit->placeholderText(), QString());

    // Totals past a day keep their hours: two sparse files of 12 h 30 min.
    const std::string long1 = dir / "long1.mp3", long2 = dir / "long2.mp3";
    for (const std::string& path : {long1, long2}) {
        WriteMp3(path, 10 * appfixtures::kFrame128);
        std::filesystem::resize_file(path, 720000000); // 45,000 s at 128 kbit/s
    }
    w->ListBox1->Assign({long1, long2});
    QTest::keyClick(w->ListBox1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->DurationEdit->text(), QString("25:00:00"));
    QCOMPARE(w->SizeEdit->text(), QString("1406250 kb"));

    // The values are those each file shows alone: ID3v2 first.
    const std::string v2a = dir / "v2a.mp3", v2b = dir / "v2b.mp3";
    WriteMp3(v2a, Tag{"Old A", "Band", "", "", "", 17, 0});
    WriteMp3(v2b, Tag{"Old B", "Band", "", "", "", 17, 0});
    for (const std::string& path : {v2a, v2b}) {
        id3v2::TTagWrite create;
        create.V2 = id3v2::TV2Action::Create;
        create.Title = "Ünïcode title longer than the thirty bytes of ID3v1";
        QCOMPARE(id3v2::WriteTags(path, create), std::string());
    }
    w->ListBox1->Assign({v2a, v2b});
    QTest::keyClick(w->ListBox1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(w->TitleEdit->text(), QString("Ünïcode title longer than the thirty bytes of ID3v1"));
    QCOMPARE(w->TitleEdit->placeholderText(), QString());
    QVERIFY(w.Errors().empty());
}

void SelectionTest::batchWriteSetsOnlyTheEditedFields()
{
    TempDir dir;
    WindowHarness w;
    const std::string a = dir / "a.mp3", b = dir / "b.mp3", c = dir / "c.mp3";
    WriteMp3(a, Tag{"One", "Artist A", "Album A", "1991", "Note A", 1, 0});
    WriteMp3(b, Tag{"Two", "Artist B", "Album B", "1992", std::string(28, 'n'), 2, 7}); // ID3v1.1 track 7
    WriteMp3(c, Tag{"Three", "Artist C", "Album C", "1993", "Note C", 3, 0});
    // c also has an ID3v2 tag; its other frames stay.
    id3v2::TTagWrite create;
    create.V2 = id3v2::TV2Action::Create;
    create.Title = "Three (v2)";
    create.Artist = "Artist C (v2)";
    create.Track = "5/9";
    QCOMPARE(id3v2::WriteTags(c, create), std::string());
    const std::string beforeA = ReadFile(a), beforeB = ReadFile(b), beforeC = ReadFile(c);

    w->ListBox1->Assign({a, b, c});
    w.ClickEntry(0);
    w.ClickEntry(2, Qt::ShiftModifier);
    TypeInto(w->AlbumEdit, "Größte");

    // No: nothing is touched.
    w.Dialogs.Replies.push_back(platform::mrNo);
    w->WriteID->click();
    QCOMPARE(w.Dialogs.Boxes.back().Text, std::string("Write the changed fields to 3 files?"));
    QCOMPARE(w.Dialogs.Boxes.back().Caption, std::string("Confirm"));
    QCOMPARE(ReadFile(a), beforeA);

    w.Dialogs.Replies.push_back(platform::mrYes);
    w->WriteID->click();
    QCOMPARE(w.Dialogs.Boxes.size(), std::size_t(2)); // asked once, no warning
    QCOMPARE(w->CountLbl->text(), QString("Written to 3 files"));
    const std::string album = "Gr\xF6\xDF" "te";           // Windows-1252
    QCOMPARE(ReadFile(a), WithField(beforeA, 63, 30, album));
    QCOMPARE(ReadFile(b), WithField(beforeB, 63, 30, album)); // the track byte stays
    const std::string afterC = ReadFile(c);
    QCOMPARE(afterC.substr(afterC.size() - 128), WithField(beforeC, 63, 30, album).substr(beforeC.size() - 128));
    id3v2::TID3v2Tag tag;
    QCOMPARE(id3v2::ReadID3v2(c, tag), std::string());
    QCOMPARE(tag.Album, std::string("Größte"));
    QCOMPARE(tag.Title, std::string("Three (v2)"));
    QCOMPARE(tag.Artist, std::string("Artist C (v2)"));
    QCOMPARE(tag.Track, std::string("5/9"));
    // The files without an ID3v2 tag stay without one.
    QCOMPARE(id3v2::ReadID3v2(a, tag), std::string());
    QCOMPARE(tag.Version, 0);

    // A genre chosen from the box: its byte, and the frame's name.
    w.ClickEntry(0);
    w.ClickEntry(2, Qt::ShiftModifier);
    w->cbGenre->setFocus();
    QTest::keyClick(w->cbGenre, Qt::Key_Down); // "Blues", activated as the user does
    w.Dialogs.Replies.push_back(platform::mrYes);
    w->WriteID->click();
    for (const std::string& path : {a, b, c})
        QCOMPARE(static_cast<unsigned char>(ReadFile(path).back()), static_cast<unsigned char>(0));
    QCOMPARE(id3v2::ReadID3v2(c, tag), std::string());
    QCOMPARE(tag.Genre, std::string("Blues"));
    QCOMPARE(tag.Album, std::string("Größte"));
    QVERIFY(w.Errors().empty());
    QVERIFY(w.Warnings().empty());
}

void SelectionTest::clearedBoxEmptiesTheField()
{
    TempDir dir;
    WindowHarness w;
    const std::string a = dir / "a.mp3", b = dir / "b.mp3", none = dir / "none.mp3";
    WriteMp3(a, Tag{"One", "Same", "Album A", "1991", "Note A", 1, 0});
    WriteMp3(b, Tag{"Two", "Same", "Album B", "1992", "Note B", 2, 0});
    appfixtures::WriteMp3(none, 4170); // no tag: gets one with the edited field only
    const std::string beforeA = ReadFile(a), beforeB = ReadFile(b), beforeNone = ReadFile(none);
    w->ListBox1->Assign({a, b, none});
    w.ClickEntry(0);
    w.ClickEntry(2, Qt::ShiftModifier);
    QCOMPARE(w->CommentEdit->placeholderText(), QString("(different)"));
    // Typed into and emptied again: changed to empty, the placeholder gone.
    QTest::keyClicks(w->CommentEdit, "x");
    QTest::keyClick(w->CommentEdit, Qt::Key_Backspace);
    QCOMPARE(w->CommentEdit->placeholderText(), QString());
    QCOMPARE(w->Selection->Edited(), TForm1::TTagBoxes(TForm1::tbComment));
    w->WriteID->click();
    QCOMPARE(ReadFile(a), WithField(beforeA, 97, 30, ""));
    QCOMPARE(ReadFile(b), WithField(beforeB, 97, 30, ""));
    std::string block = "TAG" + std::string(124, '\0') + "\xFF";
    QCOMPARE(ReadFile(none), beforeNone + block);

    // A new selection forgets the edits: a write then changes nothing.
    w.ClickEntry(1, Qt::ShiftModifier);
    QCOMPARE(w->Selection->Edited(), TForm1::TTagBoxes(0));
    const std::size_t boxes = w.Dialogs.Boxes.size();
    w->WriteID->click();
    QCOMPARE(w.Dialogs.Boxes.size(), boxes);
    QCOMPARE(ReadFile(a), WithField(beforeA, 97, 30, ""));
}

void SelectionTest::batchWriteFailuresReportedTogether()
{
    TempDir dir;
    WindowHarness w;
    const std::string a = dir / "a.mp3", b = dir / "b.mp3", missing = dir / "missing.mp3";
    mkdir((dir / "folder.mp3").c_str(), 0755);
    WriteMp3(a, Tag{"One", "A", "", "", "", 1, 0});
    WriteMp3(b, Tag{"Two", "B", "", "", "", 1, 0});
    const std::string beforeB = ReadFile(b);
    w->ListBox1->Assign({missing, a, dir / "folder.mp3", b});
    QTest::keyClick(w->ListBox1, Qt::Key_A, Qt::ControlModifier);
    TypeInto(w->ArtistEdit, "New");
    w->WriteID->click();
    QCOMPARE(w.Dialogs.Boxes.front().Text, std::string("Write the changed fields to 4 files?"));
    const std::vector<std::string> warnings = w.Warnings();
    QCOMPARE(warnings.size(), std::size_t(1));
    const std::string& text = warnings.front();
    QVERIFY2(text.rfind("The changed fields were not written to these files:\n" + missing + ": ", 0) == 0,
             text.c_str());
    QVERIFY2(text.find("\n" + (dir / "folder.mp3") + ": ") != std::string::npos, text.c_str());
    QCOMPARE(std::count(text.begin(), text.end(), '\n'), 2L);
    // The others are done, and counted.
    QCOMPARE(w->CountLbl->text(), QString("Written to 2 files"));
    QCOMPARE(ReadFile(b), WithField(beforeB, 33, 30, "New"));
    QCOMPARE(ReadFile(a).substr(ReadFile(a).size() - 95, 3), std::string("New"));
    QVERIFY(w.Errors().empty());
}

void SelectionTest::deleteAndRenameASelection()
{
    TempDir dir;
    WindowHarness w;
    std::vector<std::string> paths;
    for (int i = 0; i < 5; ++i) {
        paths.push_back(dir / ("f" + std::to_string(i) + ".mp3"));
        WriteMp3(paths.back(), Tag{"Song " + std::to_string(i), "Band", "", "", "", 0, 0});
    }
    w->ListBox1->Assign(paths);
    // Delete: every selected entry, none selected afterwards.
    w.ClickEntry(1);
    w.ClickEntry(3, Qt::ControlModifier);
    w->DeleteBtn->click();
    QCOMPARE(w.Entries(), (std::vector<std::string>{paths[0], paths[2], paths[4]}));
    QCOMPARE(w->ListBox1->ItemIndex(), -1);

    // Rename: the selected entries by their own tags; the others keep their
    // names; a second entry of a renamed file follows it.
    w->ListBox1->Assign({paths[0], paths[2], paths[4], paths[2]});
    w.ClickEntry(1);
    w.ClickEntry(2, Qt::ShiftModifier);
    w->RenameOneBtn->click();
    const std::string two = dir / "Band - Song 2.mp3", four = dir / "Band - Song 4.mp3";
    QCOMPARE(w.Entries(), (std::vector<std::string>{paths[0], two, four, two}));
    QVERIFY(std::filesystem::exists(two) && std::filesystem::exists(four) && std::filesystem::exists(paths[0]));
    QVERIFY(!std::filesystem::exists(paths[2]));
    QCOMPARE(w->ListBox1->SelectedRows(), (std::vector<int>{1, 2}));
    QCOMPARE(w->TitleEdit->text(), QString("Song 4"));
    QVERIFY(w.Warnings().empty());
}

void SelectionTest::bigSelectionKeepsTheWindowAnswering()
{
    TempDir dir;
    WindowHarness w;
    constexpr int kCount = 5000;
    std::vector<std::string> paths;
    for (int i = 0; i < kCount; ++i) {
        paths.push_back(dir / ("f" + std::to_string(i) + ".mp3"));
        WriteMp3(paths.back(), Tag{"Song " + std::to_string(i), "Band", "Album", "2001", "", 17, 0},
                 2 * appfixtures::kFrame128);
    }
    w->ListBox1->Assign(paths);
    w->CountLbl->setText("before");

    // An event posted before the selection is handled while the read runs.
    bool readingThen = false;
    QString progressThen;
    QMetaObject::invokeMethod(
        w.Form.get(),
        [&] {
            readingThen = w->Selection->Reading();
            progressThen = w->CountLbl->text();
        },
        Qt::QueuedConnection);
    QTest::keyClick(w->ListBox1, Qt::Key_A, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(!progressThen.isEmpty(), 20000);
    QVERIFY(readingThen);
    QVERIFY2(progressThen.startsWith("Reading the selected files: ") && progressThen.endsWith(" of 5000"),
             qPrintable(progressThen));
    // A new selection cancels it: the panel shows that entry alone.
    QVERIFY(w->Selection->Reading());
    w.ClickEntry(3);
    QVERIFY(!w->Selection->Reading());
    QCOMPARE(w->TitleEdit->text(), QString("Song 3"));
    QCOMPARE(w->CountLbl->text(), QString("before"));
    QTest::qWait(50);
    QCOMPARE(w->TitleEdit->text(), QString("Song 3"));

    // Read to its end: the shared values and the totals, CountLbl as before.
    // While it reads, no box shows the entry selected before (its genre
    // neither).
    QCOMPARE(w->cbGenre->currentText(), QString("Rock"));
    QString genreThen = "not seen";
    QMetaObject::invokeMethod(
        w.Form.get(), [&] { genreThen = w->cbGenre->currentText(); }, Qt::QueuedConnection);
    QTest::keyClick(w->ListBox1, Qt::Key_A, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(genreThen != "not seen", 20000);
    QCOMPARE(genreThen, QString());
    QTRY_VERIFY_WITH_TIMEOUT(!w->Selection->Reading(), 60000);
    QCOMPARE(w->cbGenre->currentText(), QString("Rock"));
    QCOMPARE(w->TitleEdit->text(), QString());
    QCOMPARE(w->TitleEdit->placeholderText(), QString("(different)"));
    QCOMPARE(w->ArtistEdit->text(), QString("Band"));
    QCOMPARE(w->SizeEdit->text(), QString("%1 kb").arg(kCount * (2 * 417 + 128) / 1024));
    QCOMPARE(w->CountLbl->text(), QString("before"));
    QVERIFY(w.Errors().empty());
}

QTEST_MAIN(SelectionTest)
#include "SelectionTest.moc"
