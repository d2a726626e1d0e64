// Twips to pixels and the frame the layout counts around a window's client area.
#include "platform/winapi/twips.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace kalnor::platform {
namespace {

TEST(Twips, ToPixelsRoundsToTheNearestPixelHalvesAwayFromZero) {
    const struct {
        int twips, perPixel, pixels;
    } rows[] = {
        {0, 15, 0},    {7, 15, 0},      {8, 15, 1},      {15, 15, 1}, {22, 15, 1},
        {23, 15, 2},   {1305, 15, 87},  {-8, 15, -1},    {-7, 15, 0}, {4275, 15, 285},
        {345, 12, 29}, {1440, 10, 144}, {1305, 10, 131},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.twips << " / " << r.perPixel);
        EXPECT_EQ(TwipsToPixels(r.twips, r.perPixel), r.pixels);
    }
}

TEST(Twips, OuterSizeCountsTheFrameAndCentringDropsHalves) {
    EXPECT_EQ(OuterWidthTwips(285, 15), 4275 + kFrameWidthTwips);
    EXPECT_EQ(OuterHeightTwips(87, 15), 1600);
    // 1280 x 800 px at 15 twips per pixel: 19200 x 12000 twips.
    EXPECT_EQ(CentredTwips(1280, 800, 4400, 1600, 15, 15), QPoint(9600 - 2200, 6000 - 800));
    EXPECT_EQ(CentredTwips(1281, 801, 4401, 1601, 15, 15), QPoint(9607 - 2200, 6007 - 800));
}

TEST(Twips, PlacesAWidgetByItsTwipsRectangle) {
    QWidget w;
    PlaceTwips(&w, 480, 30, 3170, 375, 15, 15);
    EXPECT_EQ(w.geometry(), QRect(32, 2, 211, 25));
    EXPECT_EQ(TwipsPerPixelX(&w), 15); // the offscreen screen is 96 dpi
    EXPECT_EQ(TwipsPerPixelY(&w), 15);
}

} // namespace
} // namespace kalnor::platform
