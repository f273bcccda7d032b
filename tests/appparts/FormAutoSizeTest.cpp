// TFormAutoSize on a real window under the offscreen platform, with the
// screen set through ScreenMetrics' hook.
#include "app/FormAutoSize.h"

#include "QtApp.h"
#include "ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>

#include <memory>
#include <string>

namespace {

using testsupport::App;

// Shows a window of known design size on a pretend screen and checks the outer size, control
// rectangles and fonts that come out. ScreenAs replaces the screen metrics for as long as it lives
// and then puts the earlier source back. Form builds the window and switches its TFormAutoSize on,
// but leaves Loaded() to the test, so settings can still be changed first. The order is therefore
// build, adjust, set the screen, Loaded(), show, since the scaling happens at a showing that
// follows Loaded().
class ScreenAs {
public:
    ScreenAs(int w, int h, int ppi)
    {
        FPrevious = SetScreenMetricsHook([=] { return TScreenMetrics{w, h, ppi}; });
    }
    // Objects of this class must end in reverse order of their making, as locals do; otherwise an
    // older hook would be put back over a newer one.
    ~ScreenAs() { SetScreenMetricsHook(FPrevious); }

private:
    std::function<TScreenMetrics()> FPrevious;
};

// Sizes are set in pixels because the tests compare pixelSize(), which Qt reports as -1 for a font
// sized in points.
QFont PixelFont(int px)
{
    QFont f("Liberation Sans");
    f.setPixelSize(px);
    return f;
}

// The main window's shape: outer 575 × 460, client height 414, so frame,
// caption and menu take 46 pixels; a few controls of its layout.
struct Form : testsupport::AppFirst<> {
    // The base class is constructed before the Window member, which matters because a QWidget
    // needs the application object to exist. Scaling is set up here but cannot happen yet: the
    // show() below comes before TFormAutoSize is even made.
    Form()
    {
        Window.setFont(PixelFont(11));
        Menu = new QMenuBar(&Window);
        Page = new QFrame(&Window);
        Page->setGeometry(0, 0, 329, 409);
        Caption = new QLabel("Playlist Editor:", Page);
        Caption->setGeometry(8, 4, 82, 13);
        QFont bold;
        bold.setBold(true); // only the weight: the size follows the window
        Caption->setFont(bold);
        Meter = new QFrame(&Window);
        Meter->setGeometry(344, 320, 209, 8);
        Position = new QLabel(&Window);
        Position->setGeometry(344, 338, 209, 17);
        Position->setFont(PixelFont(12));

        // Learn the window system's frame once, then size the menu so that
        // frame, caption and menu take the 46 pixels.
        Window.resize(575, 460);
        Window.show();
        // frameGeometry() equals the plain geometry until the window has been shown, so both
        // differences are taken while it is visible.
        FrameH = Window.frameGeometry().height() - Window.height();
        FrameW = Window.frameGeometry().width() - Window.width();
        Window.hide();
        MenuH = 46 - FrameH;
        Menu->setGeometry(0, 0, 575 - FrameW, MenuH);
        // The outer height becomes 414 + (46 - FrameH) + FrameH = 460 and the outer width 575,
        // whatever frame the platform draws.
        Window.resize(575 - FrameW, 414 + MenuH);

        AutoSize = new TFormAutoSize(&Window);
        AutoSize->setActive(true);
        // Designed on an 800 × 600 screen at 96 dpi with a client height of 414; the tests work
        // out their expected numbers from these.
        AutoSize->DesignTimeSize() = TDesignTimeSize{800, 600, 414, 96};
        AutoSize->setAllowAutoSize(true);
        AutoSize->setCheckPixelsPerInch(true);
        // Stands for the window's own show handler; Shown counts its calls, so the tests can tell
        // a lost call from a doubled one.
        AutoSize->SavedOnShow = [this](QObject* sender) {
            ++Shown;
            EXPECT_EQ(sender, &Window);
        };
    }
    void ShowOnce()
    {
        Window.show();
        Window.hide();
    }
    int OuterH() const { return Window.frameGeometry().height(); }
    int OuterW() const { return Window.frameGeometry().width(); }
    int ClientH() const { return Window.height() - MenuH; }

    QWidget Window;
    QMenuBar* Menu;
    QFrame* Page;
    QLabel* Caption;
    QFrame* Meter;
    QLabel* Position;
    TFormAutoSize* AutoSize;
    int FrameH = 0, FrameW = 0, MenuH = 0, Shown = 0;
};

TEST(FormAutoSize, ScalesToTheScreenWithTruncatingArithmetic)
{
    struct Case {
        const char* Name;
        int ScreenW, ScreenH, Ppi;
        int OuterH, OuterW; // OuterW 0: the client width scaled, the frame kept
        QRect Meter;
        int FontPx, PositionFontPx;
    };
    // Window sizes are cut to whole pixels, while control rectangles come out at the nearest one:
    // 320 * 1024 / 800 = 409.6 gives 410, and 209 gives 267.52, so 268. The fonts go from 11 to 14
    // (14.08) and from 12 to 15 (15.36).
    static const Case cases[] = {
        {"800x600 at 96 dpi: unchanged", 800, 600, 96, 460, 575, {344, 320, 209, 8}, 11, 12},
        // 414 * 768 / 600 = 529 (529.92), + 46; controls and fonts by 1024 / 800.
        {"1024x768: 575 high", 1024, 768, 96, 575, 0, {440, 410, 268, 10}, 14, 15},
        // 414 * 1024 / 600 = 706, + 46; ScaleBy 800 / 800 keeps the controls.
        {"800x1024: taller, controls kept", 800, 1024, 96, 752, 575, {344, 320, 209, 8}, 11, 12},
        // Outer size by 120 / 96: 460 -> 575, 575 -> 718.
        {"120 dpi: outer size only", 800, 600, 120, 575, 718, {344, 320, 209, 8}, 11, 12},
        // First the screen (575 high), then 120 / 96 of that.
        {"1024x768 at 120 dpi", 1024, 768, 120, 718, 0, {440, 410, 268, 10}, 14, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new form for each case, because a successful scaling switches the component off.
        Form form;
        ScreenAs screen(c.ScreenW, c.ScreenH, c.Ppi);
        form.AutoSize->Loaded();
        form.Window.show();
        EXPECT_EQ(form.OuterH(), c.OuterH);
        const int clientW = 575 - form.FrameW;
        int outerW = c.OuterW;
        if (outerW == 0) {
            // Follows the order of the scaling, cutting at each step: without a frame 575 * 1024 /
            // 800 = 736, and at 120 dpi 120 * 736 / 96 = 920. The frame is added before the dpi
            // step because that one works on the outer size.
            outerW = clientW * c.ScreenW / 800 + form.FrameW;
            if (c.Ppi != 96)
                outerW = c.Ppi * outerW / 96;
        }
        EXPECT_EQ(form.OuterW(), outerW);
        EXPECT_EQ(form.Meter->geometry(), c.Meter);
        EXPECT_EQ(form.Window.font().pixelSize(), c.FontPx);
        EXPECT_EQ(form.Caption->font().pixelSize(), c.FontPx) << "inherits, scaled once";
        EXPECT_TRUE(form.Caption->font().bold());
        EXPECT_EQ(form.Position->font().pixelSize(), c.PositionFontPx);
        EXPECT_EQ(form.Menu->height(), form.MenuH) << "the menu keeps its size";
        EXPECT_FALSE(form.AutoSize->Active());
        EXPECT_EQ(form.Shown, 1);

        // Hiding and showing again does not rescale.
        const QRect before = form.Window.frameGeometry();
        form.Window.hide();
        form.Window.show();
        EXPECT_EQ(form.Window.frameGeometry().size(), before.size());
        EXPECT_EQ(form.Meter->geometry(), c.Meter);
        EXPECT_EQ(form.Shown, 2);
    }
}

TEST(FormAutoSize, AMainWindowScalesItsClientAreaNotItsMenu)
{
    App();
    QMainWindow window;
    window.menuBar()->addMenu("&File");
    auto* client = new QWidget;
    window.setCentralWidget(client);
    auto* meter = new QFrame(client);
    meter->setGeometry(344, 320, 209, 8);
    window.resize(567, 414 + window.menuBar()->sizeHint().height());
    TFormAutoSize autoSize(&window);
    autoSize.setActive(true);
    autoSize.DesignTimeSize() = TDesignTimeSize{800, 600, 414, 96};
    autoSize.setAllowAutoSize(true);
    ScreenAs screen(1024, 768, 96);
    autoSize.Loaded();
    window.show();
    const int menu = window.menuBar()->height();
    EXPECT_EQ(menu, window.menuBar()->sizeHint().height());
    // 414 * 768 / 600 = 529.92, cut to 529, lands wholly in the central widget; the width goes
    // from 567 to 725 (725.76).
    EXPECT_EQ(window.height() - menu, 529);
    EXPECT_EQ(client->height(), 529);
    EXPECT_EQ(window.width(), 567 * 1024 / 800);
    EXPECT_EQ(meter->geometry(), QRect(440, 410, 268, 10));
}

TEST(FormAutoSize, ControlsUnderAStyleSheetFollowTheScaledFont)
{
    // A style sheet fixes the fonts of what it styles when it is applied; the
    // scaling still reaches them, their drop-down list included.
    Form form;
    auto* box = new QComboBox(form.Page);
    box->setEditable(true);
    box->addItems({"Blues", "Classic Rock"});
    box->setGeometry(432, 82, 65, 21);
    const QString sheet = "QComboBox { background: black; color: lime; } QComboBox::drop-down { width: 12px; }";
    box->setStyleSheet(sheet);
    // Makes sure the sheet has already given the inner line edit a font of 11 pixels, or the later
    // 14 would prove nothing.
    ASSERT_EQ(box->lineEdit()->font().pixelSize(), 11);
    ScreenAs screen(1024, 768, 96);
    form.AutoSize->Loaded();
    form.Window.show();
    EXPECT_EQ(box->font().pixelSize(), 14);
    EXPECT_EQ(box->lineEdit()->font().pixelSize(), 14);
    EXPECT_EQ(box->view()->font().pixelSize(), 14);
    EXPECT_EQ(box->geometry(), QRect(553, 105, 83, 27));
    EXPECT_EQ(box->styleSheet(), sheet);
}

TEST(FormAutoSize, RestoresTheClientHeight)
{
    Form form;
    // Turns AllowAutoSize off as well, which Form had turned on; the two exclude each other.
    form.AutoSize->setClientAutoSize(true);
    form.Window.resize(form.Window.width(), 300 + form.MenuH);
    ScreenAs screen(1024, 768, 120); // only the client height is restored
    form.AutoSize->Loaded();
    form.Window.show();
    EXPECT_EQ(form.ClientH(), 414);
    EXPECT_EQ(form.Window.width(), 575 - form.FrameW);
    EXPECT_EQ(form.Meter->geometry(), QRect(344, 320, 209, 8));
}

TEST(FormAutoSize, AnErrorGoesToTheErrorBoxAndTheNextShowingTriesAgain)
{
    // Takes the place of real message boxes and records them, so the error neither blocks the test
    // nor goes unseen.
    testsupport::ScriptedDialogs dialogs;
    Form form;
    form.AutoSize->DesignTimeSize().Height = 0; // stored settings with a zero
    ScreenAs screen(1024, 768, 96);
    form.AutoSize->Loaded();
    form.ShowOnce();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Division by zero");
    EXPECT_EQ(dialogs.Boxes[0].Type, platform::TMsgDlgType::mtError);
    // Active stays set after a failure; that is what lets the next showing try again.
    EXPECT_TRUE(form.AutoSize->Active());
    EXPECT_EQ(form.Shown, 1) << "the window's own show handler still runs";

    form.AutoSize->DesignTimeSize().Height = 600;
    form.Window.show();
    EXPECT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_FALSE(form.AutoSize->Active());
    EXPECT_EQ(form.OuterH(), 575);
    EXPECT_EQ(form.Shown, 2);
}

TEST(FormAutoSize, ZeroPixelsPerInchIsADivisionError)
{
    testsupport::ScriptedDialogs dialogs;
    Form form;
    form.AutoSize->DesignTimeSize().PixelsPerInch = 0;
    // The screen equals the design screen, so the step by screen size changes nothing and the
    // error comes from dividing by PixelsPerInch.
    ScreenAs screen(800, 600, 96);
    form.AutoSize->Loaded();
    form.ShowOnce();
    ASSERT_EQ(dialogs.Boxes.size(), 1u);
    EXPECT_EQ(dialogs.Boxes[0].Text, "Division by zero");
    EXPECT_TRUE(form.AutoSize->Active());
}

TEST(FormAutoSize, AttachesOnlyWhenActiveAtLoadAndOnce)
{
    ScreenAs screen(1024, 768, 96);
    {
        Form form;
        form.AutoSize->setActive(false);
        form.AutoSize->Loaded();
        form.AutoSize->setActive(true); // too late: not attached
        form.Window.show();
        EXPECT_EQ(form.OuterH(), 460);
        EXPECT_EQ(form.Shown, 0);
    }
    {
        Form form;
        form.AutoSize->Loaded();
        form.AutoSize->Loaded(); // attaching twice would not scale twice either
        form.Window.show();
        EXPECT_EQ(form.OuterH(), 575);
        // A second attachment would call the handler twice in one showing.
        EXPECT_EQ(form.Shown, 1);
    }
}

TEST(FormAutoSize, ClientAutoSizeAndAllowAutoSizeExcludeEachOther)
{
    App();
    struct Step {
        const char* Name;
        bool SetAllow; // else ClientAutoSize
        bool Value;
        bool Client, Allow;
    };
    static const Step steps[] = {
        {"allow on", true, true, false, true},
        {"client on clears allow", false, true, true, false},
        {"client again changes nothing", false, true, true, false},
        {"allow off changes nothing else", true, false, true, false},
        {"allow on clears client", true, true, false, true},
        {"client off leaves allow", false, false, false, true},
    };
    // One object goes through the steps in turn, so each row starts from the state the row before
    // it left.
    TFormAutoSize a;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.Name);
        if (s.SetAllow)
            a.setAllowAutoSize(s.Value);
        else
            a.setClientAutoSize(s.Value);
        EXPECT_EQ(a.ClientAutoSize(), s.Client);
        EXPECT_EQ(a.AllowAutoSize(), s.Allow);
    }
}

TEST(FormAutoSize, ScreenMetricsComeFromThePrimaryScreen)
{
    App();
    const TScreenMetrics m = ScreenMetrics();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(m.Width, screen->geometry().width());
    EXPECT_EQ(m.Height, screen->geometry().height());
    EXPECT_EQ(m.PixelsPerInch, 96);
}

} // namespace
