// What Windows itself sees of a program's windows: each visible top-level window whose title
// contains the text given, its window rectangle (the frame included) and the work area of the
// monitor that holds it (the screen less its taskbar).
//   windowrects.exe TITLE-PART     prints one line a window; exit status 0 when each lies wholly
//                                   on its work area, 1 when one does not, 2 when none is there
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

struct Search {
    std::wstring part;
    int found = 0;
    int outside = 0;
};

BOOL CALLBACK check(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    if (!IsWindowVisible(window) || std::wstring(title).find(search->part) == std::wstring::npos)
        return TRUE;
    RECT r{};
    GetWindowRect(window, &r);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& work = monitor.rcWork;
    const bool inside = r.left >= work.left && r.top >= work.top && r.right <= work.right &&
                        r.bottom <= work.bottom;
    char utf8[768] = {};
    WideCharToMultiByte(CP_UTF8, 0, title, -1, utf8, sizeof utf8, nullptr, nullptr);
    std::printf("%s: %ld,%ld-%ld,%ld on the work area %ld,%ld-%ld,%ld%s\n", utf8, r.left, r.top,
                r.right, r.bottom, work.left, work.top, work.right, work.bottom,
                inside ? "" : ": not wholly on it");
    ++search->found;
    search->outside += inside ? 0 : 1;
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return 2;
    // The system's own pixels, as a program that is aware of the monitors' scales sees them.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    Search search{argv[1]};
    EnumWindows(check, reinterpret_cast<LPARAM>(&search));
    std::fflush(stdout);
    if (search.found == 0)
        return 2;
    return search.outside == 0 ? 0 : 1;
}
