// The "More Tags" panel through the real window (offscreen): where it is
// shown and that nothing of the layout moves; its fields written for one
// file and for a selection, read back by mutagen and kid3-cli; pictures kept
// byte for byte where they are not edited; Number tracks; the tag
// housekeeping of the Edit menu; hostile pictures; each write undone byte
// for byte.
#include "AppFixtures.h"
#include "Spawn.h"
#include "TagBytes.h"
#include "WindowHarness.h"

#include "app/MoreTags.h"
#include "id3v2/ID3v2Tag.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>

#include <map>

namespace tb = tagbytes;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Same bytes on each call is what the checks rely on: several tests compare the end of a written
// file with a fresh Audio() to show that the sound data was not touched.
std::string Audio() { return appfixtures::Audio(10 * appfixtures::kFrame128); }

// A picture made in the test: a JPEG or PNG of `side` pixels in `colour`.
std::string Picture(const char* format, int side, QColor colour)
{
    // RGB32 has no alpha channel, so the same image goes into a JPEG and a PNG alike. The buffer
    // writes into `bytes`, which is therefore declared before it and copied out at the end.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

// An APIC frame's payload: Latin-1, its MIME type, picture type and data.
std::string Apic(int version, int type, const std::string& data, const std::string& mime = "image/png",
                 const std::string& description = "")
{
    // The first zero byte names the encoding, Latin-1, in which the description ends with a single
    // zero byte. With the default arguments the payload is 00, "image/png", 00, the type, 00,
    // data. The zero bytes are built with std::string(1, '\0') because a literal "\0" would add
    // nothing to the string.
    return tb::Frame(version, "APIC", std::string(1, '\0') + mime + std::string(1, '\0') +
                                          std::string(1, static_cast<char>(type)) + description +
                                          std::string(1, '\0') + data);
}

// Every picture of the file, as its frames hold it.
std::vector<std::string> Pictures(const std::string& path)
{
    // Each entry reads type:MIME:description:data, so a front cover without a description begins
    // "3:image/jpeg::". Comparing two of these lists compares the number of pictures, their order
    // and each byte of their data. A read error becomes the only entry, which puts its text into
    // the message of a failed comparison.
    std::vector<id3v2::TPicture> pictures;
    if (std::string e = id3v2::ReadPictures(path, pictures); !e.empty())
        return {"error: " + e};
    std::vector<std::string> out;
    for (const auto& p : pictures)
        out.push_back(std::to_string(p.Type) + ":" + p.Mime + ":" + p.Description + ":" + p.Data);
    return out;
}

// What mutagen reads of the album fields: TRCK, TPOS, TPE2, TCOM, the USLT
// text, every TXXX as desc=value, the number of APIC frames.
std::map<std::string, std::string> Mutagen(const TempDir& dir, const std::string& path)
{
    // load_v1=False keeps mutagen from filling in fields from an ID3v1 block, so what comes back
    // was really in the ID3v2 tag. A newline inside a value is sent as a backslash and an n, since
    // each field must stay on one line; lyrics of two lines "la la" and "lo" arrive as "la la\nlo"
    // with those two characters. Writing UTF-8 to the byte stream makes the output independent of
    // the locale.
    static const char* kScript = R"(
import sys
from mutagen.id3 import ID3
t = ID3(sys.argv[1], load_v1=False)
def text(key):
    f = t.getall(key)
    return str(f[0].text[0]) if f and f[0].text else ""
out = {"TRCK": text("TRCK"), "TPOS": text("TPOS"), "TPE2": text("TPE2"), "TCOM": text("TCOM"),
       "TALB": text("TALB"), "APIC": str(len(t.getall("APIC")))}
u = t.getall("USLT")
out["USLT"] = u[0].text if u else ""
for f in t.getall("TXXX"):
    out["TXXX:" + f.desc] = str(f.text[0])
for k, v in out.items():
    sys.stdout.buffer.write((k + "\t" + v.replace("\n", "\\n") + "\n").encode("utf-8"))
)";
    const testsupport::RunResult r = testsupport::RunProgram({"/usr/bin/python3", "-c", kScript, path}, dir / "mutagen.out");
    std::map<std::string, std::string> fields;
    // When the script fails the map holds just "error" with its output. A test that then asks
    // at("TRCK") gets an exception instead of an empty text that could pass for a missing frame.
    if (r.status != 0) {
        fields["error"] = r.output;
        return fields;
    }
    std::size_t at = 0;
    // One field per line, split at the first tab, so a tab inside a value stays in the value. Text
    // after the last newline is not read. A line without a tab would be stored with itself as key
    // and value, because npos + 1 wraps round to 0.
    for (std::size_t nl; (nl = r.output.find('\n', at)) != std::string::npos; at = nl + 1) {
        const std::string line = r.output.substr(at, nl - at);
        const std::size_t tab = line.find('\t');
        fields[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return fields;
}

// kid3-cli's "get all" of the ID3v2 tag.
std::string Kid3(const TempDir& dir, const std::string& path)
{
    const testsupport::RunResult r =
        testsupport::RunProgram({"/usr/bin/kid3-cli", "-c", "get all 2", path}, dir / "kid3.out");
    // Handed back unparsed: the callers search it for the values they wrote, so the tests do not
    // depend on how kid3-cli lays out its listing.
    return r.output;
}

// Waits until the panel has shown what it reads.
void WaitShown(TForm1& form)
{
    TForm1Parts parts(form);
    // The macro keeps the event loop running while it polls, for up to 10 seconds, so the panel
    // can finish its reading. The pointer is tested first because the panel does not exist until
    // it is first shown. On a timeout the macro fails the test but returns from this helper alone,
    // not from the test that called it.
    QTRY_VERIFY_WITH_TIMEOUT(parts.MoreTags && !parts.MoreTags->Reading(), 10000);
}

void ShowPanel(WindowHarness& w)
{
    // The menu item is a toggle: triggering it again hides the panel. So this is called once for a
    // window, before anything uses the panel's controls, which do not exist earlier.
    w->MoreTags1->trigger();
    QVERIFY(w->MoreTags);
    QVERIFY(w->MoreTags->isVisible());
}

// Replaces the whole text through key events, the way a user would, so the box sees an edit from
// the keyboard. Focus, select all and Delete come first; without them the new text would be added
// to what the file already had.
void TypeLyrics(QPlainTextEdit* box, const QString& text)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    // A newline is sent as the Return key without text, and any other character as an unknown key
    // that carries its text. For "la la\nlo" that makes eight clicks, each a press and a release.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, c == QLatin1Char('\n') ? Qt::Key_Return : Qt::Key_unknown,
                            c == QLatin1Char('\n') ? QString() : QString(c), Qt::NoModifier);
}

// The geometry of every control of the window's client area.
std::map<QString, QRect> Layout(TForm1& form)
{
    // The panel and its children are left out, as they come and go while the rest must stay put.
    // Widgets without a name are skipped because the name is the key. Positions are relative to
    // each widget's parent. The panel is dereferenced here, so this may only be called once it has
    // been made.
    TForm1Parts parts(form);
    std::map<QString, QRect> places;
    for (QWidget* child : form.centralWidget()->findChildren<QWidget*>())
        if (!child->objectName().isEmpty() && !parts.MoreTags->isAncestorOf(child) && child != parts.MoreTags)
            places[child->objectName()] = child->geometry();
    return places;
}

// A screen of this size for the panel's placement.
struct PanelScreen {
    // The hook is static and so outlives any one window. The destructor clears it and does not
    // bring back an earlier one: of two in the same scope the later one counts, and the first to
    // go removes it for both.
    explicit PanelScreen(QRect area) { TForm1::MoreTagsScreenHook = [area](const QWidget&) { return area; }; }
    ~PanelScreen() { TForm1::MoreTagsScreenHook = nullptr; }
};

std::string V24File(const std::string& album, const std::string& cover)
{
    // One file with text frames, a TXXX, a binary PRIV and a front cover. The zero byte in the
    // TXXX separates description and value. The PRIV payload is given with its length because a
    // plain literal would end at the zero: 5 + 1 + 4 = 10 bytes, the number the frames table is
    // expected to show.
    return tb::Tag(4, {tb::Frame(4, "TIT2", tb::Utf8("Title")), tb::Frame(4, "TALB", tb::Utf8(album)),
                       tb::Frame(4, "TRCK", tb::Utf8("2/9")), tb::Frame(4, "TPE2", tb::Utf8("Old Band")),
                       tb::Frame(4, "TXXX", tb::Utf8("replaygain_track_gain") + std::string(1, '\0') + "-3.20 dB"),
                       tb::Frame(4, "PRIV", std::string("owner\0data", 10)), Apic(4, 3, cover)},
                   64) +
           Audio();
}

// A PNG whose header claims 20,000 x 20,000 pixels (its IHDR checksum
// right, so the reader believes it).
std::string HugePng()
{
    std::string png = Picture("png", 1, Qt::red);
    // A PNG starts with 8 bytes of signature, 4 of chunk length and the 4 letters "IHDR", so width
    // and height lie at offsets 16 and 20, four bytes each with the highest first. 0x4E20 is
    // 20,000. The length is passed because the bytes contain zeros.
    png.replace(16, 8, std::string("\x00\x00\x4E\x20\x00\x00\x4E\x20", 8));
    // The CRC-32 that PNG uses: it starts with all bits set, takes the low bit first and is
    // inverted at the end. It covers the chunk's type and data, offsets 12 to 28, but not the
    // length before them.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 12; i < 29; ++i) { // "IHDR" and its 13 bytes
        crc ^= static_cast<unsigned char>(png[i]);
        // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is applied only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xFFFFFFFFu;
    // The checksum follows the data at offsets 29 to 32 with the highest byte first, hence the
    // shifts of 24, 16, 8 and 0.
    for (int i = 0; i < 4; ++i)
        png[29 + static_cast<std::size_t>(i)] = static_cast<char>(crc >> (24 - 8 * i));
    return png;
}

} // namespace

// QTest runs the private slots in the order they are declared. The class has no data members, and
// the tests make their own files and windows, so they do not depend on that order. A new test
// needs its slot declared here to be run.
class MoreTagsTest : public QObject {
    Q_OBJECT
private slots:
    void hiddenAtFirstThenBesideThePanelOrInAToolWindow();
    void fieldsOfOneFileReadBackByMutagenAndKid3();
    void fieldsOfASelectionOfFive();
    void batchAlbumEditKeepsDifferingCoversByteForByte();
    void coverOfASelectionReplacesOnlyTheFrontCover();
    void removeTakesEachFilesFrontCoverAlone();
    void framesTableShowsEditsAndKeepsBinaryFrames();
    void numberTracksOnThreeAndThreeHundredFiles();
    void housekeepingEntriesEachUndone();
    void alsoWriteID3v1AndKeepModificationTimes();
    void thumbnailsOfHostilePictures();
    void hostileCoversInThePanel();
};

void MoreTagsTest::hiddenAtFirstThenBesideThePanelOrInAToolWindow()
{
    // Must stand before the panel is shown, since the size of the screen decides whether the panel
    // is docked in the window or becomes a window of its own.
    PanelScreen big(QRect(0, 0, 1920, 1080));
    WindowHarness w;
    QVERIFY(!w->MoreTags1->isChecked());
    QVERIFY(!w->MoreTags); // nothing made until asked
    const QSize before = w.Form->size();
    // Gathered by hand instead of with Layout(), which needs the panel to exist. At this point
    // there is none, so no widget has to be left out.
    std::map<QString, QRect> layout;
    for (QWidget* child : w.Form->centralWidget()->findChildren<QWidget*>())
        if (!child->objectName().isEmpty())
            layout[child->objectName()] = child->geometry();

    ShowPanel(w);
    QVERIFY(!w->MoreTags->isWindow());
    QCOMPARE(w->MoreTagsDockedWidth(), TMoreTags::DesignWidth);
    // The window grows by exactly the panel's width and keeps its height. The comparison is
    // retried because a resize may only take effect once events have been processed.
    QTRY_COMPARE(w.Form->size(), QSize(before.width() + TMoreTags::DesignWidth, before.height()));
    QCOMPARE(Layout(*w.Form), layout); // nothing of the layout moved
    QCOMPARE(w->MoreTags->geometry().left(), w.Form->centralWidget()->width() - TMoreTags::DesignWidth);
    QVERIFY(w->MoreTags->width() <= 320);

    // The second trigger hides the panel, and the window must give back the width it had gained.
    w->MoreTags1->trigger();
    QVERIFY(!w->MoreTags->isVisible());
    QTRY_COMPARE(w.Form->size(), before);
    QCOMPARE(Layout(*w.Form), layout);

    // A screen where the grown window does not fit: a tool window beside it.
    PanelScreen small(QRect(0, 0, w.Form->frameGeometry().width() + 100, 1080));
    // The screen now leaves 100 pixels beside the window, less than the docked panel needs. The
    // window must keep its size and layout in this case, because the panel takes no room from it.
    w->MoreTags1->trigger();
    QVERIFY(w->MoreTags->isWindow());
    QVERIFY(w->MoreTags->windowFlags().testFlag(Qt::Tool));
    QCOMPARE(w.Form->size(), before);
    QCOMPARE(Layout(*w.Form), layout);
    // Closed by its frame: the menu item follows.
    w->MoreTags->close();
    QVERIFY(!w->MoreTags1->isChecked());
}

// Each case goes the same way: write the file, type into the panel, press the main window's write
// button, read the result with two outside programs, then undo. The three files cover both ID3v2
// versions and a file that has no ID3v2 tag yet.
void MoreTagsTest::fieldsOfOneFileReadBackByMutagenAndKid3()
{
    const struct Case {
        const char* Name;
        std::string File;
    } cases[] = {
        {"ID3v2.4, UTF-8", V24File("Album", Picture("png", 8, Qt::red))},
        {"ID3v2.3, UTF-16", tb::Tag(3, {tb::Frame(3, "TIT2", tb::Utf16("Title")), tb::Frame(3, "TPE2", tb::Utf16("Old"))}) + Audio()},
        {"ID3v1 alone: an ID3v2 tag is made for the fields only it holds", Audio() + tb::V1("V1 Title")},
    };
    for (const Case& c : cases) {
        TempDir dir;
        PanelScreen big(QRect(0, 0, 1920, 1080));
        WindowHarness w;
        const std::string path = dir / "a.mp3";
        WriteFile(path, c.File);
        // Taken before the window touches the file, as the undo at the end must bring back these
        // very bytes.
        const std::string before = ReadFile(path);
        const std::vector<std::string> pictures = Pictures(path);
        w->ListBox1->Assign({path});
        ShowPanel(w);
        w.ClickEntry(0);
        WaitShown(*w.Form);
        // Number and total have boxes of their own but share one frame: 7 and 12 must come out as
        // TRCK "7/12", and 2 and 3 as TPOS "2/3".
        TypeInto(w->MoreTags->TrackEdit, QStringLiteral("7"));
        TypeInto(w->MoreTags->TrackTotalEdit, QStringLiteral("12"));
        TypeInto(w->MoreTags->DiscEdit, QStringLiteral("2"));
        TypeInto(w->MoreTags->DiscTotalEdit, QStringLiteral("3"));
        TypeInto(w->MoreTags->AlbumArtistEdit, QStringLiteral("Bj\u00f6rk & Friends"));
        // The album artist would still fit into Latin-1, but these Cyrillic letters do not. The
        // pair therefore shows whether the encoding chosen for the tag can hold the text.
        TypeInto(w->MoreTags->ComposerEdit, QStringLiteral("\u0421\u0442\u0440\u0430\u0432\u0438\u043d\u0441\u043a\u0438\u0439"));
        TypeLyrics(w->MoreTags->LyricsEdit, QStringLiteral("la la\nlo"));
        QTest::mouseClick(w->WriteID, Qt::LeftButton);
        QVERIFY2(w.Errors().empty(), c.Name);
        const auto m = Mutagen(dir, path);
        QCOMPARE(m.at("TRCK"), std::string("7/12"));
        QCOMPARE(m.at("TPOS"), std::string("2/3"));
        QCOMPARE(m.at("TPE2"), std::string("Bj\u00f6rk & Friends"));
        QCOMPARE(m.at("TCOM"), std::string("\u0421\u0442\u0440\u0430\u0432\u0438\u043d\u0441\u043a\u0438\u0439"));
        QCOMPARE(m.at("USLT"), std::string("la la\\nlo"));
        // The ID3v1 block, where there is one, takes the track and keeps its title.
        if (c.File.compare(c.File.size() - 128, 3, "TAG") == 0) {
            // The block is the last 128 bytes: "TAG", then the title, which so starts 125 bytes
            // before the end. In ID3v1.1 the track is the last byte but one, the one before the
            // genre.
            const std::string bytes = ReadFile(path);
            QCOMPARE(bytes.substr(bytes.size() - 125, 8), std::string("V1 Title"));
            QCOMPARE(static_cast<int>(bytes[bytes.size() - 2]), 7);
        }
        QCOMPARE(Pictures(path), pictures); // the cover box was not edited
        const std::string kid3 = Kid3(dir, path);
        for (const char* expected : {"7/12", "2/3", "Bj\u00f6rk & Friends", "la la"})
            QVERIFY2(kid3.find(expected) != std::string::npos, (std::string(c.Name) + ": " + kid3).c_str());
        // The panel shows what was written; undone byte for byte.
        WaitShown(*w.Form);
        QCOMPARE(w->MoreTags->TrackTotalEdit->text(), QStringLiteral("12"));
        w->Undo1->trigger();
        QCOMPARE(ReadFile(path), before);
    }
}

void MoreTagsTest::fieldsOfASelectionOfFive()
{
    TempDir dir;
    PanelScreen big(QRect(0, 0, 1920, 1080));
    WindowHarness w;
    std::vector<std::string> paths, before;
    // Files 0, 2 and 4 get an ID3v2.4 tag, files 1 and 3 an ID3v2.3 tag, so the one write has to
    // deal with both. The tracks run from 1 to 5.
    for (int i = 0; i < 5; ++i) {
        paths.push_back(dir / ("f" + std::to_string(i) + ".mp3"));
        // Track numbers differ, the album artist is shared.
        WriteFile(paths.back(), tb::Tag(i % 2 ? 3 : 4, {tb::Frame(i % 2 ? 3 : 4, "TRCK", tb::Latin1(std::to_string(i + 1))),
                                                        tb::Frame(i % 2 ? 3 : 4, "TPE2", tb::Latin1("Shared"))}) +
                                    Audio());
        before.push_back(ReadFile(paths.back()));
    }
    w->ListBox1->Assign(paths);
    ShowPanel(w);
    w.ClickEntry(0);
    w.ClickEntry(4, Qt::ShiftModifier);
    WaitShown(*w.Form);
    // Values that differ leave the box empty with a placeholder, so the box holds no text that
    // could be written to all the files by mistake. A value shared by the whole selection is shown
    // as text.
    QCOMPARE(w->MoreTags->TrackEdit->text(), QString());
    QCOMPARE(w->MoreTags->TrackEdit->placeholderText(), QStringLiteral("(different)"));
    QCOMPARE(w->MoreTags->AlbumArtistEdit->text(), QStringLiteral("Shared"));
    // The total alone: each file keeps its own number.
    TypeInto(w->MoreTags->TrackTotalEdit, QStringLiteral("5"));
    TypeInto(w->MoreTags->ComposerEdit, QStringLiteral("Composer"));
    // Counted before the click, so that the next lines prove one question for the whole selection
    // and not one for each file.
    const std::size_t boxes = w.Dialogs.Boxes.size();
    QTest::mouseClick(w->MoreTags->WriteBtn, Qt::LeftButton);
    QCOMPARE(w.Dialogs.Boxes.size(), boxes + 1); // one question
    QCOMPARE(w.Dialogs.Boxes.back().Text, std::string("Write the changed fields to 5 files?"));
    for (int i = 0; i < 5; ++i) {
        const auto m = Mutagen(dir, paths[static_cast<std::size_t>(i)]);
        // The typed total is joined with the number each file had: the first file goes from "1" to
        // "1/5", the last from "5" to "5/5". The album artist was shown but not edited and must
        // stay as it was.
        QCOMPARE(m.at("TRCK"), std::to_string(i + 1) + "/5");
        QCOMPARE(m.at("TCOM"), std::string("Composer"));
        QCOMPARE(m.at("TPE2"), std::string("Shared"));
        QVERIFY(Kid3(dir, paths[static_cast<std::size_t>(i)]).find("Composer") != std::string::npos);
    }
    w->Undo1->trigger(); // one undo step for the five
    for (std::size_t i = 0; i < paths.size(); ++i)
        QCOMPARE(ReadFile(paths[i]), before[i]);
}

void MoreTagsTest::batchAlbumEditKeepsDifferingCoversByteForByte()
{
    TempDir dir;
    PanelScreen big(QRect(0, 0, 1920, 1080));
    WindowHarness w;
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue};
    std::vector<std::string> paths;
    std::vector<std::vector<std::string>> pictures;
    for (int i = 0; i < 3; ++i) {
        paths.push_back(dir / ("c" + std::to_string(i) + ".mp3"));
        // Different covers; the second also has a back cover, the third a JPEG.
        std::string tag = i == 1 ? tb::Tag(3, {tb::Frame(3, "TALB", tb::Latin1("Old")),
                                                Apic(3, 3, Picture("png", 16, colours[i])),
                                                Apic(3, 4, Picture("png", 4, Qt::black), "image/png", "back")})
                                 : tb::Tag(4, {tb::Frame(4, "TALB", tb::Latin1("Old")),
                                                Apic(4, 3, i == 2 ? Picture("jpeg", 16, colours[i]) : Picture("png", 16, colours[i]),
                                                     i == 2 ? "image/jpeg" : "image/png")});
        WriteFile(paths.back(), tag + Audio());
        // Read from the file just written, so the later comparison is between two readings by the
        // same function.
        pictures.push_back(Pictures(paths.back()));
    }
    w->ListBox1->Assign(paths);
    ShowPanel(w);
    w.ClickEntry(0);
    w.ClickEntry(2, Qt::ShiftModifier);
    WaitShown(*w.Form);
    QCOMPARE(w->MoreTags->CoverImage->text(), QStringLiteral("(different)"));
    // The edit is made in the main window's album box while the panel shows "(different)" for the
    // cover. The write must change TALB alone; if the panel's state were written as well, the
    // covers of all three files would be at risk.
    TypeInto(w->AlbumEdit, QStringLiteral("New Album"));
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        QCOMPARE(Mutagen(dir, paths[i]).at("TALB"), std::string("New Album"));
        QCOMPARE(Pictures(paths[i]), pictures[i]);
    }
}

void MoreTagsTest::coverOfASelectionReplacesOnlyTheFrontCover()
{
    TempDir dir;
    PanelScreen big(QRect(0, 0, 1920, 1080));
    WindowHarness w;
    // The first file has a front and a back cover, the second no picture at all, so the same
    // action has to replace in one and add in the other.
    const std::string back = Picture("png", 4, Qt::black);
    const std::vector<std::string> paths = {dir / "a.mp3", dir / "b.mp3"};
    WriteFile(paths[0], tb::Tag(3, {Apic(3, 3, Picture("png", 16, Qt::red)), Apic(3, 4, back, "image/png", "back")}) + Audio());
    WriteFile(paths[1], tb::Tag(4, {tb::Frame(4, "TIT2", tb::Utf8("No picture"))}) + Audio());
    const std::string before0 = ReadFile(paths[0]), before1 = ReadFile(paths[1]);
    const std::string cover = Picture("jpeg", 640, Qt::yellow);
    WriteFile(dir / "cover.jpg", cover);
    // The name ends in .jpg but the content is text, so only a look at the bytes can turn it down.
    WriteFile(dir / "text.jpg", "not a picture at all");
    w->ListBox1->Assign(paths);
    ShowPanel(w);
    w.ClickEntry(0);
    w.ClickEntry(1, Qt::ShiftModifier);
    WaitShown(*w.Form);
    // Not a picture by its content: refused with the reason.
    w.Dialogs.OpenFiles.push_back(dir / "text.jpg");
    // The path queued just above is the answer to the file dialog this click opens. After the
    // refusal the panel must not count as edited, or the next write would touch the covers.
    QTest::mouseClick(w->MoreTags->CoverSetBtn, Qt::LeftButton);
    QVERIFY(!w.Warnings().empty());
    QVERIFY(w.Warnings().back().find("not a JPEG or PNG image") != std::string::npos);
    QVERIFY(!w->MoreTags->Edited());
    w.Dialogs.OpenFiles.push_back(dir / "cover.jpg");
    QTest::mouseClick(w->MoreTags->CoverSetBtn, Qt::LeftButton);
    WaitShown(*w.Form);
    QVERIFY(w->MoreTags->CoverInfo->text().startsWith(QStringLiteral("640 \u00d7 640")));
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    // The new cover takes the place of the old one, ahead of the back cover, with an empty
    // description and the JPEG's MIME type. Its bytes are those of cover.jpg, not a picture
    // encoded anew.
    QCOMPARE(Pictures(paths[0]), (std::vector<std::string>{"3:image/jpeg::" + cover, "4:image/png:back:" + back}));
    QCOMPARE(Pictures(paths[1]), (std::vector<std::string>{"3:image/jpeg::" + cover}));
    w->Undo1->trigger();
    QCOMPARE(ReadFile(paths[0]), before0);
    QCOMPARE(ReadFile(paths[1]), before1);
}

void MoreTagsTest::removeTakesEachFilesFrontCoverAlone()
{
    // a: the front cover among other pictures and frames; b: no picture of
    // type 3, so its first picture is the front cover the panel shows; c: no
    // picture. Remove on a alone, then on the three at once.
    const std::string title = tb::Frame(3, "TIT2", tb::Latin1("A")), priv = tb::Frame(3, "PRIV", std::string("me\0abc", 6));
    const std::string aBack = Apic(3, 4, Picture("png", 4, Qt::black), "image/png", "back");
    const std::string aFront = Apic(3, 3, Picture("png", 16, Qt::red));
    const std::string aBand = Apic(3, 8, Picture("jpeg", 8, Qt::green), "image/jpeg", "band");
    const std::string bBack = Apic(4, 4, Picture("jpeg", 12, Qt::blue), "image/jpeg");
    const std::string bLeaflet = Apic(4, 5, Picture("png", 6, Qt::white), "image/png", "leaflet");
    // The front cover lies between other frames, so taking it out has to join the frames on both
    // sides without changing or reordering them.
    const std::string a = tb::Tag(3, {title, aBack, aFront, priv, aBand}, 64) + Audio();
    const std::string b = tb::Tag(4, {bBack, tb::Frame(4, "TALB", tb::Utf8("B")), bLeaflet}) + Audio();
    const std::string c = tb::Tag(4, {tb::Frame(4, "TIT2", tb::Utf8("C"))}) + Audio();
    // The tag afterwards holds exactly these frames, as they were stored.
    const auto holdsJust = [](const std::string& path, const std::string& frames) {
        // The tag's header is 10 bytes long, so the body runs from there to TagEnd. It must start
        // with the expected frames and hold nothing but zero bytes after them, however many there
        // are; the rest of the file must be the sound data unchanged.
        const std::string out = ReadFile(path);
        const std::size_t end = tb::TagEnd(out);
        const std::string body = out.substr(10, end - 10);
        return body.compare(0, frames.size(), frames) == 0 &&
               body.find_first_not_of('\0', frames.size()) == std::string::npos && out.substr(end) == Audio();
    };
    struct Step {
        const char* Name;
        int Last; // the files selected: 0 to Last
        QString Shown;
    };
    // Both steps start from freshly written files in a new window. "One file" selects a alone, so
    // b must stay as it was; "a selection" extends the choice to c.
    for (const Step& step : {Step{"one file", 0, QString()}, Step{"a selection", 2, QStringLiteral("(different)")}}) {
        TempDir dir;
        PanelScreen big(QRect(0, 0, 1920, 1080));
        WindowHarness w;
        const std::vector<std::string> paths = {dir / "a.mp3", dir / "b.mp3", dir / "c.mp3"};
        WriteFile(paths[0], a);
        WriteFile(paths[1], b);
        WriteFile(paths[2], c);
        w->ListBox1->Assign(paths);
        ShowPanel(w);
        w.ClickEntry(0);
        if (step.Last > 0)
            w.ClickEntry(step.Last, Qt::ShiftModifier);
        WaitShown(*w.Form);
        if (!step.Shown.isEmpty())
            QCOMPARE(w->MoreTags->CoverImage->text(), step.Shown);
        QVERIFY2(w->MoreTags->CoverRemoveBtn->isEnabled(), step.Name);
        QTest::mouseClick(w->MoreTags->CoverRemoveBtn, Qt::LeftButton);
        QVERIFY2(w.Warnings().empty(), step.Name);
        // The click only marks the removal in the panel. The files are changed by the write below,
        // after its one question.
        QCOMPARE(w->MoreTags->CoverImage->text(), QStringLiteral("Removed"));
        const std::size_t boxes = w.Dialogs.Boxes.size();
        QTest::mouseClick(w->MoreTags->WriteBtn, Qt::LeftButton);
        QVERIFY2(w.Errors().empty() && w.Warnings().empty(), step.Name);
        QCOMPARE(w.Dialogs.Boxes.size(), boxes + 1); // one question
        QVERIFY2(holdsJust(paths[0], title + aBack + priv + aBand), step.Name);
        QCOMPARE(Mutagen(dir, paths[0]).at("APIC"), std::string("2"));
        if (step.Last > 0) {
            // b had no picture of type 3, so its first picture, the back cover, counted as the
            // front cover and is the one that goes. The leaflet and TALB stay.
            QVERIFY(holdsJust(paths[1], tb::Frame(4, "TALB", tb::Utf8("B")) + bLeaflet));
            QCOMPARE(Mutagen(dir, paths[1]).at("APIC"), std::string("1"));
        } else {
            QCOMPARE(ReadFile(paths[1]), b);
        }
        // Without a picture there is nothing to remove, so c must stay byte for byte the same even
        // when it was selected.
        QCOMPARE(ReadFile(paths[2]), c);
        // The panel shows what the files hold now: a's back cover is its front cover.
        WaitShown(*w.Form);
        // a now has its back cover of 4 pixels and the band picture of 8 pixels. Neither is of
        // type 3, so the first one is shown.
        if (step.Last == 0)
            QVERIFY(w->MoreTags->CoverInfo->text().startsWith(QStringLiteral("4 \u00d7 4")));
        w->Undo1->trigger(); // one step for every file
        QCOMPARE(ReadFile(paths[0]), a);
        QCOMPARE(ReadFile(paths[1]), b);
        QCOMPARE(ReadFile(paths[2]), c);
    }
}

void MoreTagsTest::framesTableShowsEditsAndKeepsBinaryFrames()
{
    TempDir dir;
    PanelScreen big(QRect(0, 0, 1920, 1080));
    WindowHarness w;
    const std::string path = dir / "a.mp3";
    WriteFile(path, V24File("Album", Picture("png", 8, Qt::red)));
    w->ListBox1->Assign({path});
    ShowPanel(w);
    w.ClickEntry(0);
    WaitShown(*w.Form);
    QTableWidget* table = w->MoreTags->FramesTable;
    // Rows are looked up by frame ID, the text of column 0; column 1 is the description and column
    // 2 the value. An ID that occurred twice would keep its last row. The numbers are fixed here
    // and do not follow later changes to the table.
    std::map<std::string, int> rowOf;
    for (int row = 0; row < table->rowCount(); ++row)
        rowOf[table->item(row, 0)->text().toStdString()] = row;
    QCOMPARE(table->item(rowOf.at("PRIV"), 2)->text(), QStringLiteral("binary, 10 bytes"));
    QVERIFY(!(table->item(rowOf.at("PRIV"), 2)->flags() & Qt::ItemIsEditable));
    QVERIFY(table->item(rowOf.at("APIC"), 2)->text().startsWith(QStringLiteral("binary, ")));
    QCOMPARE(table->item(rowOf.at("TXXX"), 1)->text(), QStringLiteral("replaygain_track_gain"));
    // A TXXX edited in place, a new TXXX added, the TPE2 row deleted.
    table->item(rowOf.at("TXXX"), 2)->setText(QStringLiteral("-1.00 dB"));
    QTest::mouseClick(w->MoreTags->FrameAddBtn, Qt::LeftButton);
    // Adding a row also makes it the current one, which is how the test finds it. The value typed
    // there is later read back as a TXXX with the description "MOOD".
    const int added = table->currentRow();
    table->item(added, 1)->setText(QStringLiteral("MOOD"));
    table->item(added, 2)->setText(QStringLiteral("calm"));
    // The deletion comes after the edits because it moves the rows below it up by one, after which
    // the row numbers noted for them no longer fit.
    table->setCurrentCell(rowOf.at("TPE2"), 0);
    QTest::mouseClick(w->MoreTags->FrameDeleteBtn, Qt::LeftButton);
    // A binary frame cannot be deleted here: it is kept, and it says so.
    table->setCurrentCell(rowOf.at("PRIV") - 1, 0); // TPE2's row went
    QTest::mouseClick(w->MoreTags->FrameDeleteBtn, Qt::LeftButton);
    QVERIFY(!w.Warnings().empty());
    const std::vector<std::string> pictures = Pictures(path);
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    QVERIFY(w.Errors().empty());
    const auto m = Mutagen(dir, path);
    QCOMPARE(m.at("TXXX:replaygain_track_gain"), std::string("-1.00 dB"));
    QCOMPARE(m.at("TXXX:MOOD"), std::string("calm"));
    QCOMPARE(m.at("TPE2"), std::string());
    QCOMPARE(Pictures(path), pictures);
    // The PRIV payload must still be there whole, zero byte included, although its row was the
    // target of a delete.
    QVERIFY(ReadFile(path).find(std::string("owner\0data", 10)) != std::string::npos);
}

void MoreTagsTest::numberTracksOnThreeAndThreeHundredFiles()
{
    // Three files check the total and a start other than 1. Three hundred go past 255, the highest
    // track number that the single byte of an ID3v1 block can hold.
    for (const int count : {3, 300}) {
        TempDir dir;
        WindowHarness w;
        std::vector<std::string> paths, before;
        for (int i = 0; i < count; ++i) {
            // Counting from 1000 gives all names the same length, so they sort by name in the same
            // order as by number.
            paths.push_back(dir / ("n" + std::to_string(1000 + i) + ".mp3"));
            // Odd files get an ID3v2.3 tag, and files whose index is not a multiple of 3 an ID3v1
            // block. File 0 is bare sound data, 1 has both, 2 only the block and 3 only the ID3v2
            // tag.
            WriteFile(paths.back(), (i % 2 ? tb::Tag(3, {tb::Frame(3, "TIT2", tb::Latin1("t"))}) : std::string()) + Audio() +
                                        (i % 3 ? appfixtures::TagBlock({"v1", "", "", "", "", 0, 0}) : std::string()));
            before.push_back(ReadFile(paths.back()));
        }
        w->ListBox1->Assign(paths);
        // No answer is queued for the first trigger, so the dialog counts as cancelled. It still
        // records what it was offered: the number of files, a start at 1 and the total switched
        // on.
        w->ListBox1->selectAll();
        // Cancelled: nothing changes.
        w->NumberTracks1->trigger();
        QCOMPARE(w.Dialogs.NumberTracksRequests.back().Files, count);
        QCOMPARE(w.Dialogs.NumberTracksRequests.back().First, 1);
        QVERIFY(w.Dialogs.NumberTracksRequests.back().SetTotal);
        for (std::size_t i = 0; i < paths.size(); ++i)
            QCOMPARE(ReadFile(paths[i]), before[i]);
        // The three files start at 5 with the total, giving "5/3", "6/3" and "7/3": the total is
        // the number of files, not the last track. The three hundred start at 1 without a total.
        w.Dialogs.NumberTracksAnswers.push_back({count == 3 ? 5 : 1, count == 3});
        w->NumberTracks1->trigger();
        // Three files are all checked; of the three hundred every 37th is, from 0 to 296. The odd
        // step reaches both even and odd files, so files with and without an ID3v2 tag at the
        // start come up.
        for (int i = 0; i < count; i += count == 3 ? 1 : 37) {
            const std::string& path = paths[static_cast<std::size_t>(i)];
            id3v2::TID3v2Tag tag;
            QVERIFY(id3v2::ReadID3v2(path, tag).empty());
            const std::string expected = count == 3 ? std::to_string(5 + i) + "/3" : std::to_string(1 + i);
            // Version 0 means that no ID3v2 tag was read, so there is no track text to compare.
            if (tag.Version)
                QCOMPARE(tag.Track, expected);
            const std::string bytes = ReadFile(path);
            // An ID3v1 block holds the number where the file has one (ID3v1.1).
            if (bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0 && 5 + i <= 255)
                QCOMPARE(static_cast<int>(static_cast<unsigned char>(bytes[bytes.size() - 2])),
                         count == 3 ? 5 + i : 1 + i);
        }
        QVERIFY(w.Errors().empty());
        w->Undo1->trigger();
        for (std::size_t i = 0; i < paths.size(); ++i)
            QCOMPARE(ReadFile(paths[i]), before[i]);
    }
}

void MoreTagsTest::housekeepingEntriesEachUndone()
{
    // TDRL and TMOO exist only in ID3v2.4. They are here for the conversion to 2.3, whose question
    // must name them before they are dropped.
    const std::string v24 = tb::Tag(4, {tb::Frame(4, "TIT2", tb::Utf8("V2 Title")), tb::Frame(4, "TDRL", tb::Utf8("2001")),
                                        tb::Frame(4, "TMOO", tb::Utf8("calm"))}, 32);
    const std::string v1 = tb::V1("V1 Title");
    const struct Case {
        const char* Name;
        const char* Item; // the menu item, by its name
        std::string File;
        const char* Question; // part of it
        // A check runs in a lambda, so a failed QVERIFY in it leaves only the lambda. The test is
        // marked as failed, but the undo after it is still carried out.
        std::function<void(const std::string& path)> Check;
    } cases[] = {
        {"copy ID3v1 to ID3v2", "CopyV1ToV2", Audio() + v1, "Copy the ID3v1 tag to the ID3v2 tag in 1 file?",
         [](const std::string& path) {
             id3v2::TID3v2Tag tag;
             QVERIFY(id3v2::ReadID3v2(path, tag).empty());
             QCOMPARE(tag.Title, std::string("V1 Title"));
         }},
        {"copy ID3v2 to ID3v1", "CopyV2ToV1", v24 + Audio(), "Copy the ID3v2 tag to the ID3v1 tag",
         [](const std::string& path) {
             const std::string bytes = ReadFile(path);
             // "TAG" and "V2 Title" are 3 + 8 = 11 characters at the start of the last 128 bytes,
             // so this checks both that the block exists and that its title is right.
             QCOMPARE(bytes.substr(bytes.size() - 128, 11), std::string("TAGV2 Title"));
         }},
        {"convert to 2.3: the frames it cannot hold listed", "ConvertTo23", v24 + Audio(), "TDRL, TMOO",
         [](const std::string& path) {
             const std::string bytes = ReadFile(path);
             // The major version is the byte after the letters "ID3".
             QCOMPARE(static_cast<int>(bytes[3]), 3);
             QVERIFY(bytes.find("TMOO") == std::string::npos);
             id3v2::TID3v2Tag tag;
             QVERIFY(id3v2::ReadID3v2(path, tag).empty());
             QCOMPARE(tag.Title, std::string("V2 Title"));
         }},
        {"remove the ID3v1 block", "RemoveID3v1", v24 + Audio() + v1, "Remove the ID3v1 block from 1 file?",
         [v24](const std::string& path) { QCOMPARE(ReadFile(path), v24 + Audio()); }},
        {"remove the ID3v2 tag", "RemoveID3v2", v24 + Audio() + v1, "Remove the ID3v2 tag from 1 file?",
         [v1](const std::string& path) { QCOMPARE(ReadFile(path), Audio() + v1); }},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WindowHarness w;
        const std::string path = dir / "a.mp3";
        WriteFile(path, c.File);
        w->ListBox1->Assign({path});
        w.ClickEntry(0);
        // The entry is found by its object name, so the names in the table must match those of the
        // window's actions. The question is answered by the harness while trigger() runs, so the
        // file has already been changed when the call returns.
        w.Form->findChild<QAction*>(QString::fromLatin1(c.Item))->trigger();
        QVERIFY2(!w.Dialogs.Boxes.empty(), c.Name);
        QVERIFY2(w.Dialogs.Boxes.back().Text.find(c.Question) != std::string::npos,
                 (std::string(c.Name) + ": " + w.Dialogs.Boxes.back().Text).c_str());
        QVERIFY2(w.Errors().empty() && w.Warnings().empty(), c.Name);
        c.Check(path);
        w->Undo1->trigger();
        // The undo must give back the whole file, including frames the action had dropped, such as
        // TMOO in the conversion.
        QVERIFY2(ReadFile(path) == c.File, c.Name);
    }
}

void MoreTagsTest::alsoWriteID3v1AndKeepModificationTimes()
{
    // The cases differ in the two settings and in the tags the file has at the start. A block is
    // expected when the setting asks for it, when the file already had one, or when it had no tag
    // at all.
    const std::string v2 = tb::Tag(4, {tb::Frame(4, "TIT2", tb::Utf8("Title"))}, 16);
    const struct Case {
        const char* Name;
        bool AlsoV1, KeepTime;
        std::string File;
        bool BlockAfter;
    } cases[] = {
        {"ID3v2 alone: no ID3v1 block by default", false, false, v2 + Audio(), false},
        {"ID3v2 alone, asked for: a block", true, false, v2 + Audio(), true},
        {"a block kept up to date, the time kept", false, true, v2 + Audio() + tb::V1("Old"), true},
        {"no tag at all: a block", false, true, Audio(), true},
    };
    for (const Case& c : cases) {
        TempDir dir;
        WindowHarness w;
        const std::string path = dir / "a.mp3";
        WriteFile(path, c.File);
        // A fixed moment in the past, for both access and modification time. A write made now
        // would give a quite different time, so whether it was kept can be told without waiting.
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        QVERIFY(utimensat(AT_FDCWD, path.c_str(), old, 0) == 0);
        // Both settings are toggles that are off in a new window, so one trigger turns each on.
        // They must be set before the write they are meant to affect.
        if (c.AlsoV1)
            w->AlsoWriteID3v1Item->trigger();
        if (c.KeepTime)
            w->KeepMTimes->trigger();
        w->ListBox1->Assign({path});
        w.ClickEntry(0);
        TypeInto(w->ArtistEdit, QStringLiteral("Artist"));
        QTest::mouseClick(w->WriteID, Qt::LeftButton);
        QVERIFY2(w.Errors().empty() && w.Warnings().empty(), c.Name);
        const std::string bytes = ReadFile(path);
        const bool block = bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 3, "TAG") == 0;
        QVERIFY2(block == c.BlockAfter, c.Name);
        struct stat facts {};
        QVERIFY(stat(path.c_str(), &facts) == 0);
        // Compared both ways: with the setting the old time must still be there, and without it
        // the write must have changed it.
        QVERIFY2((facts.st_mtim.tv_sec == 1000000000) == c.KeepTime, c.Name);
    }
}

void MoreTagsTest::thumbnailsOfHostilePictures()
{
    const std::string jpeg = Picture("jpeg", 300, Qt::red);
    const std::string huge = HugePng();
    // The refusals come at different stages. The GIF fails on its first bytes. The 16 MiB case
    // begins like a JPEG and so can only be refused for its size, 16,777,219 bytes. The three
    // bytes alone pass for a JPEG by their start, but no image can be read from them.
    const struct Case {
        const char* Name;
        std::string Data;
        bool Shown;
        const char* Note; // part of it, for one not shown
    } cases[] = {
        {"a JPEG, scaled into the thumbnail", jpeg, true, ""},
        {"a PNG", Picture("png", 50, Qt::blue), true, ""},
        {"a truncated JPEG: what can be read", jpeg.substr(0, jpeg.size() / 2), true, ""},
        {"20,000 x 20,000: too large to show", huge, false, "too large to show"},
        {"not a picture", "GIF89a....", false, "not a JPEG or PNG"},
        {"over 16 MiB", std::string("\xFF\xD8\xFF", 3) + std::string(16u << 20, 'x'), false, "too large to show"},
        {"a JPEG header alone", std::string("\xFF\xD8\xFF", 3), false, "cannot be read"},
    };
    for (const Case& c : cases) {
        QSize pixels;
        std::string note;
        // 72 is the side of the square the result has to fit into. A null image means that nothing
        // can be shown, and `note` then carries the reason.
        const QImage image = TMoreTags::Thumbnail(c.Data, 72, pixels, note);
        QVERIFY2(image.isNull() != c.Shown, c.Name);
        if (c.Shown)
            QVERIFY2(image.width() <= 72 && image.height() <= 72, c.Name);
        else
            QVERIFY2(note.find(c.Note) != std::string::npos, (std::string(c.Name) + ": " + note).c_str());
    }
}

void MoreTagsTest::hostileCoversInThePanel()
{
    TempDir dir;
    PanelScreen big(QRect(0, 0, 1920, 1080));
    WindowHarness w;
    const std::string jpeg = Picture("jpeg", 300, Qt::red);
    const std::string huge = HugePng();
    const std::vector<std::string> paths = {dir / "huge.mp3", dir / "cut.mp3"};
    WriteFile(paths[0], tb::Tag(3, {Apic(3, 3, huge)}) + Audio());
    // Half of a JPEG keeps the header that states its size, so the panel can still give 300 × 300
    // and show the part that can be decoded.
    WriteFile(paths[1], tb::Tag(3, {Apic(3, 3, jpeg.substr(0, jpeg.size() / 2), "image/jpeg")}) + Audio());
    const std::string before0 = ReadFile(paths[0]), before1 = ReadFile(paths[1]);
    w->ListBox1->Assign(paths);
    ShowPanel(w);
    w.ClickEntry(0);
    WaitShown(*w.Form);
    QVERIFY2(w->MoreTags->CoverInfo->text().contains(QStringLiteral("too large to show")),
             qPrintable(w->MoreTags->CoverInfo->text()));
    // A plain click selects this file alone, so the panel has to replace the note about the first
    // picture with the thumbnail of this one.
    w.ClickEntry(1);
    WaitShown(*w.Form);
    QVERIFY(!w->MoreTags->CoverImage->pixmap().isNull());
    QVERIFY(w->MoreTags->CoverInfo->text().startsWith(QStringLiteral("300 \u00d7 300")));
    // Saved to a file as it is.
    w.Dialogs.SaveFiles.push_back(dir / "saved.jpg");
    QTest::mouseClick(w->MoreTags->CoverSaveBtn, Qt::LeftButton);
    // The saved file is the frame's data as stored, cut off at the same byte. Neither showing nor
    // saving a cover may change the files it came from.
    QCOMPARE(ReadFile(dir / "saved.jpg"), jpeg.substr(0, jpeg.size() / 2));
    QCOMPARE(ReadFile(paths[0]), before0);
    QCOMPARE(ReadFile(paths[1]), before1);
}

// The class with Q_OBJECT is defined in this source file and not in a header, so moc's output has
// to be included here, after the class, for the slots to be found and run.
QTEST_MAIN(MoreTagsTest)
#include "MoreTagsTest.moc"
