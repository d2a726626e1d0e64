// The frame Windows draws around a window, from the window's own rectangles.
#include "platform/os/nativewindow.h"

#include <windows.h>

#include <dwmapi.h>

namespace kalnor::platform {

std::optional<QMargins> DrawnFrameMargins(quintptr window) {
    const auto hwnd = reinterpret_cast<HWND>(window);
    if (hwnd == nullptr || !IsWindow(hwnd))
        return std::nullopt;
    RECT outer{};
    // The visible bounds leave out the resize borders the composer keeps invisible; without it
    // (Wine, a window not composed yet) the window rectangle is what is drawn.
    if (FAILED(DwmGetWindowAttribute(hwnd, DWMWA_EXTENDED_FRAME_BOUNDS, &outer, sizeof outer)) ||
        IsRectEmpty(&outer)) {
        if (!GetWindowRect(hwnd, &outer))
            return std::nullopt;
    }
    RECT client{};
    POINT origin{0, 0};
    if (!GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin))
        return std::nullopt;
    return QMargins(origin.x - outer.left, origin.y - outer.top,
                    outer.right - (origin.x + client.right),
                    outer.bottom - (origin.y + client.bottom));
}

} // namespace kalnor::platform
