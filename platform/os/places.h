#pragma once
// Where this user's settings live and whether this copy of the program was installed, as the
// operating system has them. Qt Core only.
#include <QString>

namespace kalnor::platform {

// The folder of this user's settings file: $XDG_CONFIG_HOME/kalnor (default ~/.config/kalnor)
// on Linux, %APPDATA%\kalnor on Windows.
QString UserSettingsFolder();

// True when the system's installer put the program in exeDir (on Windows: the setup program's
// uninstaller stands beside it, or it is under Program Files). Linux's install layout is told by
// its folders instead (see calculator/settingsplace.h).
bool InstalledBySetup(const QString& exeDir);

} // namespace kalnor::platform
