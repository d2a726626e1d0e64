#pragma once
// The values the desktop services take, as the window was designed against them: the
// window-position call's flags, the help command, the notification icon's record and messages.
#include <QIcon>

#include <array>
#include <cstdint>

class QWidget;

namespace kalnor::platform {

// SetWindowPos
inline constexpr int HWND_TOPMOST = -1;
inline constexpr int HWND_NOTOPMOST = -2;
inline constexpr unsigned SWP_NOSIZE = 0x0001;
inline constexpr unsigned SWP_NOMOVE = 0x0002;
inline constexpr unsigned SWP_NOACTIVATE = 0x0010;
inline constexpr unsigned SWP_SHOWWINDOW = 0x0040;

// WinHelpA
inline constexpr unsigned HELP_FINDER = 0x000B;

// Shell_NotifyIconA
inline constexpr unsigned NIM_ADD = 0;
inline constexpr unsigned NIM_DELETE = 2;
inline constexpr unsigned NIF_MESSAGE = 1;
inline constexpr unsigned NIF_ICON = 2;
inline constexpr unsigned NIF_TIP = 4;

// Mouse messages, as the notification icon reports them to its window.
inline constexpr int WM_MOUSEMOVE = 0x0200;
inline constexpr int WM_LBUTTONDOWN = 0x0201;
inline constexpr int WM_RBUTTONDOWN = 0x0204;

// The size the notification icon service expects in the record's first field.
inline constexpr std::uint32_t kNotifyIconDataSize = 88;

// The notification icon's record. The icon's mouse messages arrive at hWnd as mouse moves whose
// x coordinate (in pixels) is the message number.
struct NOTIFYICONDATA {
    std::uint32_t cbSize = kNotifyIconDataSize;
    QWidget* hWnd = nullptr;
    std::uint32_t uID = 0;
    std::uint32_t uFlags = 0;
    std::uint32_t uCallbackMessage = 0;
    QIcon hIcon;
    std::array<char, 64> szTip{}; // UTF-8, NUL-terminated
};

} // namespace kalnor::platform
