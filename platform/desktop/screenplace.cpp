#include "platform/desktop/screenplace.h"

#include <algorithm>
#include <cstdint>

namespace kalnor::platform {
namespace {

std::int64_t overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : static_cast<std::int64_t>(common.width()) * common.height();
}

// Squared gap between two rectangles that do not meet.
std::int64_t gap(const QRect& a, const QRect& b) {
    const std::int64_t dx = std::max<std::int64_t>(
        {0, std::int64_t{b.left()} - a.right(), std::int64_t{a.left()} - b.right()});
    const std::int64_t dy = std::max<std::int64_t>(
        {0, std::int64_t{b.top()} - a.bottom(), std::int64_t{a.top()} - b.bottom()});
    return dx * dx + dy * dy;
}

// The least shift that brings [low, low + length) inside [edge, edge + room); its low end
// at the edge when it is too long to fit.
int into(int low, int length, int edge, int room) {
    if (length >= room || low < edge)
        return edge;
    return std::min(low, edge + room - length);
}

} // namespace

std::optional<QPoint> PlaceOnOneScreen(const QList<QRect>& areas, const QRect& window) {
    const QRect frame(window.topLeft(), window.size().expandedTo(QSize(1, 1)));
    const QRect* best = nullptr;
    std::int64_t bestArea = 0;
    std::int64_t bestGap = 0;
    for (const QRect& s : areas) {
        if (s.isEmpty())
            continue;
        const std::int64_t area = overlap(s, frame);
        const std::int64_t g = area > 0 ? 0 : gap(s, frame);
        if (best == nullptr || area > bestArea || (area == 0 && bestArea == 0 && g < bestGap)) {
            best = &s;
            bestArea = area;
            bestGap = g;
        }
    }
    if (best == nullptr)
        return std::nullopt;
    return QPoint(into(frame.left(), frame.width(), best->left(), best->width()),
                  into(frame.top(), frame.height(), best->top(), best->height()));
}

} // namespace kalnor::platform
