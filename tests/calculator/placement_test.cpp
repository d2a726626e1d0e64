// Where a saved window position goes on the screens at hand.
#include "calculator/placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << '(' << p.x() << ", " << p.y() << ')';
}
QT_END_NAMESPACE

namespace {

using kalnor::PlaceOnScreens;

const QRect kLaptop(0, 0, 1280, 800);
const QRect kLaptopBelowPanel(0, 0, 1280, 770); // a 30 px panel at the bottom
const QRect kRightMonitor(1280, 0, 1920, 1080);
const QRect kFarMonitor(5000, 0, 1920, 1080); // beyond a gap right of the laptop
const QRect kHalfScale(0, 0, 640, 400);       // 1280 x 800 at QT_SCALE_FACTOR=2
const QSize kWindow(294, 107);

TEST(PlaceOnScreens, TheWholeWindowLiesOnOneScreen) {
    const struct {
        const char* what;
        QList<QRect> screens;
        QPoint saved;
        QSize size;
        QPoint expected;
    } cases[] = {
        {"whole on the screen: unchanged", {kLaptop}, {493, 346}, kWindow, {493, 346}},
        {"touching every edge: unchanged", {kLaptop}, {0, 0}, {1280, 800}, {0, 0}},
        {"off the bottom right", {kLaptop}, {1200, 780}, kWindow, {986, 693}},
        {"off the top left", {kLaptop}, {-3, -30}, kWindow, {0, 0}},
        {"only its top row shows", {kLaptop}, {500, 790}, kWindow, {500, 693}},
        {"under the panel", {kLaptopBelowPanel}, {500, 700}, kWindow, {500, 663}},
        // Saved centred at scale 1 and read at scale 2 (twips per pixel 15 then 8).
        {"another scale", {kHalfScale}, {785, 710}, {550, 200}, {90, 200}},
        {"larger than the screen", {kHalfScale}, {-50, 300}, {700, 450}, {0, 0}},
        // Two monitors: the one the window mostly covers takes it whole, even where it would
        // also fit across the seam.
        {"across the seam, mostly left",
         {kLaptop, kRightMonitor},
         {1100, 100},
         kWindow,
         {986, 100}},
        {"across the seam, mostly right",
         {kLaptop, kRightMonitor},
         {1200, 100},
         kWindow,
         {1280, 100}},
        {"below the laptop, its corner on a taller monitor",
         {kLaptop, kRightMonitor},
         {1000, 900},
         kWindow,
         {1280, 900}},
        // Saved on a monitor since removed: onto the nearest one that is left.
        {"removed monitor on the right", {kLaptop}, {2500, 300}, kWindow, {986, 300}},
        {"removed monitor on the left", {kRightMonitor}, {-900, -200}, kWindow, {1280, 0}},
        {"far beyond every screen", {kLaptop}, {-2000000000, 2000000000}, kWindow, {0, 693}},
        // Covering no screen, the window goes to the nearest one, in whatever order the screens
        // are listed.
        {"just right of the laptop, a far monitor listed after it",
         {kLaptop, kFarMonitor},
         {1300, 300},
         kWindow,
         {986, 300}},
        {"just right of the laptop, a far monitor listed before it",
         {kFarMonitor, kLaptop},
         {1300, 300},
         kWindow,
         {986, 300}},
        {"an empty screen is no place", {QRect(), kRightMonitor}, {10, 10}, kWindow, {1280, 10}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QPoint> placed = PlaceOnScreens(c.screens, c.saved, c.size);
        ASSERT_TRUE(placed.has_value());
        EXPECT_EQ(*placed, c.expected);
        if (c.size.width() <= 640) {
            const QRect whole(*placed, c.size);
            bool onOne = false;
            for (const QRect& s : c.screens)
                onOne = onOne || s.contains(whole);
            EXPECT_TRUE(onOne);
        }
    }
}

TEST(PlaceOnScreens, NoScreenNoPlace) {
    EXPECT_EQ(PlaceOnScreens({}, {0, 0}, kWindow), std::nullopt);
    EXPECT_EQ(PlaceOnScreens({QRect()}, {0, 0}, kWindow), std::nullopt);
}

} // namespace
