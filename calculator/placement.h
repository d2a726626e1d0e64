#pragma once
// Where a window read from the settings file goes, so that the whole of it can be reached.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

namespace kalnor {

// The top-left corner (pixels) for a window of frame size `size` saved at `saved`, given the
// screens' available areas: the rule every window keeps (platform::PlaceOnOneScreen). It stays
// where it was if it lies whole on one screen; otherwise it is moved just far enough to lie whole
// on the screen it mostly covers (or, covering none, the nearest one), its top-left corner kept on
// that screen when the window is larger than it. Nothing when there is no screen.
std::optional<QPoint> PlaceOnScreens(const QList<QRect>& screens, QPoint saved, QSize size);

} // namespace kalnor
