#include "platform/winapi/twips.h"

#include <QWidget>

#include <cmath>

namespace kalnor::platform {

namespace {
int twipsPerPixel(double dpi) {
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

void PlaceTwips(QWidget* w, int left, int top, int width, int height, int twipsPerPixelX,
                int twipsPerPixelY) {
    w->setGeometry(TwipsToPixels(left, twipsPerPixelX), TwipsToPixels(top, twipsPerPixelY),
                   TwipsToPixels(width, twipsPerPixelX), TwipsToPixels(height, twipsPerPixelY));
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

} // namespace kalnor::platform
