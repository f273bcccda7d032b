// TqxURLLabel with the MIME look-ups and xdg-open replaced through their
// hooks: what makes a link available, the URL and LinkType writers, the look,
// the caption, the hint and what a click opens.
#include "widgets/qxURLLabel.h"

#include "platform/MimeApps.h"
#include "platform/Process.h"

#include "QtApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::App;

// The desktop as the test wants it: default handlers per MIME type, every
// query and every opened target recorded.
class Desktop {
public:
    // Puts the recording hooks in place and keeps the previous ones for the destructor. The hooks
    // capture this, so the object has to stay at its address while they are set. It also has to be
    // created before any label, since App() supplies the application that widgets need.
    explicit Desktop(std::map<std::string, std::string> handlers) : Handlers(std::move(handlers))
    {
        App();
        FOldQuery = platform::SetOpenCommandHook([this](std::string_view type) {
            // Recorded before the look-up, so types without a handler and repeated questions are
            // in the list too.
            Queries.emplace_back(type);
            auto it = Handlers.find(std::string(type));
            return it == Handlers.end() ? std::string() : it->second;
        });
        // Only notes the target; no program is started by a click in these tests.
        FOldOpen = platform::SetShellOpenHook([this](const std::string& target) {
            Opened.push_back(target);
            return 42;
        });
    }
    // Without this the hooks would keep pointing to a destroyed object when the next test asks for
    // a handler.
    ~Desktop()
    {
        platform::SetOpenCommandHook(FOldQuery);
        platform::SetShellOpenHook(FOldOpen);
    }
    std::map<std::string, std::string> Handlers;
    std::vector<std::string> Queries;
    std::vector<std::string> Opened;

private:
    std::function<std::string(std::string_view)> FOldQuery;
    std::function<int(const std::string&)> FOldOpen;
};

// The hook only returns these commands as text; nothing here runs them.
const std::string kBrowser = "\"/usr/bin/browser\" \"%1\"";
const std::string kMailer = "\"/usr/bin/mailer\" \"%1\"";

// True only when underline, blue text and hand cursor are all present, so a false result does not
// tell which one is lacking.
bool ShowsLinkLook(const TqxURLLabel& label)
{
    return label.font().underline() && label.palette().color(QPalette::WindowText) == QColor(0, 0, 255) &&
           label.cursor().shape() == Qt::PointingHandCursor;
}

// The state of a label nobody has written to: the web placeholder serves as URL, caption and link
// text at once.
TEST(qxURLLabel, ConstructionWithAWebHandler)
{
    Desktop desktop({{"text/html", kBrowser}});
    TqxURLLabel label;
    EXPECT_TRUE(desktop.Queries.empty()) << "the handler is looked up when first needed";
    EXPECT_TRUE(label.LinkAvailable());
    // A web link asks twice, for .html and then for .htm, and both extensions lead to the same
    // MIME type.
    EXPECT_EQ(desktop.Queries, (std::vector<std::string>{"text/html", "text/html"}));
    EXPECT_EQ(label.URL(), WebPlaceholder);
    EXPECT_EQ(label.Caption(), WebPlaceholder);
    EXPECT_EQ(label.LinkText(), WebPlaceholder);
    // The caption shown so far is derived from the link, not one that was written.
    EXPECT_FALSE(label.CaptionSet());
    EXPECT_EQ(label.LinkType(), TqxLinkType::http);
    EXPECT_EQ(label.LabelType(), TqxLabelType::Auto);
    EXPECT_FALSE(label.ShowPrefix());
    EXPECT_TRUE(label.URLAsHint());
    EXPECT_EQ(label.toolTip(), "") << "URLAsHint is stored last, without refreshing the hint";
    EXPECT_TRUE(ShowsLinkLook(label));
    EXPECT_TRUE(label.LinkFont().Font.underline());
    EXPECT_FALSE(label.PassiveFont().Font.underline());
    EXPECT_EQ(label.textFormat(), Qt::PlainText);
}

// A web link needs both of its look-ups to succeed and stops at the first failure, hence one query
// without a handler and two with one. A mail link asks once for the mailto scheme, and a web
// handler is of no help to it.
TEST(qxURLLabel, AvailabilityOfWebAndMailLinks)
{
    struct Case {
        const char* Name;
        std::map<std::string, std::string> Handlers;
        TqxLinkType Type;
        bool Available;
        std::vector<std::string> Queries;
    };
    const Case cases[] = {
        {"no web handler: .htm is not asked", {}, TqxLinkType::http, false, {"text/html"}},
        {"web handler", {{"text/html", kBrowser}}, TqxLinkType::http, true, {"text/html", "text/html"}},
        {"mail handler", {{"x-scheme-handler/mailto", kMailer}}, TqxLinkType::mailto, true, {"x-scheme-handler/mailto"}},
        {"no mail handler", {{"text/html", kBrowser}}, TqxLinkType::mailto, false, {"x-scheme-handler/mailto"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Desktop desktop(c.Handlers);
        TqxURLLabel label;
        if (c.Type == TqxLinkType::mailto) {
            label.LinkAvailable(); // the web link's look-up
            // Drops the queries of the web link, so that the list compared below holds only those
            // made for mailto.
            desktop.Queries.clear();
            label.setLinkType(TqxLinkType::mailto);
        }
        EXPECT_EQ(label.LinkAvailable(), c.Available);
        EXPECT_EQ(desktop.Queries, c.Queries);
    }
}

// The extension is turned into a MIME type without regard to case, and the type into its default
// handler.
TEST(qxURLLabel, ShellOpenCommandGoesByTheExtensionsType)
{
    Desktop desktop({{"text/html", kBrowser}, {"audio/mpeg", "\"/usr/bin/player\" \"%1\""}});
    EXPECT_EQ(ShellOpenCommand(".html"), kBrowser);
    EXPECT_EQ(ShellOpenCommand(".HTM"), kBrowser);
    EXPECT_EQ(ShellOpenCommand(".mp3"), "\"/usr/bin/player\" \"%1\"");
    // Cleared so that the count below belongs to .txt alone: its type is known and asked for, but
    // has no handler.
    desktop.Queries.clear();
    EXPECT_EQ(ShellOpenCommand(".txt"), "") << "a type without a default handler";
    EXPECT_EQ(desktop.Queries.size(), 1u);
    desktop.Queries.clear();
    // An empty extension or one without its dot is turned down before the desktop is asked.
    EXPECT_EQ(ShellOpenCommand(""), "");
    EXPECT_EQ(ShellOpenCommand("html"), "");
    EXPECT_TRUE(desktop.Queries.empty());
}

TEST(qxURLLabel, WritingTheURL)
{
    struct Case {
        const char* Name;
        TqxLinkType Before;
        const char* Value;
        const char* Stored;
        TqxLinkType After;
    };
    static const Case cases[] = {
        {"prefix in capitals removed", TqxLinkType::mailto, "HTTP://www.Example.org/a/b", "www.Example.org/a/b", TqxLinkType::http},
        {"mailto prefix removed", TqxLinkType::http, "mailto:info@example.org", "info@example.org", TqxLinkType::mailto},
        {"@ and / give http", TqxLinkType::mailto, "www.example.org/~me@home", "www.example.org/~me@home", TqxLinkType::http},
        {"a plain host keeps the type", TqxLinkType::mailto, "www.example.org", "www.example.org", TqxLinkType::mailto},
        {"shorter than seven stored whole", TqxLinkType::http, "http:/", "http:/", TqxLinkType::http},
        {"the bare prefix leaves nothing", TqxLinkType::http, "Mailto:", "", TqxLinkType::http},
        {"other schemes kept", TqxLinkType::http, "https://example.org", "https://example.org", TqxLinkType::http},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Desktop desktop({{"text/html", kBrowser}});
        TqxURLLabel label;
        label.setLinkType(c.Before);
        // Taken after the type is set, so the comparison at the end shows the effect of setURL
        // alone.
        const bool available = label.LinkAvailable();
        const Qt::CursorShape cursor = label.cursor().shape();
        // Reading the availability may itself ask the desktop, so the list is cleared only now.
        desktop.Queries.clear();
        label.setURL(c.Value);
        EXPECT_EQ(label.URL(), c.Stored);
        EXPECT_EQ(label.LinkType(), c.After);
        EXPECT_EQ(label.Caption(), c.Stored);
        // Caption and hint both show the bare URL, because ShowPrefix is off and URLAsHint on from
        // the start.
        EXPECT_EQ(label.toolTip(), c.Stored);
        // A type changed this way neither checks for a handler nor changes the look.
        EXPECT_TRUE(desktop.Queries.empty());
        // In the first case the label was a mail link without a handler. It stays unavailable
        // after becoming a web link, although this desktop has a web handler.
        EXPECT_EQ(label.LinkAvailable(), available);
        EXPECT_EQ(label.cursor().shape(), cursor);
    }
}

// An equal value ends the write early, so the hint stays as empty as construction left it; the
// first different value fills it.
TEST(qxURLLabel, WritingTheSameURLChangesNothing)
{
    Desktop desktop({{"text/html", kBrowser}});
    TqxURLLabel label;
    label.setURL(WebPlaceholder);
    EXPECT_EQ(label.toolTip(), "") << "not even the hint";
    label.setURL("www.example.org");
    EXPECT_EQ(label.toolTip(), "www.example.org");
}

// A URL that is still the placeholder of one type is replaced by that of the other, while an
// address someone wrote is kept.
TEST(qxURLLabel, LinkTypeSwapsThePlaceholders)
{
    Desktop desktop({{"text/html", kBrowser}});
    TqxURLLabel label;
    label.setLinkType(TqxLinkType::mailto);
    EXPECT_EQ(label.URL(), MailPlaceholder);
    EXPECT_EQ(label.Caption(), MailPlaceholder);
    // This desktop has a web handler only, and setting the type checks for the new one.
    EXPECT_FALSE(label.LinkAvailable());
    EXPECT_TRUE(ShowsLinkLook(label)) << "font and cursor keep their state";
    label.setLinkType(TqxLinkType::http);
    EXPECT_EQ(label.URL(), WebPlaceholder);

    // From here on the caption is fixed, while URL, link text and hint still follow the type.
    label.setCaption("Write to us");
    label.setLinkType(TqxLinkType::mailto);
    EXPECT_EQ(label.URL(), MailPlaceholder);
    EXPECT_EQ(label.Caption(), "Write to us");
    EXPECT_EQ(label.LinkText(), MailPlaceholder);
    EXPECT_EQ(label.toolTip(), MailPlaceholder);

    label.setURL("info@example.org");
    // The address keeps its text even though it is a mail address and the type is now http.
    label.setLinkType(TqxLinkType::http); // not a placeholder: kept
    EXPECT_EQ(label.URL(), "info@example.org");
}

TEST(qxURLLabel, CaptionPrefixAndHint)
{
    Desktop desktop({{"text/html", kBrowser}});
    TqxURLLabel label;
    label.setURL("www.example.org");
    label.setShowPrefix(true);
    EXPECT_EQ(label.Caption(), "http://www.example.org");
    EXPECT_EQ(label.toolTip(), "http://www.example.org");
    // The @ without a / turns the link into mailto, and the shown prefix changes along with the
    // type.
    label.setURL("info@example.org");
    EXPECT_EQ(label.Caption(), "mailto:info@example.org");
    // Unlike the value set at construction, a write to URLAsHint refreshes the hint at once, in
    // both directions.
    label.setURLAsHint(false);
    EXPECT_EQ(label.toolTip(), "");
    label.setURLAsHint(true);
    EXPECT_EQ(label.toolTip(), "mailto:info@example.org");

    // The About page's settings: caption written, bare URL as hint.
    TqxURLLabel about;
    about.setCaption("http://www.example.org");
    about.setURL("www.example.org");
    about.setShowPrefix(false);
    EXPECT_TRUE(about.CaptionSet());
    EXPECT_EQ(about.Caption(), "http://www.example.org");
    // The hint is built from the link and not from the written caption, so it has no prefix here.
    EXPECT_EQ(about.toolTip(), "www.example.org");
    about.setURL("www.example.net");
    EXPECT_EQ(about.Caption(), "http://www.example.org");
    EXPECT_EQ(about.LinkText(), "www.example.net");

    // The ampersand remains part of the text and is not doubled or taken out.
    about.setCaption("Tom & Jerry");
    EXPECT_EQ(about.text(), "Tom & Jerry");
}

TEST(qxURLLabel, AutoSizeFitsTheTextWhateverTheFont)
{
    Desktop desktop({{"text/html", kBrowser}});
    QWidget page;
    auto* label = new TqxURLLabel(&page);
    EXPECT_TRUE(label->AutoSize());
    label->setGeometry(104, 224, 124, 13); // narrower than its text
    label->setCaption("http://www.example.org/a/longer/address");
    // Measures with the font the label has at the moment of the call, so the same check serves
    // after every change of font. It is a lower bound and leaves room for margins.
    const auto fits = [&] {
        const QFontMetrics metrics(label->font());
        return label->width() >= metrics.horizontalAdvance(label->text()) && label->height() >= metrics.height();
    };
    EXPECT_TRUE(fits());
    // Growing moves the right and bottom edges only; the top left corner stays where it was
    // placed.
    EXPECT_EQ(label->pos(), QPoint(104, 224));
    // The font as the window's scaling sets it.
    struct Case {
        const char* Name;
        int PixelSize;
    } cases[] = {{"x1.6", 18}, {"x2", 22}, {"smaller again", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A copy of the current font in which only the pixel size differs, so family and underline
        // are carried over.
        QFont font = label->font();
        font.setPixelSize(c.PixelSize);
        label->setFont(font);
        EXPECT_EQ(label->font().pixelSize(), c.PixelSize);
        EXPECT_TRUE(fits());
        EXPECT_EQ(label->pos(), QPoint(104, 224));
    }
    // Without AutoSize the stored size stays.
    label->setAutoSize(false);
    // Far narrower than the caption written next, so a label that still fitted itself would change
    // its width.
    label->resize(50, 13);
    label->setCaption("http://www.example.org/");
    EXPECT_EQ(label->size(), QSize(50, 13));
}

// None of the setters may ask for a handler; the first showing does. Until then it is open whether
// the link look or the passive look applies, so both are stored beforehand.
TEST(qxURLLabel, TheLookUpWaitsUntilTheLabelIsShown)
{
    struct Case {
        const char* Name;
        std::map<std::string, std::string> Handlers;
        bool LinkLook;
    };
    const Case cases[] = {
        {"with a web handler: the link look", {{"text/html", kBrowser}}, true},
        {"without: the passive look", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Desktop desktop(c.Handlers);
        QWidget page;
        page.setFont(QFont(page.font().family(), 9));
        auto* label = new TqxURLLabel(&page);
        // Both looks are made from the font before scaling. Applying one later must take over its
        // underline and colour but not its size.
        QFont link = label->font();
        link.setUnderline(true);
        label->setLinkFont({link, QColor(0, 0, 255)});
        label->setPassiveFont({label->font(), QColor(0, 0, 0)});
        label->setCaption("http://www.example.org");
        label->setURL("www.example.org");
        // Scaled from outside before it is first shown, as the window scales
        // its fonts.
        QFont scaled = label->font();
        scaled.setPointSize(18);
        label->setFont(scaled);
        EXPECT_TRUE(desktop.Queries.empty());
        // Showing the page shows the label in it, which sets off the look-up and then the choice
        // of look.
        page.show();
        EXPECT_FALSE(desktop.Queries.empty());
        EXPECT_EQ(ShowsLinkLook(*label), c.LinkLook);
        // 18 is the size set from outside, not that of the stored link or passive font.
        EXPECT_EQ(label->font().pointSize(), 18) << "the look keeps the label's scale";
        const QFontMetrics metrics(label->font());
        EXPECT_GE(label->width(), metrics.horizontalAdvance(label->text()));
        // Asked once.
        const std::size_t asked = desktop.Queries.size();
        label->hide();
        label->show();
        label->LinkAvailable();
        EXPECT_EQ(desktop.Queries.size(), asked);
    }
}

TEST(qxURLLabel, ClicksOpenTheAddressWithItsScheme)
{
    struct Case {
        const char* Name;
        std::map<std::string, std::string> Handlers;
        TqxLabelType Type;
        const char* URL;
        std::vector<std::string> Opened;
        bool Hand;
    };
    const Case cases[] = {
        {"auto web link, no prefix shown", {{"text/html", kBrowser}}, TqxLabelType::Auto, "www.example.org/x",
         {"http://www.example.org/x"}, true},
        {"auto without a handler only fires OnClick", {}, TqxLabelType::Auto, "www.example.org", {}, false},
        {"passive never opens", {{"text/html", kBrowser}}, TqxLabelType::Passive, "www.example.org", {}, false},
        {"link opens without a handler", {}, TqxLabelType::Link, "www.example.org", {"http://www.example.org"}, true},
        {"mail link", {}, TqxLabelType::Link, "mailto:info@example.org", {"mailto:info@example.org"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Desktop desktop(c.Handlers);
        TqxURLLabel label;
        // The points used below depend on the size: (5, 5) has to lie inside the label and (500,
        // 5) outside.
        label.resize(124, 13);
        label.setLabelType(c.Type);
        label.setURL(c.URL);
        std::vector<std::string> events;
        label.OnClick = [&](QObject* sender) {
            // Notes how many targets were open when the handler ran; "opened 0" therefore proves
            // that OnClick came before the shell call.
            EXPECT_EQ(sender, &label);
            events.push_back("click, opened " + std::to_string(desktop.Opened.size()));
        };
        label.OnDblClick = [&](QObject*) { events.push_back("double"); };
        // An Auto label takes its look from the look-up made on showing, so the cursor is checked
        // only after this.
        label.show();
        EXPECT_EQ(label.cursor().shape() == Qt::PointingHandCursor, c.Hand);
        QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(5, 5));
        EXPECT_EQ(desktop.Opened, c.Opened);
        // The single entry also shows that one click does not count as a double click.
        EXPECT_EQ(events, std::vector<std::string>{"click, opened 0"}) << "OnClick before the shell";

        // Released outside: no click; the right button: no click.
        events.clear();
        QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(500, 5));
        QTest::mouseClick(&label, Qt::RightButton, {}, QPoint(5, 5));
        EXPECT_TRUE(events.empty());
        // Opened was not cleared, so an unchanged list means that neither gesture opened anything.
        EXPECT_EQ(desktop.Opened, c.Opened);
    }
}

} // namespace
