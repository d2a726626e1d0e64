#include "platform/os/places.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

namespace kalnor::platform {

namespace {

QString knownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    QString folder;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path)))
        folder = QDir::fromNativeSeparators(QString::fromWCharArray(path));
    CoTaskMemFree(path);
    return folder;
}

bool isInside(const QString& dir, const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QString d = QDir::cleanPath(dir) + u'/';
    const QString f = QDir::cleanPath(folder) + u'/';
    return d.startsWith(f, Qt::CaseInsensitive);
}

} // namespace

QString UserSettingsFolder() {
    return knownFolder(FOLDERID_RoamingAppData) + QStringLiteral("/kalnor");
}

bool InstalledBySetup(const QString& exeDir) {
    // The setup program leaves its uninstaller beside the program, wherever it was put (a
    // per-user install goes to the user's own programs folder).
    if (QFileInfo(QDir(exeDir).filePath(QStringLiteral("uninstall.exe"))).isFile())
        return true;
    return isInside(exeDir, knownFolder(FOLDERID_ProgramFiles)) ||
           isInside(exeDir, knownFolder(FOLDERID_ProgramFilesX86));
}

} // namespace kalnor::platform
