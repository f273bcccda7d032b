// TLEDMeter rendered into an image: how many LEDs light for a value, their
// colours by band, the black gaps, the lowered frame and values off the scale.
#include "widgets/LEDMeter.h"

#include "QtApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

#include <map>
#include <string>

namespace {

using testsupport::App;

// Renders an LED meter into an image and samples one pixel per LED to count what is lit and in
// which colour. Tests set a position on the Meter fixture, call Render and read the LEDs through
// LEDPixel, which takes its geometry from the widget's own static functions. The bands expected
// are LEDs 0 to 24 lime, 25 to 29 yellow and 30 to 33 red. Colours are compared exactly.
const QColor kLime(0, 255, 0), kYellow(255, 255, 0), kRed(255, 0, 0), kBlack(0, 0, 0);

struct Meter : testsupport::AppFirst<> {
    Meter()
    {
        Widget.resize(209, 8); // the window's meters
    }
    QImage Render()
    {
        QImage img(Widget.size(), QImage::Format_RGB32);
        // Magenta is none of the expected colours, so an unpainted pixel fails the checks.
        img.fill(Qt::magenta);
        Widget.render(&img);
        return img;
    }
    // The width of 209 less one frame pixel on each side.
    static int Inside() { return 207; }
    static QColor LEDPixel(const QImage& img, int i)
    {
        // The 1 skips the left frame; half the LED's width then lands inside it, clear of the
        // gaps.
        return img.pixelColor(1 + TLEDMeter::LEDLeft(i, Inside()) + TLEDMeter::LEDWidth(i, Inside()) / 2, 4);
    }
    TLEDMeter Widget;
};

TEST(LEDMeter, LightsAndColoursByValue)
{
    struct Case {
        const char* Name;
        int Value;
        int Shown;
        int Lime, Yellow, Red; // lit LEDs per colour
    };
    // The counts equal value * 34 / 100 rounded to nearest: 1 gives 0.34 and no LED, 2 gives 0.68
    // and one, 75 gives 25.5 and 26.
    static const Case cases[] = {
        {"zero: nothing lit", 0, 0, 0, 0, 0},
        {"1 rounds to no LED", 1, 1, 0, 0, 0},
        {"2 lights the first", 2, 2, 1, 0, 0},
        {"half the scale", 50, 50, 17, 0, 0},
        {"74 still all lime", 74, 74, 25, 0, 0},
        {"75 lights a yellow one", 75, 75, 25, 1, 0},
        {"89 is yellow at the top", 89, 89, 25, 5, 0},
        {"90 lights a red one", 90, 90, 25, 5, 1},
        {"full scale", 100, 100, 25, 5, 4},
        {"above the scale: all 34", 180, 100, 25, 5, 4},
        {"below the scale: none", -5, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Meter m;
        m.Widget.setPosition(37); // a change from some other value
        m.Widget.setPosition(c.Value);
        EXPECT_EQ(m.Widget.Position(), c.Shown);
        // LitCount gets the raw value, so it has to limit 180 and -5 by itself.
        EXPECT_EQ(TLEDMeter::LitCount(c.Value), c.Lime + c.Yellow + c.Red);
        const QImage img = m.Render();
        std::map<std::string, int> counts;
        for (int i = 0; i < TLEDMeter::LEDCount; ++i) {
            const QColor px = Meter::LEDPixel(img, i);
            const bool lit = i < c.Lime + c.Yellow + c.Red;
            EXPECT_EQ(px, lit ? TLEDMeter::LitColor(i) : TLEDMeter::UnlitColor(i)) << "LED " << i;
            if (px == kLime) ++counts["lime"];
            if (px == kYellow) ++counts["yellow"];
            if (px == kRed) ++counts["red"];
        }
        // operator[] adds a missing colour as 0, so rows with nothing lit compare correctly.
        EXPECT_EQ(counts["lime"], c.Lime);
        EXPECT_EQ(counts["yellow"], c.Yellow);
        EXPECT_EQ(counts["red"], c.Red);
    }
}

TEST(LEDMeter, ColourBandsFillFromTheLeft)
{
    App();
    for (int i = 0; i < TLEDMeter::LEDCount; ++i) {
        const QColor expected = i < 25 ? kLime : i < 30 ? kYellow : kRed;
        EXPECT_EQ(TLEDMeter::LitColor(i), expected) << "LED " << i;
        EXPECT_NE(TLEDMeter::UnlitColor(i), expected);
        EXPECT_NE(TLEDMeter::UnlitColor(i), kBlack);
    }
}

TEST(LEDMeter, BlackGapsAndALoweredFrame)
{
    Meter m;
    m.Widget.setPosition(100);
    const QImage img = m.Render();
    for (int i = 0; i < TLEDMeter::LEDCount; ++i) {
        // The pixel just before the next LED. For the last LED this asks LEDLeft for index 34, one
        // past the end, which must stay valid.
        const int gap = 1 + TLEDMeter::LEDLeft(i + 1, Meter::Inside()) - 1;
        EXPECT_EQ(img.pixelColor(gap, 4), kBlack) << "gap after LED " << i;
        EXPECT_GE(TLEDMeter::LEDWidth(i, Meter::Inside()), 4);
    }
    EXPECT_EQ(img.pixelColor(5, 0), QColor(128, 128, 128)) << "shadow on top";
    EXPECT_EQ(img.pixelColor(0, 4), QColor(128, 128, 128)) << "shadow on the left";
    EXPECT_EQ(img.pixelColor(5, 7), QColor(255, 255, 255)) << "light at the bottom";
    EXPECT_EQ(img.pixelColor(208, 4), QColor(255, 255, 255)) << "light on the right";
}

} // namespace
