#pragma once
// The user a process runs as, as the text of its security id ("S-1-5-21-..."); empty when it
// cannot be had.
#include <windows.h>

#include <sddl.h>

#include <string>
#include <vector>

namespace kalnor::platform {

inline std::wstring UserSidOf(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> user(size);
    std::wstring sid;
    LPWSTR text = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// The user of the process with this id; empty when it cannot be opened.
inline std::wstring UserSidOfProcess(ULONG pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return {};
    std::wstring sid = UserSidOf(process);
    CloseHandle(process);
    return sid;
}

} // namespace kalnor::platform
