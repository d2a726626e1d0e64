#pragma once
// The date-time picker common control ("SysDateTimePick32") and the window calls that reach it.
// Controls are QWidgets named by handles; a handle stops naming a window once the control is
// destroyed, by DestroyWindow or with its host, and no handle is ever given out twice.
#include <cstdint>

class QWidget;

// The Windows headers define some of these names as macros: set aside while they are
// declared here, so that both can be included in one file.
#pragma push_macro("DATETIMEPICK_CLASS")
#undef DATETIMEPICK_CLASS
#pragma push_macro("ICC_DATE_CLASSES")
#undef ICC_DATE_CLASSES
#pragma push_macro("WS_CHILD")
#undef WS_CHILD
#pragma push_macro("WS_VISIBLE")
#undef WS_VISIBLE
#pragma push_macro("DTS_SHORTDATEFORMAT")
#undef DTS_SHORTDATEFORMAT
#pragma push_macro("DTS_UPDOWN")
#undef DTS_UPDOWN
#pragma push_macro("DTS_LONGDATEFORMAT")
#undef DTS_LONGDATEFORMAT
#pragma push_macro("DTS_TIMEFORMAT")
#undef DTS_TIMEFORMAT
#pragma push_macro("DTM_GETSYSTEMTIME")
#undef DTM_GETSYSTEMTIME
#pragma push_macro("DTM_SETSYSTEMTIME")
#undef DTM_SETSYSTEMTIME
#pragma push_macro("DTM_GETRANGE")
#undef DTM_GETRANGE
#pragma push_macro("DTM_SETRANGE")
#undef DTM_SETRANGE
#pragma push_macro("DTM_SETMCCOLOR")
#undef DTM_SETMCCOLOR
#pragma push_macro("DTM_GETMCCOLOR")
#undef DTM_GETMCCOLOR
#pragma push_macro("GDT_ERROR")
#undef GDT_ERROR
#pragma push_macro("GDT_VALID")
#undef GDT_VALID
#pragma push_macro("GDT_NONE")
#undef GDT_NONE
#pragma push_macro("GDTR_MIN")
#undef GDTR_MIN
#pragma push_macro("GDTR_MAX")
#undef GDTR_MAX
#pragma push_macro("MCSC_TEXT")
#undef MCSC_TEXT
#pragma push_macro("MCSC_TITLEBK")
#undef MCSC_TITLEBK
#pragma push_macro("MCSC_TITLETEXT")
#undef MCSC_TITLETEXT
#pragma push_macro("MCSC_MONTHBK")
#undef MCSC_MONTHBK
#pragma push_macro("MCSC_TRAILINGTEXT")
#undef MCSC_TRAILINGTEXT

namespace kalnor::platform {

using HWND = std::int32_t; // 0 names no window
using UINT = std::uint32_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t; // wide enough for a pointer
using LRESULT = std::intptr_t;
using COLORREF = std::uint32_t; // 0x00BBGGRR

struct INITCOMMONCONTROLSEX {
    DWORD dwSize;
    DWORD dwICC;
};
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek; // 0 Sunday .. 6 Saturday
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
    friend bool operator==(const SYSTEMTIME&, const SYSTEMTIME&) = default;
};
static_assert(sizeof(SYSTEMTIME) == 16);

constexpr DWORD ICC_DATE_CLASSES = 0x100;
constexpr const char* DATETIMEPICK_CLASS = "SysDateTimePick32";

constexpr DWORD WS_CHILD = 0x40000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD DTS_SHORTDATEFORMAT = 0x0;
constexpr DWORD DTS_UPDOWN = 0x1;
constexpr DWORD DTS_LONGDATEFORMAT = 0x4;
constexpr DWORD DTS_TIMEFORMAT = 0x9; // includes DTS_UPDOWN

constexpr UINT DTM_GETSYSTEMTIME = 0x1001; // lParam SYSTEMTIME*; returns GDT_VALID
constexpr UINT DTM_SETSYSTEMTIME = 0x1002; // wParam GDT_VALID, lParam const SYSTEMTIME*
constexpr UINT DTM_GETRANGE = 0x1003;      // lParam SYSTEMTIME[2]; returns GDTR_* of set bounds
constexpr UINT DTM_SETRANGE = 0x1004;      // wParam GDTR_*, lParam const SYSTEMTIME[2]
constexpr UINT DTM_SETMCCOLOR = 0x1006;    // wParam MCSC_*, lParam COLORREF; returns the old one
constexpr UINT DTM_GETMCCOLOR = 0x1007;    // wParam MCSC_*; returns the colour

constexpr LRESULT GDT_ERROR = -1;
constexpr WPARAM GDT_VALID = 0;
constexpr WPARAM GDT_NONE = 1;
constexpr WPARAM GDTR_MIN = 1;
constexpr WPARAM GDTR_MAX = 2;

constexpr WPARAM MCSC_TEXT = 1;
constexpr WPARAM MCSC_TITLEBK = 2;
constexpr WPARAM MCSC_TITLETEXT = 3;
constexpr WPARAM MCSC_MONTHBK = 4;
constexpr WPARAM MCSC_TRAILINGTEXT = 5;

// Registers the picker's window class when dwSize is sizeof(INITCOMMONCONTROLSEX) and dwICC
// holds ICC_DATE_CLASSES.
bool InitCommonControlsEx(const INITCOMMONCONTROLSEX* picce);

// Creates a child control of a registered class inside hWndParent (style must hold WS_CHILD).
// lpParam may point to a platform::Clock that gives the control's first date and time; without
// it the control starts on the system's current date and time. The title (UTF-8) is what screen
// readers call the control; without one it takes the accessible name of hWndParent. A picker
// with a calendar opens it on F4 or Alt+Down as well as on its arrow. Returns 0 on failure.
HWND CreateWindowExA(DWORD dwExStyle, const char* lpClassName, const char* lpWindowName,
                     DWORD dwStyle, int x, int y, int nWidth, int nHeight, QWidget* hWndParent,
                     void* hMenu, void* hInstance, const void* lpParam);

bool DestroyWindow(HWND hWnd);
bool IsWindow(HWND hWnd);
bool MoveWindow(HWND hWnd, int x, int y, int nWidth, int nHeight, bool bRepaint);
LRESULT SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
HWND SetFocus(HWND hWnd); // returns hWnd on success, 0 when it names no window

} // namespace kalnor::platform

#pragma pop_macro("MCSC_TRAILINGTEXT")
#pragma pop_macro("MCSC_MONTHBK")
#pragma pop_macro("MCSC_TITLETEXT")
#pragma pop_macro("MCSC_TITLEBK")
#pragma pop_macro("MCSC_TEXT")
#pragma pop_macro("GDTR_MAX")
#pragma pop_macro("GDTR_MIN")
#pragma pop_macro("GDT_NONE")
#pragma pop_macro("GDT_VALID")
#pragma pop_macro("GDT_ERROR")
#pragma pop_macro("DTM_GETMCCOLOR")
#pragma pop_macro("DTM_SETMCCOLOR")
#pragma pop_macro("DTM_SETRANGE")
#pragma pop_macro("DTM_GETRANGE")
#pragma pop_macro("DTM_SETSYSTEMTIME")
#pragma pop_macro("DTM_GETSYSTEMTIME")
#pragma pop_macro("DTS_TIMEFORMAT")
#pragma pop_macro("DTS_LONGDATEFORMAT")
#pragma pop_macro("DTS_UPDOWN")
#pragma pop_macro("DTS_SHORTDATEFORMAT")
#pragma pop_macro("WS_VISIBLE")
#pragma pop_macro("WS_CHILD")
#pragma pop_macro("ICC_DATE_CLASSES")
#pragma pop_macro("DATETIMEPICK_CLASS")
