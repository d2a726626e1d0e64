// The frame Windows draws around a window, from the window's own rectangles; notifications for
// screen readers through UI Automation; the foreground window.
#include "platform/os/nativewindow.h"
#include "platform/os/win/uianotification.h"

#include <windows.h>

#include <dwmapi.h>

namespace kalnor::platform {

// Each margin is the gap between the drawn frame and the client area, in screen coordinates. With
// a frame from (100, 100) to (900, 700) and a client area of 784 by 561 at (108, 131), the margins
// are left 8, top 31, right 900 - 892 = 8 and bottom 700 - 692 = 8.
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
    // A client rectangle starts at (0, 0), so its right and bottom are the width and height;
    // ClientToScreen supplies the position.
    RECT client{};
    POINT origin{0, 0};
    if (!GetClientRect(hwnd, &client) || !ClientToScreen(hwnd, &origin))
        return std::nullopt;
    return QMargins(origin.x - outer.left, origin.y - outer.top,
                    outer.right - (origin.x + client.right),
                    outer.bottom - (origin.y + client.bottom));
}

namespace uia {

Calls& CallsInUse() {
    // Built on the first call and kept. The library is not freed, since the pointers lead into it;
    // a missing library or export leaves its pointer null, which RaiseNotification checks.
    static Calls calls = [] {
        Calls system;
        if (HMODULE core = LoadLibraryW(L"UIAutomationCore.dll")) {
            system.hostProvider = reinterpret_cast<HostProviderFromHwnd>(
                reinterpret_cast<void*>(GetProcAddress(core, "UiaHostProviderFromHwnd")));
            system.raiseNotification = reinterpret_cast<RaiseNotificationEvent>(
                reinterpret_cast<void*>(GetProcAddress(core, "UiaRaiseNotificationEvent")));
        }
        return system;
    }();
    return calls;
}

} // namespace uia

// True means UI Automation accepted the event, not that a screen reader spoke it.
bool RaiseNotification(quintptr window, const QString& text, Notice kind) {
    const uia::Calls& calls = uia::CallsInUse();
    if (calls.hostProvider == nullptr || calls.raiseNotification == nullptr || window == 0)
        return false;
    IUnknown* provider = nullptr;
    if (FAILED(calls.hostProvider(reinterpret_cast<HWND>(window), &provider)) ||
        provider == nullptr)
        return false;
    const bool result = kind == Notice::Result;
    BSTR said = SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.utf16()),
                                  static_cast<UINT>(text.size()));
    BSTR activity = SysAllocString(result ? L"kalnor-result" : L"kalnor-news");
    const HRESULT raised = calls.raiseNotification(
        provider, result ? uia::kKindActionCompleted : uia::kKindOther,
        result ? uia::kProcessingImportantMostRecent : uia::kProcessingMostRecent, said, activity);
    // Both strings and the provider reference belong to this function, so they are released
    // whether or not the call succeeded.
    SysFreeString(activity);
    SysFreeString(said);
    provider->Release();
    return SUCCEEDED(raised);
}

// Windows may refuse a process without the foreground right; a later start passes that right on in
// DeliverSummons.
bool BringToForeground(quintptr window) {
    const auto hwnd = reinterpret_cast<HWND>(window);
    return hwnd != nullptr && IsWindow(hwnd) && SetForegroundWindow(hwnd) != 0;
}

} // namespace kalnor::platform
