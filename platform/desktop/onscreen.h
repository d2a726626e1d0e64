#pragma once
// Top-level windows kept wholly on one screen, their frames included, when they open.
#include <QRect>

class QWidget;

namespace kalnor::platform {

// The window's frame rectangle (the whole window, title bar and borders included): its real
// frame once the window system has told it, else the frame it is expected to get: its owner's
// (the same window system draws both), or else the one the layout counts (kFrameWidthTwips,
// kFrameHeightTwips). Windows tells the frame once the native window exists; X11 only once the
// window manager has taken the shown window in.
QRect ExpectedFrame(const QWidget* window);

// Keeps the top-level window wholly on the available area of one screen, its frame included:
// each time it is shown (centred first over centreOver's frame when one is given), and once
// more when its real frame turns out other than expected after that. It is moved just far
// enough (see PlaceOnOneScreen); while shown, the user may move it anywhere.
void KeepOnScreen(QWidget* window, QWidget* centreOver = nullptr);

} // namespace kalnor::platform
