// The credits panel scrolling on a real timer, its click, and the pictures
// of the widgets' resources.
#include "widgets/Maker.h"
#include "widgets/Pictures.h"
#include "widgets/SecretPanel.h"

#include "QtApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTest>

namespace {

using testsupport::App;

// Sets up a credits panel with fixed font, size, lines, logo and colours, then checks its
// scrolling, drawing and clicks, along with the credit texts and the widget pictures. The
// application base is constructed before the Widget member, an order Qt needs because a widget
// cannot exist without its application object. Tests move the text either by showing the panel and
// letting its timer run or by calling Step directly, and read the result from Offset or from the
// image that Render returns. The fixed size and logo give the numbers that the geometry checks
// rely on.
struct Panel : testsupport::AppFirst<> {
    Panel()
    {
        QFont font("Liberation Sans");
        font.setPixelSize(11);
        Widget.setFont(font);
        Widget.setGeometry(12, 8, 297, 177);
        Widget.setLines(maker::CreditLines());
        Widget.setGlyph(LogoPicture());
        Widget.setColor(Qt::black);
        Widget.setTextColor(QColor(90, 164, 245));
    }
    // QWidget::render paints without the panel being shown, so drawing can be checked while the
    // timer is not moving the text.
    QImage Render()
    {
        QImage img(Widget.size(), QImage::Format_RGB32);
        Widget.render(&img);
        return img;
    }
    TSecretPanel Widget;
};

bool HasColour(const QImage& img, const QRect& area, const QColor& colour)
{
    // QRect's right and bottom are the last pixels inside it, hence <=. The match is exact, so
    // blended glyph edges do not count, but one full-colour pixel is enough.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (img.pixelColor(x, y) == colour)
                return true;
    return false;
}

TEST(Credits, TheLinesAndFacts)
{
    const QStringList lines = maker::CreditLines();
    // Stops the test here on a wrong count, because the checks below index up to 24.
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines[5], "Trackmill - Beta Version 1.2");
    EXPECT_EQ(lines[7], maker::Copyright);
    EXPECT_EQ(lines[8], maker::Domain);
    EXPECT_EQ(lines[13], "Trackmill is a powerful ID3 Tag editor,");
    EXPECT_EQ(lines[14], "mp3 files renamer, playlist builder and editor.");
    EXPECT_EQ(lines[18], "For questions, bugs, suggestion and info");
    EXPECT_EQ(lines[19], QString("email at ") + maker::Contact);
    EXPECT_EQ(lines[24], "Ver. 1.3 - 19 September, 1999");
    for (int i : {0, 1, 2, 3, 4, 6, 9, 10, 11, 12, 15, 16, 17, 20, 21, 22, 23})
        EXPECT_TRUE(lines[i].isEmpty()) << "line " << i + 1;
    EXPECT_EQ(QString(maker::Address), QString("http://") + maker::Host);
    EXPECT_TRUE(QString(maker::Host).endsWith(maker::Domain));
}

TEST(Credits, PicturesHaveTheirSizes)
{
    App();
    EXPECT_EQ(LogoPicture().size(), QSize(200, 50));
    EXPECT_EQ(BadgePicture().size(), QSize(89, 32));
    EXPECT_LE(BadgePicture().toImage().colorCount(), 256);
    for (auto g : {TTransportGlyph::Back, TTransportGlyph::Pause, TTransportGlyph::Stop, TTransportGlyph::Play,
                   TTransportGlyph::Forward}) {
        // A strip holds two 16x16 states side by side; the flag picks the normal half or the
        // greyed one.
        const QPixmap strip = TransportGlyph(g);
        ASSERT_EQ(strip.size(), QSize(32, 16));
        const QImage normal = GlyphHalf(strip, true).toImage();
        const QImage greyed = GlyphHalf(strip, false).toImage();
        EXPECT_EQ(normal.size(), QSize(16, 16));
        EXPECT_NE(normal, greyed);
    }
    // Play points right; pause has a gap between its two bars.
    const QImage play = GlyphHalf(TransportGlyph(TTransportGlyph::Play), true).toImage();
    // Row 4 is painted at x = 6 but clear at x = 11, while the middle row 8 is still painted at x
    // = 10, as in a triangle narrowing to the right.
    EXPECT_GT(qAlpha(play.pixel(6, 4)), 0);
    EXPECT_EQ(qAlpha(play.pixel(11, 4)), 0);
    EXPECT_GT(qAlpha(play.pixel(10, 8)), 0);
    const QImage pause = GlyphHalf(TransportGlyph(TTransportGlyph::Pause), true).toImage();
    EXPECT_GT(qAlpha(pause.pixel(5, 8)), 0);
    EXPECT_EQ(qAlpha(pause.pixel(8, 8)), 0);
    EXPECT_GT(qAlpha(pause.pixel(10, 8)), 0);
}

TEST(Credits, ScrollsOneStepEvery30msAndLoops)
{
    Panel panel;
    EXPECT_EQ(panel.Widget.Interval(), 30);
    panel.Widget.setActive(true);
    EXPECT_EQ(panel.Widget.Offset(), 0);
    panel.Widget.show(); // the timer runs while the panel is shown
    QElapsedTimer clock;
    clock.start();
    // It moves on its own, and never faster than one step every 30 ms (a
    // loaded machine may give it fewer steps, never more).
    EXPECT_TRUE(QTest::qWaitFor([&] { return panel.Widget.Offset() >= 3; }, 5000));
    // Read before the clock, so a late step cannot break the bound. At 100 ms the limit is 100 /
    // 30 + 1 = 4 steps.
    const int steps = panel.Widget.Offset();
    EXPECT_LE(steps, clock.elapsed() / 30 + 1);

    panel.Widget.hide(); // paused while hidden, and kept
    const int kept = panel.Widget.Offset();
    // Longer than three timer intervals, so a timer still running would show.
    QTest::qWait(100);
    EXPECT_EQ(panel.Widget.Offset(), kept);

    // After the last line has left the top, the text starts from the bottom.
    int steps2 = 0;
    int last = panel.Widget.Offset();
    // Ends when the offset falls below its previous value, leaving in last the highest offset
    // reached. The cap of 10000 keeps a panel that never wraps from hanging the test.
    while (panel.Widget.Offset() >= last && steps2 < 10000) {
        last = panel.Widget.Offset();
        panel.Widget.Step();
        ++steps2;
    }
    EXPECT_EQ(panel.Widget.Offset(), 0);
    const int lineHeight = QFontMetrics(panel.Widget.font()).lineSpacing();
    EXPECT_EQ(last, panel.Widget.TextRect().height() + 25 * lineHeight);
    // Hiding pauses the scrolling but does not switch it off.
    EXPECT_TRUE(panel.Widget.Active());
}

TEST(Credits, DrawsTextInItsColourAboveTheLogo)
{
    Panel panel;
    panel.Widget.setActive(true);
    const QRect text = panel.Widget.TextRect();
    EXPECT_EQ(text.height(), 177 - 50 - 4);
    // Scroll until the title line is in the middle of the text area.
    const int lineHeight = QFontMetrics(panel.Widget.font()).lineSpacing();
    // The title is lines[5], so its lower edge is six line heights into the text; half of the 123
    // pixel area, 61, then lifts it to the middle.
    while (panel.Widget.Offset() < text.height() / 2 + 6 * lineHeight)
        panel.Widget.Step();
    const QImage img = panel.Render();
    EXPECT_EQ(img.pixelColor(1, 1), QColor(Qt::black));
    EXPECT_TRUE(HasColour(img, text, QColor(90, 164, 245)));
    // The logo sits centred at the bottom.
    const QImage logo = LogoPicture().toImage().convertToFormat(QImage::Format_RGB32);
    // The logo's top left corner is (48, 125), which leaves two pixels below it: 177 - 125 - 50.
    const QPoint at((297 - 200) / 2, 177 - 50 - 2);
    EXPECT_EQ(img.pixelColor(at + QPoint(100, 25)), logo.pixelColor(100, 25));
    EXPECT_EQ(img.pixelColor(at + QPoint(30, 10)), logo.pixelColor(30, 10));
}

TEST(Credits, ClickFiresOnClick)
{
    Panel panel;
    int clicks = 0;
    panel.Widget.OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, &panel.Widget);
        ++clicks;
    };
    panel.Widget.show();
    QTest::mouseClick(&panel.Widget, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(&panel.Widget, Qt::RightButton, {}, QPoint(100, 100));
    EXPECT_EQ(clicks, 1);
}

} // namespace
