#pragma once
// Twips (1/1440 inch) and the window frame the layout counts. Every position and size of the
// windows and their controls is given in twips; pixels follow from the screen's logical dpi.
#include <QPoint>

class QWidget;

namespace kalnor::platform {

// Frame of a window as the layout counts it: outer size = client size + these (twips).
inline constexpr int kFrameWidthTwips = 120;
inline constexpr int kFrameHeightTwips = 295;

// Twips per pixel of the screen the widget is on (15 at 96 dpi), rounded to a whole number.
int TwipsPerPixelX(const QWidget* w);
int TwipsPerPixelY(const QWidget* w);

// Twips to pixels, rounded to the nearest whole pixel (halves away from zero).
int TwipsToPixels(int twips, int twipsPerPixel);
// Places w at a rectangle given in twips, each edge rounded to the nearest pixel.
void PlaceTwips(QWidget* w, int left, int top, int width, int height, int twipsPerPixelX,
                int twipsPerPixelY);

// Outer width and height in twips of a window whose client area has this size in pixels.
int OuterWidthTwips(int clientWidthPixels, int twipsPerPixelX);
int OuterHeightTwips(int clientHeightPixels, int twipsPerPixelY);

// Left and top (twips, from the screen's own corner) that centre a window of this outer size on
// a screen of this size in pixels. Whole twips throughout, halves dropped.
QPoint CentredTwips(int screenWidthPixels, int screenHeightPixels, int outerWidthTwips,
                    int outerHeightTwips, int twipsPerPixelX, int twipsPerPixelY);

} // namespace kalnor::platform
