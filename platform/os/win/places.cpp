#include "platform/os/places.h"

#include "knownfolder.h"

#include <QDir>
#include <QFileInfo>

namespace kalnor::platform {

namespace {

bool isInside(const QString& dir, const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QString d = QDir::cleanPath(dir) + u'/';
    const QString f = QDir::cleanPath(folder) + u'/';
    return d.startsWith(f, Qt::CaseInsensitive);
}

} // namespace

QString UserSettingsFolder() {
    return KnownFolder(FOLDERID_RoamingAppData) + QStringLiteral("/kalnor");
}

bool InstalledBySetup(const QString& exeDir) {
    // The setup program leaves its uninstaller beside the program, wherever it was put (a
    // per-user install goes to the user's own programs folder).
    if (QFileInfo(QDir(exeDir).filePath(QStringLiteral("uninstall.exe"))).isFile())
        return true;
    return isInside(exeDir, KnownFolder(FOLDERID_ProgramFiles)) ||
           isInside(exeDir, KnownFolder(FOLDERID_ProgramFilesX86));
}

} // namespace kalnor::platform
