// The ID3v1 character sets end to end: for each set a title longer than its
// field, written and read through the window (the set chosen in its menu),
// trackmill-tag and trackmill-info, against iconv's own conversion. For the
// multibyte sets the 30th byte falls inside a character (offscreen).
#include "AppFixtures.h"
#include "IconvText.h"
#include "Spawn.h"
#include "WindowHarness.h"

#include "platform/Charset.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

#include <filesystem>
#include <optional>

using appfixtures::Tag;
using testsupport::Iconv;
using testsupport::ReadFile;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Fit fills both strings side by side, one character at a time. They differ in length wherever the
// set's code for a character is not as long as its UTF-8 form: a kana takes two bytes in Bytes
// under Shift_JIS and three in Shown. Bytes carries no padding; the test adds the zeros.
struct Expected {
    std::string Bytes; // the field's bytes: whole characters, '?' for those the set lacks
    std::string Shown; // those bytes read back: the kept characters, trailing blanks dropped
};

// The text in the set, character by character through iconv, as many
// characters as fit whole in `size` bytes.
Expected Fit(const std::string& utf8, const char* iconvName, std::size_t size)
{
    Expected e;
    for (std::size_t i = 0; i < utf8.size();) {
        // A UTF-8 character is its lead byte and the bytes of the form 10xxxxxx after it: for é
        // (C3 A9) the loop stops at len 2. Cutting here keeps iconv from being handed half a
        // character.
        std::size_t len = 1;
        while (i + len < utf8.size() && (static_cast<unsigned char>(utf8[i + len]) & 0xC0) == 0x80)
            ++len;
        const std::string ch = utf8.substr(i, len);
        // Converted singly, so a character the set lacks costs one '?' and leaves the rest intact;
        // the same failure inside one conversion of the whole text would give no bytes at all.
        const std::optional<std::string> bytes = Iconv(iconvName, "UTF-8", ch);
        const std::string one = bytes ? *bytes : "?";
        // The first character that does not fit ends the text, even if a shorter one follows. In
        // Shift_JIS "a" and fourteen kana make 1 + 14 * 2 = 29 bytes; a fifteenth would need 31,
        // so the field of 30 keeps one byte unused.
        if (e.Bytes.size() + one.size() > size)
            break;
        e.Bytes += one;
        e.Shown += bytes ? ch : "?";
        i += len;
    }
    // Blanks go from Shown alone: Bytes is compared with the raw field, where a written blank
    // still counts.
    while (!e.Shown.empty() && e.Shown.back() == ' ')
        e.Shown.pop_back();
    return e;
}

std::string Block(const std::string& path)
{
    // The ID3v1 tag is the last 128 bytes of a file: "TAG", then the title in bytes 3 to 32. The
    // file must be at least 128 bytes long, or the subtraction wraps round and substr throws.
    const std::string bytes = ReadFile(path);
    return bytes.substr(bytes.size() - 128);
}

// The "Title:" line of trackmill-info.
std::string InfoTitle(const TempDir& dir, const std::string& path, const char* set)
{
    const testsupport::RunResult r = RunProgram({TRACKMILL_INFO, "--v1-charset", set, path}, dir / "info.out");
    // The newline in front ties the match to the start of a line, so "Title:" further along a line
    // is passed over. It also counts as one of the 18 characters skipped below, the other 17 being
    // the label and its padding.
    const std::size_t at = r.output.find("\nTitle:");
    if (r.status != 0 || at == std::string::npos)
        return "trackmill-info failed: " + r.output;
    const std::size_t end = r.output.find('\n', at + 1);
    return r.output.substr(at + 18, end - at - 18);
}

} // namespace

// The tests pick a set by triggering an entry of the window's ID3v1Charset menu, and use the set's
// index as the entry's index. everySetThroughTheWindowAndBothTools checks the size and order this
// rests on.
class CharsetTest : public QObject {
    Q_OBJECT
private slots:
    void everySetThroughTheWindowAndBothTools();
    void fileNameTitlesInTheChosenSet();
    void toolsRefuseAnUnknownSet();
};

void CharsetTest::everySetThroughTheWindowAndBothTools()
{
    TempDir dir;
    WindowHarness w;
    const struct Case {
        const char* Set;
        std::string Title; // longer than the 30-byte field
    } cases[] = {
        {"Windows-1252", "Caf\u00E9 d\u00E9j\u00E0 vu \u2013 \u0152uvre \u2116 5 \u00AB\u00C4g\u00E4is\u00BB \u20AC"},
        {"ISO-8859-1", "\u00C7a va? Gr\u00F6\u00DFe \u00FCber alles, se\u00F1or \u00D1o\u00F1o \u20AC"},
        {"ISO-8859-2", "Za\u017C\u00F3\u0142\u0107 g\u0119\u015Bl\u0105 ja\u017A\u0144, P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD"},
        {"Windows-1250", "P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 \u00FAp\u011Bl \u010F\u00E1belsk\u00E9 \u00F3dy"},
        {"Windows-1251", "\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 \u043C\u044F\u0433\u043A\u0438\u0445 \u0444\u0440\u0430\u043D\u0446\u0443\u0437\u0441\u043A\u0438\u0445"},
        {"KOI8-R", "\u0421\u044A\u0435\u0448\u044C \u0436\u0435 \u0435\u0449\u0451 \u044D\u0442\u0438\u0445 \u043C\u044F\u0433\u043A\u0438\u0445 \u0431\u0443\u043B\u043E\u043A"},
        {"KOI8-U", "\u0427\u0443\u0454\u0448 \u0457\u0445, \u0434\u043E\u0446\u044E, \u0433\u0430? \u041A\u0443\u043C\u0435\u0434\u043D\u0430 \u0436 \u0442\u0438, \u0491\u0430\u043D\u043E\u043A"},
        {"Windows-1253", "\u039E\u03B5\u03C3\u03BA\u03B5\u03C0\u03AC\u03B6\u03C9 \u03C4\u03B7\u03BD \u03C8\u03C5\u03C7\u03BF\u03C6\u03B8\u03CC\u03C1\u03B1 \u03B2\u03B4\u03B5\u03BB\u03C5\u03B3\u03BC\u03AF\u03B1"},
        {"Windows-1254", "Pijamal\u0131 hasta ya\u011F\u0131z \u015Fof\u00F6re \u00E7abucak g\u00FCvendi"},
        {"Windows-1257", "\u012Elinkdama fechtuotojo \u0161paga sublyk\u010Diojusi"},
        {"Shift_JIS", "a\u3042\u3044\u3046\u3048\u304A\u304B\u304D\u304F\u3051\u3053\u3055\u3057\u3059\u305B\u305D"},
        {"GBK", "a\u4E2D\u6587\u6B4C\u66F2\u6807\u9898\u6D4B\u8BD5\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03"},
        {"Big5", "a\u4E2D\u6587\u6B4C\u66F2\u6A19\u984C\u6E2C\u8A66\u4E00\u4E8C\u4E09\u56DB\u4E94\u516D\u4E03"},
        {"EUC-KR", "a\uD55C\uAD6D\uC5B4\uB178\uB798\uC81C\uBAA9\uC2DC\uD5D8\uD558\uB098\uB458\uC14B\uB137\uB2E4"},
    };
    const QList<QAction*> items = w->ID3v1Charset->menu()->actions();
    // A set added to the menu needs a row above, at the same place: k serves as row, menu entry
    // and index into platform::TagCharsets.
    QCOMPARE(items.size(), qsizetype(std::size(cases)));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const int set = platform::FindTagCharset(c.Set);
        QVERIFY2(set == static_cast<int>(k), c.Set);
        const char* iconvName = platform::TagCharsets[set].IconvName;
        const Expected e = Fit(c.Title, iconvName, 30);
        // Fit stops at 30 bytes, so the count of zeros cannot go below nought.
        const std::string field = e.Bytes + std::string(30 - e.Bytes.size(), '\0');
        // Holds nothing when the title has a character outside the set, such as the euro sign in
        // the ISO-8859-1 row.
        const std::optional<std::string> whole = Iconv(iconvName, "UTF-8", c.Title);
        if (platform::TagCharsets[set].MultiByte) {
            QVERIFY2(whole && whole->size() > 30 && e.Bytes.size() < 30, c.Set); // the cut falls inside a character
        }

        // The window writes the title in the set chosen in its menu.
        items[static_cast<qsizetype>(k)]->trigger();
        const std::string byWindow = dir / (std::string(c.Set) + "-window.mp3");
        // The file starts with a tag titled "old", so a write that did nothing would not pass.
        appfixtures::WriteMp3(byWindow, Tag{"old", "", "", "", "", 0, 0});
        w->ListBox1->Assign({byWindow});
        w.ClickEntry(0);
        TypeInto(w->TitleEdit, QString::fromStdString(c.Title));
        w.Dialogs.Replies = {platform::mrYes};
        QTest::mouseClick(w->WriteID, Qt::LeftButton);
        QVERIFY2(Block(byWindow).substr(3, 30) == field, c.Set);

        // trackmill-tag writes the same bytes.
        const std::string byTool = dir / (std::string(c.Set) + "-tool.mp3");
        appfixtures::WriteMp3(byTool, Tag{"old", "", "", "", "", 0, 0});
        const testsupport::RunResult r =
            RunProgram({TRACKMILL_TAG, "--v1-charset", c.Set, "--title", c.Title, byTool}, dir / "tag.out");
        QVERIFY2(r.status == 0, (std::string(c.Set) + ": " + r.output).c_str());
        QVERIFY2(Block(byTool).substr(3, 30) == field, c.Set);

        // Reading: the window and trackmill-info show the kept characters,
        // also from a block whose title another writer cut inside a
        // character (that half is dropped).
        const std::string cutByBytes = dir / (std::string(c.Set) + "-cut.mp3");
        // Here the title is cut at byte 30 whatever it hits: under Shift_JIS the field ends with
        // the first byte of the fifteenth kana, and readers must still show fourteen. A title that
        // cannot be converted whole falls back to the bytes Fit gave.
        appfixtures::WriteMp3(cutByBytes, Tag{whole ? whole->substr(0, 30) : e.Bytes, "", "", "", "", 0, 0});
        for (const std::string& path : {byWindow, cutByBytes}) {
            w->ListBox1->Assign({path});
            w.ClickEntry(0);
            QVERIFY2(w->TitleEdit->text() == QString::fromStdString(e.Shown), (std::string(c.Set) + " " + path).c_str());
            const std::string shown = InfoTitle(dir, path, c.Set);
            QVERIFY2(shown == e.Shown, (std::string(c.Set) + ": " + shown).c_str());
        }
    }
    items[0]->trigger();
}

void CharsetTest::fileNameTitlesInTheChosenSet()
{
    TempDir dir;
    WindowHarness w;
    std::string kana;
    for (int i = 0; i < 15; ++i)
        kana += "\u3042";
    const std::string name = "a" + kana + ".mp3"; // 35 bytes in Shift_JIS
    appfixtures::WriteMp3(dir / name, 10 * appfixtures::kFrame128);
    // Fourteen kana of three UTF-8 bytes each: with the "a" they take 29 of the 30 bytes in
    // Shift_JIS.
    const std::string fourteen = kana.substr(0, 14 * 3);
    const struct Case {
        int Set;
        std::string Title;    // of the untagged file, the analyser's and the component's
        // "[not found: " takes 12 of the 30 bytes and leaves 18. In Windows-1252 that is "a",
        // fifteen '?' and ".m"; in Shift_JIS "a" and eight kana make 17, and a ninth would need
        // 19.
        std::string NotFound; // of the file once it is gone
    } cases[] = {
        {platform::csWindows1252, "a" + std::string(15, '?') + ".mp3", "[not found: a" + std::string(15, '?') + ".m"},
        {platform::FindTagCharset("Shift_JIS"), "a" + fourteen, "[not found: a" + kana.substr(0, 8 * 3)},
    };
    const QList<QAction*> items = w->ID3v1Charset->menu()->actions();
    for (const Case& c : cases) {
        items[c.Set]->trigger();
        w->ListBox1->Assign({dir / name});
        w.ClickEntry(0);
        QCOMPARE(Shown(w->TitleEdit), QString::fromStdString(c.Title));
        w.Dialogs.SaveFiles = {dir / "list.txt"};
        w->Saveastext1->trigger();
        QCOMPARE(ReadFile(dir / "list.txt"), " - " + c.Title + "\r\n");
    }
    // The rows run a second time without the file, so this must follow the loop that reads it.
    std::filesystem::remove(dir / name);
    for (const Case& c : cases) {
        items[c.Set]->trigger();
        w->ListBox1->Assign({dir / name});
        w.ClickEntry(0);
        QCOMPARE(Shown(w->TitleEdit), QString::fromStdString(c.NotFound));
    }
    items[0]->trigger();
}

void CharsetTest::toolsRefuseAnUnknownSet()
{
    TempDir dir;
    const std::string path = dir / "a.mp3";
    appfixtures::WriteMp3(path, Tag{"T", "", "", "", "", 0, 0});
    const std::string before = ReadFile(path);
    for (const char* tool : {TRACKMILL_TAG, TRACKMILL_INFO}) {
        // UTF-8 is a character encoding, but not one of the sets these tools accept for the tag,
        // so both stop with status 2.
        const testsupport::RunResult r = RunProgram({tool, "--v1-charset", "UTF-8", path}, dir / "out");
        QCOMPARE(r.status, 2);
        QVERIFY2(r.output.find("--v1-charset: not one of Windows-1252, ISO-8859-1,") != std::string::npos,
                 r.output.c_str());
        QVERIFY(r.output.find("EUC-KR: UTF-8") != std::string::npos);
    }
    // Compared after both runs: a refused option must leave the file as it was, byte for byte.
    QCOMPARE(ReadFile(path), before);
}

QTEST_MAIN(CharsetTest)
#include "CharsetTest.moc"
