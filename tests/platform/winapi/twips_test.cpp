// Twips to pixels and the frame the layout counts around a window's client area.
#include "platform/winapi/twips.h"

#include <QScreen>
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
    const TwipsGeometry twips = TwipsGeometry::Of(&w);
    EXPECT_EQ(twips, (TwipsGeometry{15, 15})); // the offscreen screen is 96 dpi
    twips.place(&w, 480, 30, 3170, 375);
    EXPECT_EQ(w.geometry(), QRect(32, 2, 211, 25));
    EXPECT_EQ((TwipsGeometry{12, 10}.toPixels(345, 1305, 1440, -8)), QRect(29, 131, 120, -1));
}

TEST(Twips, CentresAFrameOnTheScreenItIsGiven) {
    const struct {
        QRect screen;
        QSize outerTwips;
        TwipsGeometry twips;
        QPoint topLeft;
    } rows[] = {
        // 19200 x 12000 twips: (9600 - 2200, 6000 - 800) twips.
        {QRect(0, 0, 1280, 800), QSize(4400, 1600), {15, 15}, QPoint(7400 / 15, 5200 / 15)},
        // A second monitor: from its own corner; whole pixels dropping the rest.
        {QRect(1280, 0, 1920, 1080), QSize(4400, 1600), {15, 15}, QPoint(1280 + 813, 486)},
        {QRect(0, -600, 800, 600), QSize(3105, 2320), {12, 12}, QPoint(270, -600 + 203)},
        // Larger than the screen: it reaches out on both sides.
        {QRect(0, 0, 100, 100), QSize(3000, 3000), {15, 15}, QPoint(-50, -50)},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.screen.x() << "," << r.screen.y());
        EXPECT_EQ(r.twips.centredOn(r.screen, r.outerTwips), r.topLeft);
    }
    QWidget w;
    const QScreen* screen = TwipsGeometry::ScreenOf(&w);
    ASSERT_NE(screen, nullptr);
    const TwipsGeometry twips{15, 15};
    twips.centre(&w, QSize(3000, 1500));
    EXPECT_EQ(w.pos(), twips.centredOn(screen->geometry(), QSize(3000, 1500)));
}

} // namespace
} // namespace kalnor::platform
