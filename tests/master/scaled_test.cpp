// The main window on a screen that Qt scales to 200 %: its corner is computed from the screen's
// size in pixels, and the toolkit takes the two numbers in its own units.
#include <QGuiApplication>
#include <QScreen>

#include "master/station_fixture.h"

namespace {

using ScaledScreen = StationTest;

TEST_F(ScaledScreen, CornerFromTheScreensPixels) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_EQ(screen->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    const QSize pixels = screen->size() * 2;
    EXPECT_EQ(master_ui.Dialog->pos(), MasterPosition(pixels));
    EXPECT_NE(master_ui.Dialog->pos(), MasterPosition(screen->size()));
}

}  // namespace
