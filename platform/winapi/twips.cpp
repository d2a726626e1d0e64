/*
 * Turns twips into pixels and back, separately for the two axes, and places or centres windows
 * from measurements in twips. TwipsGeometry::Of reads a widget's dpi once, and the resulting pair
 * of ratios then serves toPixels, place, centredOn and centre without asking the widget again.
 * Placing rounds to the nearest pixel through TwipsToPixels, while centring stays in whole twips
 * and drops fractions by integer division. The ratios are used as divisors, so they must not be
 * zero.
 */
#include "platform/winapi/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace kalnor::platform {

namespace {
int twipsPerPixel(double dpi) {
    // 96 dpi gives 15 and 144 dpi gives 10; 110 dpi gives 13.09, rounded to 13. A dpi of zero or
    // less takes 15 instead of dividing by it.
    return dpi > 0 ? static_cast<int>(std::lround(1440.0 / dpi)) : 15;
}
} // namespace

int TwipsPerPixelX(const QWidget* w) {
    return twipsPerPixel(w->logicalDpiX());
}
int TwipsPerPixelY(const QWidget* w) {
    return twipsPerPixel(w->logicalDpiY());
}

int TwipsToPixels(int twips, int twipsPerPixel) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / twipsPerPixel));
}

int OuterWidthTwips(int clientWidthPixels, int twipsPerPixelX) {
    return clientWidthPixels * twipsPerPixelX + kFrameWidthTwips;
}
int OuterHeightTwips(int clientHeightPixels, int twipsPerPixelY) {
    return clientHeightPixels * twipsPerPixelY + kFrameHeightTwips;
}

QPoint CentredTwips(int screenWidthPixels, int screenHeightPixels, int outerWidthTwips,
                    int outerHeightTwips, int twipsPerPixelX, int twipsPerPixelY) {
    return {screenWidthPixels * twipsPerPixelX / 2 - outerWidthTwips / 2,
            screenHeightPixels * twipsPerPixelY / 2 - outerHeightTwips / 2};
}

TwipsGeometry TwipsGeometry::Of(const QWidget* w) {
    return {TwipsPerPixelX(w), TwipsPerPixelY(w)};
}

const QScreen* TwipsGeometry::ScreenOf(const QWidget* w) {
    const QScreen* s = w->screen();
    return s != nullptr ? s : QGuiApplication::primaryScreen();
}

QRect TwipsGeometry::toPixels(int left, int top, int width, int height) const {
    return {TwipsToPixels(left, perPixelX), TwipsToPixels(top, perPixelY),
            TwipsToPixels(width, perPixelX), TwipsToPixels(height, perPixelY)};
}

void TwipsGeometry::place(QWidget* w, int left, int top, int width, int height) const {
    w->setGeometry(toPixels(left, top, width, height));
}

QPoint TwipsGeometry::centredOn(const QRect& screen, QSize outerTwips) const {
    const QPoint c = CentredTwips(screen.width(), screen.height(), outerTwips.width(),
                                  outerTwips.height(), perPixelX, perPixelY);
    // A left of 8045 twips at 15 per pixel is cut to 536 pixels. The screen's corner is added
    // afterwards, since the centred position counts from that corner and not from the desktop's
    // origin.
    return screen.topLeft() + QPoint(c.x() / perPixelX, c.y() / perPixelY);
}

void TwipsGeometry::centre(QWidget* window, QSize outerTwips) const {
    // With neither an own nor a primary screen the window stays where it is.
    if (const QScreen* s = ScreenOf(window))
        window->move(centredOn(s->geometry(), outerTwips));
}

} // namespace kalnor::platform
