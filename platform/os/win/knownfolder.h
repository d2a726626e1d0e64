#pragma once
// A folder the shell knows by its id (FOLDERID_RoamingAppData, ...), with forward slashes; empty
// when the shell has none.
#include <QDir>
#include <QString>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace kalnor::platform {

inline QString KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return folder;
}

} // namespace kalnor::platform
