// Ends the session for one program as Windows does at a logoff: WM_QUERYENDSESSION, then
// WM_ENDSESSION, to every top-level window (shown or hidden) whose title contains the text given.
//   endsession.exe TITLE-PART      exit status 0 when some window was told
#include <windows.h>

#include <string>
#include <vector>

namespace {

struct Search {
    std::wstring part;
    std::vector<HWND> found;
};

BOOL CALLBACK collect(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<Search*>(data);
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    if (std::wstring(title).find(search->part) != std::wstring::npos)
        search->found.push_back(window);
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2)
        return 2;
    Search search{argv[1], {}};
    EnumWindows(collect, reinterpret_cast<LPARAM>(&search));
    if (search.found.empty())
        return 1;
    DWORD_PTR answer = 0;
    for (HWND w : search.found)
        SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                            &answer);
    for (HWND w : search.found)
        SendMessageTimeoutW(w, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 5000,
                            &answer);
    return 0;
}
