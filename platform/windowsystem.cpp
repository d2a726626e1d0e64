/*
 * Derives whole twips per pixel from a widget's logical dpi on either axis, taking 15 when the dpi
 * is not positive.
 */
#include "platform/windowsystem.h"

#include <QWidget>

#include <cmath>

namespace platform {

namespace {
int twipsPerPixel(double dpi) {
    return dpi > 0 ? static_cast<int>(std::lround(1440.0 / dpi)) : 15;
}
} // namespace

int TwipsPerPixelX(const QWidget* w) { return twipsPerPixel(w->logicalDpiX()); }
int TwipsPerPixelY(const QWidget* w) { return twipsPerPixel(w->logicalDpiY()); }

} // namespace platform
