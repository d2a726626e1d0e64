/*
 * Joins a saved corner and frame size into the rectangle the platform's placement rule takes.
 */
#include "calculator/placement.h"

#include "platform/desktop/screenplace.h"

namespace kalnor {

std::optional<QPoint> PlaceOnScreens(const QList<QRect>& screens, QPoint saved, QSize size) {
    return platform::PlaceOnOneScreen(screens, QRect(saved, size));
}

} // namespace kalnor
