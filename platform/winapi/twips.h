#pragma once
// Twips (1/1440 inch) and the window frame the layout counts. Every position and size of the
// windows and their controls is given in twips; pixels follow from the screen's logical dpi.
#include <QPoint>
#include <QRect>
#include <QSize>

class QScreen;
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

// Outer width and height in twips of a window whose client area has this size in pixels.
int OuterWidthTwips(int clientWidthPixels, int twipsPerPixelX);
int OuterHeightTwips(int clientHeightPixels, int twipsPerPixelY);

// Left and top (twips, from the screen's own corner) that centre a window of this outer size on
// a screen of this size in pixels. Whole twips throughout, halves dropped.
QPoint CentredTwips(int screenWidthPixels, int screenHeightPixels, int outerWidthTwips,
                    int outerHeightTwips, int twipsPerPixelX, int twipsPerPixelY);

// The twips of one screen, as a window lays itself out in them: twips per pixel, a control
// placed by its twips rectangle, a window centred on its screen.
struct TwipsGeometry {
    int perPixelX = 15;
    int perPixelY = 15;

    // Of the screen the widget is on.
    static TwipsGeometry Of(const QWidget* w);
    // The screen a window is centred on: its own, or the primary one while it has none.
    static const QScreen* ScreenOf(const QWidget* w);

    // A twips rectangle in pixels, each edge rounded to the nearest pixel.
    QRect toPixels(int left, int top, int width, int height) const;
    void place(QWidget* w, int left, int top, int width, int height) const;
    // The top left corner (pixels) of a frame of this outer size (twips) centred on a screen
    // of this geometry (pixels), in whole twips with halves dropped.
    QPoint centredOn(const QRect& screen, QSize outerTwips) const;
    // Moves a window of this outer size (twips) to the centre of ScreenOf(window).
    void centre(QWidget* window, QSize outerTwips) const;

    friend bool operator==(const TwipsGeometry&, const TwipsGeometry&) = default;
};

} // namespace kalnor::platform
