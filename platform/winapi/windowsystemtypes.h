#pragma once
// The values the desktop services take, with the Windows names and numbers the window's code
// uses (docs/architecture.md): the window-position call's flags, the help command, the
// notification icon's record and messages.
#include <QIcon>

#include <array>
#include <cstdint>

class QWidget;

// The Windows headers define some of these names as macros: set aside while they are
// declared here, so that both can be included in one file.
#pragma push_macro("HWND_TOPMOST")
#undef HWND_TOPMOST
#pragma push_macro("HWND_NOTOPMOST")
#undef HWND_NOTOPMOST
#pragma push_macro("SWP_NOSIZE")
#undef SWP_NOSIZE
#pragma push_macro("SWP_NOMOVE")
#undef SWP_NOMOVE
#pragma push_macro("SWP_NOACTIVATE")
#undef SWP_NOACTIVATE
#pragma push_macro("SWP_SHOWWINDOW")
#undef SWP_SHOWWINDOW
#pragma push_macro("HELP_FINDER")
#undef HELP_FINDER
#pragma push_macro("NIM_ADD")
#undef NIM_ADD
#pragma push_macro("NIM_DELETE")
#undef NIM_DELETE
#pragma push_macro("NIF_MESSAGE")
#undef NIF_MESSAGE
#pragma push_macro("NIF_ICON")
#undef NIF_ICON
#pragma push_macro("NIF_TIP")
#undef NIF_TIP
#pragma push_macro("WM_MOUSEMOVE")
#undef WM_MOUSEMOVE
#pragma push_macro("WM_LBUTTONDOWN")
#undef WM_LBUTTONDOWN
#pragma push_macro("WM_RBUTTONDOWN")
#undef WM_RBUTTONDOWN
#pragma push_macro("NOTIFYICONDATA")
#undef NOTIFYICONDATA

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

#pragma pop_macro("NOTIFYICONDATA")
#pragma pop_macro("WM_RBUTTONDOWN")
#pragma pop_macro("WM_LBUTTONDOWN")
#pragma pop_macro("WM_MOUSEMOVE")
#pragma pop_macro("NIF_TIP")
#pragma pop_macro("NIF_ICON")
#pragma pop_macro("NIF_MESSAGE")
#pragma pop_macro("NIM_DELETE")
#pragma pop_macro("NIM_ADD")
#pragma pop_macro("HELP_FINDER")
#pragma pop_macro("SWP_SHOWWINDOW")
#pragma pop_macro("SWP_NOACTIVATE")
#pragma pop_macro("SWP_NOMOVE")
#pragma pop_macro("SWP_NOSIZE")
#pragma pop_macro("HWND_NOTOPMOST")
#pragma pop_macro("HWND_TOPMOST")
