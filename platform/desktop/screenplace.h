#pragma once
// Where a window goes so that the whole of it, its frame included, can be reached: the rule every
// window of the program keeps (the main window's saved position, the help window, the date
// dialog, the notice). Qt Core only.
#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace kalnor::platform {

// The top-left corner for a window whose frame (the whole window, title bar and borders
// included) is `frame`, given the screens' available areas. It stays where it is if it lies
// whole on one area; otherwise it is moved just far enough to lie whole on the area it mostly
// covers (or, covering none, the nearest one), its top-left corner kept on that area when the
// window is larger than it. Nothing when there is no area.
std::optional<QPoint> PlaceOnOneScreen(const QList<QRect>& areas, const QRect& frame);

} // namespace kalnor::platform
