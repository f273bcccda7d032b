// ID3v2 tags in the window: the boxes and the tag kind of files with either
// tag, both or none; the menu items; writes read back with mutagen; the
// module's refusals in the error box; renames and the text export with long
// Unicode titles (offscreen).
#include "AppFixtures.h"
#include "Spawn.h"
#include "TagBytes.h"
#include "WindowHarness.h"

#include "platform/Charset.h"
#include "widgets/FlatButton.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace tb = tagbytes;
using appfixtures::Tag;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Builds small MP3 files from tag bytes, shared audio and an optional ID3v1 block, then drives a
// window over them and compares its boxes, menus, errors and files with expected values. A test
// writes its files to a temporary folder, assigns them to the list and clicks an entry, which
// loads the boxes; edits and queued dialog answers have to follow and precede the write
// respectively. Written files are judged from outside the window: a Python script reads the ID3v2
// side, and the last 128 bytes give the ID3v1 side.
std::string Repeat(std::string_view text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

// Sixty characters: "Ünïcödé – " six times (in Windows-1252: 0xDC n 0xEF c
// 0xF6 d 0xE9 blank 0x96 blank).
const std::string kTitle60 = Repeat("\u00DCn\u00EFc\u00F6d\u00E9 \u2013 ", 6);
// Three repeats of a ten-byte unit make exactly the 30 bytes an ID3v1 title field holds. The
// literals are split after \xEF and \xF6 because the c and d that follow are hex digits and would
// be taken into the escape.
const std::string kTitle60Bytes30 = Repeat("\xDCn\xEF" "c\xF6" "d\xE9 \x96 ", 3);

// The tests count on equal bytes from each call: one call builds the file and another is searched
// for in it after a write.
std::string Audio() { return appfixtures::Audio(10 * appfixtures::kFrame128); }

// A 2.4 tag with every field and a frame the window does not show.
std::string V24Tag()
{
    // The COMM body is built by hand: encoding byte 3 for UTF-8, the language "eng", an empty
    // description ended by a zero, then the text. PRIV gives its length of 10 explicitly, since
    // the zero inside "owner\0data" would otherwise end the string after five bytes.
    return tb::Tag(4, {tb::Frame(4, "TIT2", tb::Utf8(kTitle60)), tb::Frame(4, "TPE1", tb::Utf8("\u0410\u0440\u0442\u0438\u0441\u0442")),
                       tb::Frame(4, "TALB", tb::Utf8("V2 Album")), tb::Frame(4, "TDRC", tb::Utf8("2001-05-03")),
                       tb::Frame(4, "COMM", std::string("\x03" "eng", 4) + std::string(1, '\0') + "V2 Comment"),
                       tb::Frame(4, "TCON", tb::Utf8("Indie")), tb::Frame(4, "PRIV", std::string("owner\0data", 10))},
                   64);
}

// A 2.3 tag with a title and a genre reference only.
std::string V23Tag()
{
    // "(17)" is the reference form of a genre, so the reader has to turn it into entry 17, "Rock".
    // Leaving out artist, album, year and comment makes this tag show which boxes fall back to
    // ID3v1.
    return tb::Tag(3, {tb::Frame(3, "TIT2", tb::Utf16("Both Title")), tb::Frame(3, "TCON", tb::Latin1("(17)"))}, 32);
}

// Each text differs from its counterpart in the ID3v2 tags, so a box reveals which tag filled it.
// Genre 13 is "Pop", distinct from the "Rock" of V23Tag.
const Tag kV1{"V1 Title", "V1 Artist", "V1 Album", "1999", "V1 Comment", 13, 0};

// What mutagen reads from the file's ID3v2 tag: version ("none" without a
// tag), TIT2, TPE1, TALB, TDRC, the COMM text, the genres and the PRIV frames.
std::vector<std::string> MutagenV2(const TempDir& dir, const std::string& path)
{
    // load_v1=False stops mutagen from falling back to the ID3v1 block, which would hide a missing
    // ID3v2 tag. Mutagen converts older frames to their 2.4 form on loading, so TDRC gives the
    // year of a 2.3 tag too, while t.version still tells the version in the file. A frame that is
    // absent gives an empty line, which keeps the later values at their positions.
    static const char* kScript = R"(
import sys
from mutagen.id3 import ID3, ID3NoHeaderError
try:
    t = ID3(sys.argv[1], load_v1=False)
except ID3NoHeaderError:
    sys.stdout.write("none\n"); sys.exit(0)
def text(key):
    f = t.getall(key)
    return str(f[0].text[0]) if f and f[0].text else ""
comm = t.getall("COMM")
genres = t.getall("TCON")
lines = ["2.%d" % t.version[1], text("TIT2"), text("TPE1"), text("TALB"), text("TDRC"),
         str(comm[0].text[0]) if comm else "", " / ".join(genres[0].genres) if genres else "",
         str(len(t.getall("PRIV")))]
sys.stdout.buffer.write(("\n".join(lines) + "\n").encode("utf-8"))
)";
    const testsupport::RunResult r = testsupport::RunProgram({"/usr/bin/python3", "-c", kScript, path}, dir / "mutagen.out");
    // A failed script gives a single element that equals no expected list, so the caller's
    // comparison fails and its message shows the output.
    if (r.status != 0)
        return {"mutagen failed: " + r.output};
    std::vector<std::string> lines;
    std::size_t at = 0;
    // Empty lines are kept as empty strings, because they stand for absent frames. Text after the
    // last newline is dropped, which loses nothing here as the script ends its output with one.
    for (std::size_t nl; (nl = r.output.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(r.output.substr(at, nl - at));
    return lines;
}

std::string V1Block(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    // A file shorter than a block gives an empty string instead of a wrapped-around offset. The
    // block is not checked for "TAG" here; callers do that.
    return bytes.size() >= 128 ? bytes.substr(bytes.size() - 128) : std::string();
}

QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }

} // namespace

// QtTest runs the private slots as tests, in the order declared. Each one creates its own folder
// and window, so no test depends on files or list entries left by another.
class ID3v2PanelTest : public QObject {
    Q_OBJECT
private slots:
    void boxesAndTagKindOfEachKind();
    void menuItems();
    void writeOnEachKindReadBackWithMutagen();
    void refusedWriteReachesTheErrorBox();
    void renameAllAndSaveAsTextTakeTheBoxTexts();
};

void ID3v2PanelTest::boxesAndTagKindOfEachKind()
{
    TempDir dir;
    WindowHarness w;
    WriteFile(dir / "v2.mp3", V24Tag() + Audio());
    WriteFile(dir / "both.mp3", V23Tag() + Audio() + appfixtures::TagBlock(kV1));
    WriteFile(dir / "v1.mp3", Audio() + appfixtures::TagBlock(kV1));
    WriteFile(dir / "none.mp3", Audio());
    w->ListBox1->Assign({dir / "v2.mp3", dir / "both.mp3", dir / "v1.mp3", dir / "none.mp3"});
    QCOMPARE(w->TagKindLbl->text(), QString());

    const struct Case {
        const char* Name;
        const char* Kind;
        std::string Title, Artist, Album, Year, Comment;
        int GenreEntry;    // -1: none selected
        const char* Genre; // the box's text
    } cases[] = {
        {"ID3v2 only: every box from it, full length, a genre not in the box as text", "Tags: ID3v2.4", kTitle60,
         "\u0410\u0440\u0442\u0438\u0441\u0442", "V2 Album", "2001-05-03", "V2 Comment", -1, "Indie"},
        {"both: the ID3v2 title and genre, the rest from ID3v1", "Tags: ID3v2.3 + ID3v1", "Both Title", "V1 Artist",
         "V1 Album", "1999", "V1 Comment", 17, "Rock"},
        {"ID3v1 only: as without ID3v2", "Tags: ID3v1", "V1 Title", "V1 Artist", "V1 Album", "1999", "V1 Comment", 13,
         "Pop"},
        {"no tag: the file name as title", "Tags: none", "none.mp3", "[notag]", "[notag]", "    ", "[notag]", -1, ""},
    };
    for (int row = 0; row < 4; ++row) {
        const Case& c = cases[row];
        w.ClickEntry(row);
        QVERIFY2(w->TagKindLbl->text() == QString(c.Kind), c.Name);
        QVERIFY2(Shown(w->TitleEdit) == Q(c.Title), c.Name);
        QVERIFY2(Shown(w->ArtistEdit) == Q(c.Artist), c.Name);
        QVERIFY2(Shown(w->AlbumEdit) == Q(c.Album), c.Name);
        QVERIFY2(Shown(w->YearEdit) == Q(c.Year), c.Name);
        QVERIFY2(Shown(w->CommentEdit) == Q(c.Comment), c.Name);
        QVERIFY2(w->cbGenre->currentIndex() == c.GenreEntry, c.Name);
        QVERIFY2(w->cbGenre->currentText() == QString(c.Genre), c.Name);
        QVERIFY2(w->BitEdit->text() == QString("128 kbps"), c.Name);
    }
    // The locks keep their boxes over an ID3v2 file as over any other.
    w.ClickEntry(2);
    w->LockArtist->setChecked(true);
    w.ClickEntry(0);
    QCOMPARE(w->ArtistEdit->text(), QString("V1 Artist"));
    QCOMPARE(w->TitleEdit->text(), Q(kTitle60));
    // The kind sits between the list's caption and "Play", clear of both.
    QVERIFY(w->TagKindLbl->geometry().left() > w->Label7->geometry().right());
    QVERIFY(w->TagKindLbl->geometry().right() < w->Play->geometry().left());
    QVERIFY(w->TagKindLbl->fontMetrics().horizontalAdvance("Tags: ID3v2.3 + ID3v1") <= w->TagKindLbl->width());
}

void ID3v2PanelTest::menuItems()
{
    WindowHarness w;
    QVERIFY(w->AlsoWriteID3v2->isCheckable());
    QVERIFY(!w->AlsoWriteID3v2->isChecked());
    QVERIFY(w->ID3v23->isChecked());
    QVERIFY(!w->ID3v24->isChecked());
    w->ID3v24->trigger();
    QVERIFY(w->ID3v24->isChecked());
    QVERIFY(!w->ID3v23->isChecked()); // the two exclude each other

    // The order matters as well as the names: the steps below pick KOI8-R by its position, 5, and
    // Windows-1252 by 0.
    const QList<QAction*> sets = w->ID3v1Charset->menu()->actions();
    const QStringList expected = {"Windows-1252", "ISO-8859-1", "ISO-8859-2", "Windows-1250", "Windows-1251",
                                  "KOI8-R", "KOI8-U", "Windows-1253", "Windows-1254", "Windows-1257",
                                  "Shift_JIS", "GBK", "Big5", "EUC-KR"};
    QCOMPARE(sets.size(), expected.size());
    for (qsizetype i = 0; i < sets.size(); ++i) {
        QCOMPARE(sets[i]->text(), expected[i]);
        QCOMPARE(sets[i]->isChecked(), i == 0);
    }

    // Choosing a set shows the selected file's ID3v1 texts in it at once.
    TempDir dir;
    // The six title bytes are valid in both sets: 0xF0 is "ð" in Windows-1252 and "П" in KOI8-R,
    // so the same file gives two readable but different titles.
    WriteFile(dir / "koi8.mp3", Audio() + appfixtures::TagBlock(Tag{"\xF0\xD2\xC9\xD7\xC5\xD4", "", "", "", "", 0, 0}));
    w->ListBox1->Assign({dir / "koi8.mp3"});
    w.ClickEntry(0);
    QCOMPARE(w->TitleEdit->text(), Q("\u00F0\u00D2\u00C9\u00D7\u00C5\u00D4"));
    // The entry is not clicked again, so the changed title has to come from the menu action
    // itself.
    sets[5]->trigger(); // KOI8-R
    QVERIFY(sets[5]->isChecked() && !sets[0]->isChecked());
    QCOMPARE(w->TitleEdit->text(), Q("\u041F\u0440\u0438\u0432\u0435\u0442"));
    // The choice is read from platform rather than from the window, so this also shows that the
    // menu action reaches the setting used outside it.
    sets[0]->trigger();
    QCOMPARE(platform::TagCharset(), platform::csWindows1252);
}

void ID3v2PanelTest::writeOnEachKindReadBackWithMutagen()
{
    TempDir dir;
    WindowHarness w;
    const std::string artist = "\u00C4rtist";
    const struct Case {
        const char* Name;
        std::string File;
        bool Also;       // "Also write ID3v2 tags"
        bool Version24;  // the version of new tags
        std::vector<std::string> V2; // as mutagen reads it afterwards
        bool AlsoV1 = false;         // "Also write ID3v1 tags"
        bool Block = true;           // the file ends with an ID3v1 block afterwards
    } cases[] = {
        {"ID3v2 only, also ID3v1: its frames set, the other frames kept, an ID3v1 block added", V24Tag() + Audio(), false, false,
         {"2.4", kTitle60, artist, "V2 Album", "2001-05-03", "V2 Comment", "Indie", "1"}, true},
        {"ID3v2 only: its frames set, no ID3v1 block added", V24Tag() + Audio(), false, false,
         {"2.4", kTitle60, artist, "V2 Album", "2001-05-03", "V2 Comment", "Indie", "1"}, false, false},
        {"both: the 2.3 tag keeps its version; the boxes not edited make no frames", V23Tag() + Audio() + appfixtures::TagBlock(kV1), false, true,
         {"2.3", kTitle60, artist, "", "", "", "Rock", "0"}},
        {"ID3v1 only: no ID3v2 tag", Audio() + appfixtures::TagBlock(kV1), false, false, {"none"}},
        {"no tag: no ID3v2 tag", Audio(), false, false, {"none"}},
        {"ID3v1 only, also ID3v2: a new 2.3 tag from the boxes", Audio() + appfixtures::TagBlock(kV1), true, false,
         {"2.3", kTitle60, artist, "V1 Album", "1999", "V1 Comment", "Pop", "0"}},
        {"no tag, also ID3v2 as 2.4: the analyser's [notag] and blank year make no frames", Audio(), true, true,
         {"2.4", kTitle60, artist, "", "", "", "", "0"}},
        {"ID3v2 with a title only, no ID3v1: no frames from [notag], no ID3v1 block",
         tb::Tag(3, {tb::Frame(3, "TIT2", tb::Latin1("Only"))}) + Audio(), false, false,
         {"2.3", kTitle60, artist, "", "", "", "", "0"}, false, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = dir / ("f" + std::to_string(n++) + ".mp3");
        WriteFile(path, c.File);
        w->AlsoWriteID3v2->setChecked(c.Also);
        (c.Version24 ? w->ID3v24 : w->ID3v23)->setChecked(true);
        w->AlsoWriteID3v1 = c.AlsoV1;
        w->ListBox1->Assign({path});
        w.ClickEntry(0);
        TypeInto(w->TitleEdit, Q(kTitle60));
        TypeInto(w->ArtistEdit, Q(artist));
        w.Dialogs.Replies = {platform::mrYes};
        QTest::mouseClick(w->WriteID, Qt::LeftButton);
        QVERIFY2(w.Errors().empty(), c.Name);
        const std::vector<std::string> v2 = MutagenV2(dir, path);
        QVERIFY2(v2 == c.V2, (std::string(c.Name) + ": " + (v2.empty() ? "" : v2[0] + " " + (v2.size() > 1 ? v2[1] : ""))).c_str());
        // The ID3v1 block as the rules write it: the title cut to 30 bytes of
        // Windows-1252, the artist as typed.
        const std::string block = V1Block(path);
        if (!c.Block) {
            QVERIFY2(block.substr(0, 3) != "TAG", c.Name);
            continue;
        }
        QVERIFY2(block.substr(0, 3) == "TAG", c.Name);
        QVERIFY2(block.substr(3, 30) == kTitle60Bytes30, c.Name);
        QVERIFY2(block.substr(33, 7) == std::string("\xC4rtist\0", 7), c.Name);
        // The analyser holds the file as written (its trailing blank trimmed).
        QVERIFY2(w->Analyser->Info.Title.str() == kTitle60Bytes30.substr(0, 29), c.Name);
        // The audio between the tags is untouched.
        const std::string after = ReadFile(path);
        QVERIFY2(after.find(Audio()) != std::string::npos, c.Name);
    }
}

void ID3v2PanelTest::refusedWriteReachesTheErrorBox()
{
    TempDir dir;
    WindowHarness w;
    const std::string path = dir / "linked.mp3";
    WriteFile(path, V24Tag() + Audio());
    QCOMPARE(::link(path.c_str(), (dir / "other-name.mp3").c_str()), 0); // a second hard link: refused
    const std::string before = ReadFile(path);
    w->ListBox1->Assign({path});
    w.ClickEntry(0);
    TypeInto(w->TitleEdit, "New");
    w.Dialogs.Replies = {platform::mrYes};
    QTest::mouseClick(w->WriteID, Qt::LeftButton);
    const std::vector<std::string> errors = w.Errors();
    QCOMPARE(errors.size(), std::size_t(1));
    QVERIFY2(errors[0].rfind(path + ": ", 0) == 0 && errors[0].size() > path.size() + 2, errors[0].c_str());
    QCOMPARE(ReadFile(path), before); // neither tag written
    QCOMPARE(w->Analyser->FileName(), path);
}

void ID3v2PanelTest::renameAllAndSaveAsTextTakeTheBoxTexts()
{
    TempDir dir;
    WindowHarness w;
    const std::string titleA = Repeat("\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440 ", 6); // 60 characters
    const std::string titleB = Repeat("\u65E5\u672C\u8A9E\u306E\u984C", 12);                             // 60 characters
    const std::string artistA = "\u0418\u0441\u043F\u043E\u043B\u043D\u0438\u0442\u0435\u043B\u044C";
    // A: both fields in ID3v2; B: the title in ID3v2, the artist from ID3v1;
    // C: ID3v1 only.
    WriteFile(dir / "a.mp3", tb::Tag(4, {tb::Frame(4, "TIT2", tb::Utf8(titleA)), tb::Frame(4, "TPE1", tb::Utf8(artistA))}) + Audio());
    WriteFile(dir / "b.mp3", tb::Tag(3, {tb::Frame(3, "TIT2", std::string("\x03", 1) + titleB)}) + Audio() +
                                 appfixtures::TagBlock(kV1));
    WriteFile(dir / "c.mp3", Audio() + appfixtures::TagBlock(Tag{"Plain", "Artist", "", "", "", 0, 0}));
    w->ListBox1->Assign({dir / "a.mp3", dir / "b.mp3", dir / "c.mp3"});

    w.Dialogs.SaveFiles = {dir / "list.txt"};
    w->Saveastext1->trigger();
    QCOMPARE(ReadFile(dir / "list.txt"),
             artistA + " - " + titleA + "\r\n" + "V1 Artist - " + titleB + "\r\n" +
                 "Artist - Plain\r\n");

    w->TitArtRb->setChecked(true);
    w->RenameAllBtn->click();
    // A name takes the values tidied: the title's last blank is not kept.
    const std::string nameA = artistA + " - " + titleA.substr(0, titleA.size() - 1) + ".mp3";
    const std::string nameB = "V1 Artist - " + titleB + ".mp3";
    QVERIFY(std::filesystem::exists(dir / nameA));
    QVERIFY(std::filesystem::exists(dir / nameB));
    QVERIFY(std::filesystem::exists(dir / "Artist - Plain.mp3"));
    QCOMPARE(w->TitleEdit->text(), QString("Plain"));
    QVERIFY(w.Errors().empty());
}

QTEST_MAIN(ID3v2PanelTest)
#include "ID3v2PanelTest.moc"
