// The installer's and the uninstaller's helper: ends every kalnor started from one folder the way
// the end of a Windows session does, so that it writes its settings, and then says whether the
// folder's programs are free to be replaced or removed.
//   endkalnor.exe FOLDER [SECONDS]
// Each kalnor.exe process whose image is FOLDER\kalnor.exe gets WM_QUERYENDSESSION and then
// WM_ENDSESSION (ENDSESSION_CLOSEAPP, as the Restart Manager sends them to a program whose files
// an installer must replace) on each of its top-level windows, shown or hidden; then it has
// SECONDS (default 15) to end. Exit status:
//   0  no kalnor of FOLDER runs (any that ran has ended), and neither its kalnor.exe nor a DLL of
//      FOLDER is in use (uninstall.exe may be: run with _?= it runs from FOLDER itself)
//   1  a kalnor of FOLDER still runs: it refused, did not answer or did not end in time
//   2  wrong arguments
//   3  kalnor.exe or a DLL of FOLDER is in use by some other process
// A GUI program without a window, so that the installer runs it without a console showing.
#include <windows.h>

#include <tlhelp32.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

// A path as Windows names it in full: absolute, no 8.3 names (the file must exist for those).
std::wstring fullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (n >= full.size()) {
        full.resize(n);
        n = GetFullPathNameW(path.c_str(), n, full.data(), nullptr);
    }
    full.resize(n);
    std::wstring longer(MAX_PATH, L'\0');
    n = GetLongPathNameW(full.c_str(), longer.data(), static_cast<DWORD>(longer.size()));
    if (n >= longer.size()) {
        longer.resize(n);
        n = GetLongPathNameW(full.c_str(), longer.data(), n);
    }
    if (n == 0)
        return full;
    longer.resize(n);
    return longer;
}

bool samePath(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

struct Running {
    DWORD pid;
    HANDLE process; // SYNCHRONIZE, to wait for its end
    std::vector<HWND> windows;
};

// The kalnor.exe processes started from the folder's kalnor.exe.
std::vector<Running> runningFrom(const std::wstring& program) {
    std::vector<Running> found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return found;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        if (CompareStringOrdinal(entry.szExeFile, -1, L"kalnor.exe", -1, TRUE) != CSTR_EQUAL)
            continue;
        const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE,
                                           entry.th32ProcessID);
        if (!process)
            continue;
        std::wstring image(32768, L'\0');
        DWORD size = static_cast<DWORD>(image.size());
        if (QueryFullProcessImageNameW(process, 0, image.data(), &size)) {
            image.resize(size);
            if (samePath(fullPath(image), program)) {
                found.push_back({entry.th32ProcessID, process, {}});
                continue;
            }
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

BOOL CALLBACK collect(HWND window, LPARAM data) {
    auto* running = reinterpret_cast<std::vector<Running>*>(data);
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    for (Running& r : *running)
        if (r.pid == pid)
            r.windows.push_back(window);
    return TRUE;
}

// Asks one process to end as at the end of a session: whether every window agreed.
bool askToEnd(const Running& r) {
    constexpr UINT kAnswerMs = 5000;
    bool agreed = !r.windows.empty();
    for (HWND w : r.windows) {
        DWORD_PTR answer = 0;
        if (!SendMessageTimeoutW(w, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP, SMTO_ABORTIFHUNG,
                                 kAnswerMs, &answer) ||
            answer == 0)
            agreed = false;
    }
    // A refusal cancels the end for every window, as Windows does.
    for (HWND w : r.windows) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(w, WM_ENDSESSION, agreed ? TRUE : FALSE, ENDSESSION_CLOSEAPP,
                            SMTO_ABORTIFHUNG, kAnswerMs, &answer);
    }
    return agreed;
}

// Whether a file can be opened for writing: a running program or a loaded DLL cannot.
bool inUse(const std::wstring& path) {
    const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
        CloseHandle(h);
        return false;
    }
    return GetLastError() == ERROR_SHARING_VIOLATION;
}

// Whether kalnor.exe or a DLL under the folder (its subfolders too) is in use.
bool anyInUse(const std::wstring& folder) {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return false;
    bool busy = false;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..")
            continue;
        const std::wstring path = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)
            continue; // not ours to look into
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            busy = anyInUse(path);
        } else {
            const size_t dot = name.rfind(L'.');
            const std::wstring kind = dot == std::wstring::npos ? L"" : name.substr(dot);
            if (CompareStringOrdinal(name.c_str(), -1, L"kalnor.exe", -1, TRUE) == CSTR_EQUAL ||
                CompareStringOrdinal(kind.c_str(), -1, L".dll", -1, TRUE) == CSTR_EQUAL)
                busy = inUse(path);
        }
    } while (!busy && FindNextFileW(search, &found));
    FindClose(search);
    return busy;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv || argc < 2 || argc > 3)
        return 2;
    std::wstring folder = fullPath(argv[1]);
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/'))
        folder.pop_back();
    const DWORD seconds = argc == 3 ? static_cast<DWORD>(std::wcstoul(argv[2], nullptr, 10)) : 15;
    LocalFree(argv);

    std::vector<Running> running = runningFrom(fullPath(folder + L"\\kalnor.exe"));
    EnumWindows(collect, reinterpret_cast<LPARAM>(&running));
    int status = 0;
    std::vector<HANDLE> waiting;
    for (const Running& r : running) {
        if (askToEnd(r))
            waiting.push_back(r.process);
        else
            status = 1;
    }
    // Each one that agreed writes its settings and ends.
    const ULONGLONG until = GetTickCount64() + seconds * 1000ULL;
    for (HANDLE process : waiting) {
        const ULONGLONG now = GetTickCount64();
        const DWORD left = now < until ? static_cast<DWORD>(until - now) : 0;
        if (WaitForSingleObject(process, left) != WAIT_OBJECT_0)
            status = 1;
    }
    for (const Running& r : running)
        CloseHandle(r.process);
    if (status == 0 && anyInUse(folder))
        status = 3;
    return status;
}
