// What the window shows, through the real widgets (offscreen): rows, the
// genre box and the address label at the design scale and scaled to a larger
// screen, and long entries of the file list painted elided.
#include "PaintedText.h"
#include "WindowHarness.h"

#include "widgets/Maker.h"
#include "widgets/qxURLLabel.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QRawFont>
#include <QtTest>

#include <string>

namespace {

// U+2026, one single QChar. The tests count on that: `text.size() - 1` is the number of characters
// kept from the source, and `chopped(1)` takes the mark off and leaves the kept prefix.
const QChar kEllipsis(0x2026);

// One screen to open the window on and the sizes expected there. Name doubles as the failure
// message, so a failed check tells at which scale it broke.
struct Scale {
    const char* Name;
    TScreenMetrics Screen;
    int FontPx; // the window's font after the auto-size
    // Expected height of a list row in pixels, the font's line height plus one: 12 + 1 = 13 at the
    // design scale, 20 + 1 = 21 at the larger one.
    int RowPx;
};
// 1280 x 1024 scales by 1280 / 800 = 1.6: 11 pixels become 18.
const Scale kScales[] = {
    {"design screen 800 x 600", {800, 600, 96}, 11, 13},
    {"1280 x 1024", {1280, 1024, 96}, 18, 21},
};

// The text a row leaves for its entry: its width less the style's margins.
int TextWidth(const TListBox* list)
{
    // Qt's item painting keeps the focus frame margin plus one pixel free on either side of the
    // text. The sum is one side only, hence the doubling when it is taken from the viewport's
    // width.
    const int margin = list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
    return list->viewport()->width() - 2 * margin;
}

} // namespace

// Apart from the last slot, each test loops over kScales and builds a fresh WindowHarness per
// scale, so no text, selection or focus carries over from one screen to the next.
class WindowLookTest : public QObject {
    Q_OBJECT
private slots:
    void rowsFollowTheListsFont();
    void genreBoxScalesWithTheRest();
    void addressLabelFitsItsText();
    void noCaptionClipsAtAnyScale();
    void longEntriesArePaintedElided();
    void longTextsAreCutWithTheirToolTip();
    void genrePopupShowsWholeNames();
    void runPackagesCoverChineseJapaneseKorean();
};

void WindowLookTest::rowsFollowTheListsFont()
{
    for (const Scale& s : kScales) {
        WindowHarness w(s.Screen);
        TListBox* list = w->ListBox1;
        list->Assign({"/music/Ayg - Jqp.mp3", "/music/second.mp3", "/music/third.mp3"});
        QCOMPARE(list->font().pixelSize(), s.FontPx);
        QVERIFY2(list->ItemHeight() == s.RowPx, s.Name);
        // One line of the font with a pixel to spare: rows never overlap and
        // descenders are not cut.
        const QFontMetrics metrics(list->font());
        // The same height is checked against the metrics of the font really in use, so a changed
        // font or a changed number in kScales shows up as a mismatch between the two.
        QVERIFY2(list->ItemHeight() == metrics.height() + 1, s.Name);
        for (int row = 0; row < 3; ++row) {
            // Rows must follow each other without a gap or overlap: at 1280 x 1024, row 2 starts
            // at 2 * 21 = 42 and is 21 pixels high.
            const QRect rect = list->visualRect(list->model()->index(row, 0));
            QVERIFY2(rect.top() == row * s.RowPx && rect.height() == s.RowPx, s.Name);
        }
        // Clicking the second row's lower edge selects the second entry.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, 2 * s.RowPx - 1));
        // With 13 pixel rows the click lands at y = 25, the last pixel of the row covering 13 to
        // 25. One pixel further down would already select the third entry.
        QVERIFY2(list->ItemIndex() == 1, s.Name);
    }
}

void WindowLookTest::genreBoxScalesWithTheRest()
{
    for (const Scale& s : kScales) {
        WindowHarness w(s.Screen);
        QVERIFY2(w->TitleEdit->font().pixelSize() == s.FontPx, s.Name);
        // The edit field and the drop-down list alike.
        QVERIFY2(w->cbGenre->font().pixelSize() == s.FontPx, s.Name);
        // The combo box, its line edit and its popup view are separate widgets, each with a font
        // of its own, so a right size on one says nothing about the others.
        QVERIFY2(w->cbGenre->lineEdit()->font().pixelSize() == s.FontPx, s.Name);
        QVERIFY2(w->cbGenre->view()->font().pixelSize() == s.FontPx, s.Name);
        // It keeps its look.
        QVERIFY2(w->cbGenre->styleSheet().contains("color: lime"), s.Name);
        // The text is checked as well, since scaling must not disturb the genre that is shown at
        // start.
        QVERIFY2(w->cbGenre->currentText() == "Unknown", s.Name);
    }
}

void WindowLookTest::addressLabelFitsItsText()
{
    for (const Scale& s : kScales) {
        WindowHarness w(s.Screen);
        w->About2->trigger();
        TqxURLLabel* label = w->qxURLLabel1;
        QCOMPARE(label->text(), QString(maker::Address));
        QVERIFY2(label->font().pixelSize() == s.FontPx, s.Name);
        const QFontMetrics metrics(label->font());
        // contentsRect() leaves out frame and margins, so this compares the text with the room it
        // really has, not with the outer width.
        QVERIFY2(label->contentsRect().width() >= metrics.horizontalAdvance(label->text()), s.Name);
        QVERIFY2(label->height() >= metrics.height(), s.Name);
        // Its place is kept, inside the page.
        if (s.FontPx == 11)
            QCOMPARE(label->pos(), QPoint(104, 224));
        // geometry() counts from the label's parent, so comparing it with the page's own rect()
        // holds only while the label is a direct child of that page.
        QVERIFY2(w->TabSheet2->rect().contains(label->geometry()), s.Name);
    }
}

void WindowLookTest::noCaptionClipsAtAnyScale()
{
    for (const Scale& s : kScales) {
        WindowHarness w(s.Screen);
        // findChildren() descends through all levels, so controls on the tab page that is not in
        // front are measured too, and a caption added later is covered without touching this test.
        for (QWidget* control : w.Form->findChildren<QWidget*>()) {
            auto* label = qobject_cast<QLabel*>(control);
            // Empty labels have nothing to clip, and a wrapping label may rightly be narrower than
            // its text, so both are left out. Check boxes and radio buttons count whatever they
            // say.
            const bool caption = (label && !label->text().isEmpty() && !label->wordWrap()) ||
                                 qobject_cast<QCheckBox*>(control) || qobject_cast<QRadioButton*>(control);
            if (!caption)
                continue;
            const QString name = QString("%1: %2").arg(s.Name, control->objectName());
            // sizeHint() is worked out from the control's current font, so the same comparison
            // serves both scales without a table of widths.
            QVERIFY2(control->width() >= control->sizeHint().width(), qPrintable(name));
        }
    }
}

void WindowLookTest::longEntriesArePaintedElided()
{
    const std::string path = "/home/user/Music/Some Artist/Some Album/01 - Some Title.mp3";
    std::string megabyte = path;
    // Appends 26 bytes at a time until 1,048,576 are reached, so the entry ends up at most 25
    // bytes longer than that.
    while (megabyte.size() < (1u << 20))
        megabyte += " and more of the same line";
    struct Case {
        const char* Name;
        // A std::string and not a C string, because one entry holds a zero byte and must come back
        // from the list with the bytes behind it.
        std::string Entry;
        QString Begins; // the painted text begins so
        bool Elided;
    };
    // The first 30 bytes of the path are plain ASCII, so cutting by bytes cuts whole characters.
    // The length 19 is needed for the zero byte entry: 12 characters of path, the zero and the 6
    // of "hidden"; without it the string would stop at the zero.
    const Case cases[] = {
        {"1 MB entry", megabyte, QString::fromStdString(path.substr(0, 30)), true},
        {"short entry whole", "/music/a.mp3", "/music/a.mp3", false},
        {"a zero byte ends the text", std::string("/music/b.mp3\0hidden", 19), "/music/b.mp3", false},
        {"narrow characters fill the row", std::string(100000, 'i'), "iiiiiiiiii", true},
        {"two-byte characters cut whole", [] {
             // Builds 400,000 bytes out of two-byte characters, so a cut made at a byte position
             // can fall inside one of them.
             std::string e;
             for (int i = 0; i < 200000; ++i)
                 e += "\xC3\xA9"; // é
             return e;
         }(), QString(10, QChar(0xE9)), true},
    };
    for (const Scale& s : kScales) {
        WindowHarness w(s.Screen);
        TListBox* list = w->ListBox1;
        std::vector<std::string> entries;
        for (const Case& c : cases)
            entries.push_back(c.Entry);
        list->Assign(entries);
        list->setItemIndex(0);
        QCoreApplication::processEvents();
        const QStringList painted = painted::TextsOf(list->viewport());
        // One painted text per row is expected. The count has to be settled first, because the
        // loop below pairs painted[i] with cases[i].
        QCOMPARE(painted.size(), qsizetype(std::size(cases)));
        const QFontMetrics metrics(list->font());
        const int width = TextWidth(list);
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const QString& text = painted[static_cast<qsizetype>(i)];
            const QString name = QString("%1, %2: \"%3\"").arg(s.Name, c.Name, text.left(80));
            QVERIFY2(text.startsWith(c.Begins), qPrintable(name));
            QVERIFY2(text.endsWith(kEllipsis) == c.Elided, qPrintable(name));
            // Half of a two-byte character would decode to the replacement character, so its
            // absence shows that the cut fell between characters.
            QVERIFY2(!text.contains(QChar::ReplacementCharacter), qPrintable(name));
            QVERIFY2(metrics.horizontalAdvance(text) <= width, qPrintable(name));
            if (c.Elided) { // the row is filled, but for at most two more characters
                // Finds the first character left out. If "/home" plus the ellipsis is painted,
                // size() is 6 and at(5) is the slash after "home". Decoding just 4000 bytes avoids
                // converting the megabyte, but requires elided cases to have entries at least that
                // long.
                const QChar next = QString::fromUtf8(c.Entry.data(), 4000).at(text.size() - 1);
                QVERIFY2(metrics.horizontalAdvance(text) >= width - 2 * metrics.horizontalAdvance(next),
                         qPrintable(name));
            }
            // The entry itself is kept whole.
            QVERIFY2(list->Get(static_cast<int>(i)) == c.Entry, qPrintable(name));
        }
        // A changed entry paints its new text.
        list->Put(0, "/music/new.mp3");
        // Row 3 held the narrow characters until now; an elided text remembered for the old entry
        // would show up here.
        list->Put(3, megabyte.substr(0, 5000));
        const QStringList again = painted::TextsOf(list->viewport());
        // value() gives an empty string for a missing row, so too few painted texts fail the
        // comparison instead of indexing past the end.
        QCOMPARE(again.value(0), QString("/music/new.mp3"));
        QVERIFY(again.value(3).startsWith(QString::fromStdString(path.substr(0, 30))));
        QCOMPARE(list->ItemIndex(), 0);
    }
}

namespace {

// Where each control of the window stands, and how big it is (the
// controls of the layout, which have names; not Qt's inner parts).
std::vector<std::pair<QString, QRect>> Geometries(QWidget* window)
{
    std::vector<std::pair<QString, QRect>> places;
    // The rectangles count from each child's own parent. Two results compare equal only if the
    // same controls come in the same order at the same places.
    for (QWidget* child : window->findChildren<QWidget*>())
        if (!child->objectName().isEmpty() && !child->objectName().startsWith("qt_"))
            places.emplace_back(child->objectName(), child->geometry());
    return places;
}

} // namespace

void WindowLookTest::longTextsAreCutWithTheirToolTip()
{
    const QString title = QString::fromUtf8("A title far too long for its box, \xE6\x97\xA5\xE6\x9C\xAC and more");
    const QString folder = "/home/user/Music/A folder with a long name/And another one below it";
    const QString kind = "Tags: cannot be read (No such file or directory)";
    for (const Scale& s : kScales) {
        WindowHarness w(s.Screen);
        // Taken before any text is set, so that growth caused by the long texts shows in the
        // comparison at the end.
        const auto before = Geometries(w.Form.get());
        // Focus goes to the list first: a box being edited shows its text uncut, which would spoil
        // the checks on the title box.
        w->ListBox1->setFocus();
        w->TitleEdit->setText(title);
        w->ArtistEdit->setText("Short");
        w->cbGenre->setCurrentIndex(w->cbGenre->findText("Classic Rock"));
        // Qt paints a placeholder only in an empty box, so the start text has to go first.
        w->YearEdit->clear();
        w->YearEdit->setPlaceholderText("(different)");
        w->CountLbl->setText(folder);
        w->TagKindLbl->setText(kind);
        QCoreApplication::processEvents();
        struct Case {
            const char* Name;
            QWidget* Box;
            // Even "Classic Rock" and "(different)" count as too long here, since the genre and
            // year boxes are narrow.
            QString Whole; // the whole text; empty when it fits
            QString Painted;
        } cases[] = {
            {"title", w->TitleEdit, title, {}},
            {"genre", w->cbGenre->lineEdit(), "Classic Rock", {}},
            {"year placeholder", w->YearEdit, "(different)", {}},
            {"count box", w->CountLbl, folder, {}},
            {"tag kind", w->TagKindLbl, kind, {}},
            {"a text that fits", w->ArtistEdit, {}, "Short"},
        };
        for (const Case& c : cases) {
            const QString name = QString("%1, %2").arg(s.Name, c.Name);
            // One text, painted in runs of one script each.
            const QString text = painted::TextsOf(c.Box).join(QString());
            if (c.Whole.isEmpty()) {
                QVERIFY2(text == c.Painted, qPrintable(name + ": " + text));
                // A text that fits must carry no tip, so a tip appears just where something is
                // hidden.
                QVERIFY2(c.Box->toolTip().isEmpty(), qPrintable(name));
                continue;
            }
            // Cut at the right, within the box, the whole text as its tip.
            QVERIFY2(text.endsWith(kEllipsis) && c.Whole.startsWith(text.chopped(1)) && text.size() > 2,
                     qPrintable(name + ": " + text));
            QVERIFY2(c.Box->fontMetrics().horizontalAdvance(text) < c.Box->width(), qPrintable(name + ": " + text));
            QVERIFY2(c.Box->toolTip() == c.Whole, qPrintable(name + ": " + c.Box->toolTip()));
        }
        // The box being edited shows its text as it is.
        w->TitleEdit->setFocus();
        // Focus may arrive through the event loop, so the test waits for it before looking at what
        // is painted.
        QTRY_VERIFY(w->TitleEdit->hasFocus());
        QCOMPARE(painted::TextsOf(w->TitleEdit).join(QString()), title);
        // The cut concerns painting alone: text() still returns the full title, which is what code
        // reading the box gets.
        QCOMPARE(w->TitleEdit->text(), title);
        // No control moved or grew.
        QVERIFY2(Geometries(w.Form.get()) == before, s.Name);
    }
}

void WindowLookTest::genrePopupShowsWholeNames()
{
    for (const Scale& s : kScales) {
        WindowHarness w(s.Screen);
        // Kept to show afterwards that a popup wide enough for the longest name did not widen the
        // box itself.
        const QRect box = w->cbGenre->geometry();
        w->cbGenre->showPopup();
        QAbstractItemView* view = w->cbGenre->view();
        QTRY_VERIFY(view->isVisible());
        const QFontMetrics metrics(view->font());
        int widest = 0;
        for (int i = 0; i < w->cbGenre->count(); ++i)
            widest = std::max(widest, metrics.horizontalAdvance(w->cbGenre->itemText(i)));
        // Measures all items of the box, including those scrolled out of sight, and asks for four
        // pixels beyond the widest name.
        QVERIFY2(view->viewport()->width() >= widest + 4, s.Name);
        const QStringList painted = painted::TextsOf(view->viewport());
        // Without this, a popup that painted nothing would pass the loop below unnoticed.
        QVERIFY2(!painted.isEmpty(), s.Name);
        for (const QString& text : painted)
            QVERIFY2(!text.contains(kEllipsis), qPrintable(QString("%1: %2").arg(s.Name, text)));
        w->cbGenre->hidePopup();
        QCOMPARE(w->cbGenre->geometry(), box);
    }
}

void WindowLookTest::runPackagesCoverChineseJapaneseKorean()
{
    // The fonts the run packages install, as dpkg lists their files.
    QProcess shell;
    // The shell reads the package names from the project's own script, so the test follows changes
    // to that list. Errors of dpkg are dropped: a package that is not installed simply adds no
    // files.
    shell.start("bash", {"-c", ". '" TRACKMILL_SOURCE_DIR "/tools/packages.sh' && for p in $TRACKMILL_RUN_PACKAGES; "
                               "do dpkg -L \"$p\" 2>/dev/null; done"});
    QVERIFY(shell.waitForFinished(30000));
    QStringList fonts;
    for (const QString& line : QString::fromUtf8(shell.readAllStandardOutput()).split('\n'))
        if (line.endsWith(".ttf") || line.endsWith(".ttc") || line.endsWith(".otf"))
            fonts << line;
    // Stops here when no font file was found at all, rather than blaming the first script for it.
    QVERIFY(!fonts.isEmpty());
    const struct {
        const char* Name;
        const char* Text;
    } scripts[] = {
        {"Japanese kana and kanji", "\xE3\x81\x82\xE3\x82\xA2\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"}, // あア日本語
        {"simplified Chinese", "\xE4\xB8\xAD\xE6\x96\x87\xE6\xAD\x8C\xE6\x9B\xB2"},                 // 中文歌曲
        {"traditional Chinese", "\xE9\x9F\xB3\xE6\xA8\x82"},                                                // 音樂
        {"Korean Hangul", "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4"},                                       // 한국어
    };
    for (const auto& script : scripts) {
        const QString text = QString::fromUtf8(script.Text);
        bool covered = false;
        for (const QString& file : fonts) {
            // Loads the file directly, so Qt cannot quietly fill in a missing character from some
            // other installed font.
            const QRawFont font(file, 12);
            bool all = font.isValid();
            // Going through single QChars is enough because each sample character fits into one
            // UTF-16 unit; one needing a surrogate pair would have to be tested by its code point.
            for (QChar c : text)
                all = all && font.supportsCharacter(c);
            // One file has to hold the whole sample. Two fonts with half of the characters each do
            // not count as coverage.
            covered = covered || all;
        }
        QVERIFY2(covered, qPrintable(QString("%1 in none of: %2").arg(script.Name, fonts.join(", "))));
    }
}

// Supplies main() with a QApplication, which the widgets need. The .moc include has to follow
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(WindowLookTest)
#include "WindowLookTest.moc"
