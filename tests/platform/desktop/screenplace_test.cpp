// The rule every window keeps: its frame whole on one screen's available area, moved just far
// enough.
#include "platform/desktop/screenplace.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

// PrintTo has to be in QPoint's own namespace for GoogleTest to find it by argument-dependent
// lookup. The macros open and close that namespace where Qt was built with one, and are empty
// otherwise.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << '(' << p.x() << ", " << p.y() << ')';
}
QT_END_NAMESPACE

namespace {

using kalnor::platform::PlaceOnOneScreen;

const QRect kScreen(0, 0, 1280, 800);
const QRect kAboveTaskbar(0, 0, 1280, 760); // a 40 px taskbar at the bottom
const QRect kRight(1280, 0, 1920, 1080);
const QRect kHelp(0, 0, 616, 508);
const QRect kBar(0, 0, 294, 114); // the main window as Windows draws it at 96 dpi

TEST(PlaceOnOneScreen, TheWholeFrameLiesOnOneArea) {
    // The expected corners follow from area size less frame size. The bar at y 694 would end at
    // 694 + 114 = 808, so it moves up to 800 - 114 = 686, or to 760 - 114 = 646 above the taskbar.
    // The help window at the bottom right goes to 1280 - 616 = 664 and 800 - 508 = 292.
    const struct {
        const char* what;
        QList<QRect> areas;
        QRect frame;
        QPoint expected;
    } cases[] = {
        {"whole on the area: unchanged", {kScreen}, kBar.translated(62, 686), {62, 686}},
        {"its bottom border 8 px below the screen", {kScreen}, kBar.translated(62, 694), {62, 686}},
        {"under the taskbar", {kAboveTaskbar}, kBar.translated(62, 686), {62, 646}},
        {"centred over a bar at the top left: title bar above the screen",
         {kScreen},
         kHelp.translated(-166, -190),
         {0, 0}},
        {"centred over a bar at the bottom right",
         {kScreen},
         kHelp.translated(840, 540),
         {664, 292}},
        {"larger than the area: its corner at the area's",
         {QRect(0, 0, 600, 400)},
         kHelp.translated(100, 100),
         {0, 0}},
        {"across the seam, mostly on the right",
         {kScreen, kRight},
         kHelp.translated(1000, 900),
         {1280, 572}},
        {"beyond every area: onto the nearest",
         {kScreen, kRight},
         kHelp.translated(-900, 300),
         {0, 292}},
        {"an empty area is no place", {QRect(), kScreen}, kHelp.translated(-10, 0), {0, 0}},
        {"an empty frame counts as one pixel", {kScreen}, QRect(1300, 900, 0, 0), {1279, 799}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QPoint> placed = PlaceOnOneScreen(c.areas, c.frame);
        // Reading an empty optional is undefined, so the test stops here if no place was found.
        ASSERT_TRUE(placed.has_value());
        EXPECT_EQ(*placed, c.expected);
    }
    // No usable area means no answer, which the caller can tell apart from the valid corner (0,
    // 0).
    EXPECT_EQ(PlaceOnOneScreen({}, kBar), std::nullopt);
    EXPECT_EQ(PlaceOnOneScreen({QRect()}, kBar), std::nullopt);
}

} // namespace
