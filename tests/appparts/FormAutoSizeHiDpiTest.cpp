// Under Qt's own high-DPI scaling (this test runs with a screen scale factor
// of 2) the screen is seen in device-independent pixels at the reference
// density, so TFormAutoSize does not scale a second time.
#include "app/FormAutoSize.h"

#include "QtApp.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>
#include <QWidget>

namespace {

TEST(FormAutoSizeHiDpi, ScreenIsSeenInDeviceIndependentPixels)
{
    testsupport::App();
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->devicePixelRatio(), 2.0) << "the test needs QT_SCREEN_SCALE_FACTORS=2";

    const TScreenMetrics m = ScreenMetrics();
    EXPECT_EQ(m.Width, screen->geometry().width());
    EXPECT_EQ(m.Height, screen->geometry().height());
    EXPECT_EQ(m.PixelsPerInch, 96) << "Qt reports " << screen->logicalDotsPerInch();

    // A window designed for this screen at 96 dpi keeps its size: Qt alone
    // doubles it on the device.
    QWidget window;
    window.resize(300, 200);
    TFormAutoSize autoSize(&window);
    autoSize.setActive(true);
    autoSize.DesignTimeSize() = TDesignTimeSize{m.Width, m.Height, 200, 96};
    autoSize.setAllowAutoSize(true);
    autoSize.setCheckPixelsPerInch(true);
    autoSize.Loaded();
    window.show();
    EXPECT_FALSE(autoSize.Active());
    EXPECT_EQ(window.size(), QSize(300, 200));
}

} // namespace
