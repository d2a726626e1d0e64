#include "platform/os/places.h"

#include <QDir>

namespace kalnor::platform {

QString UserSettingsFolder() {
    // $XDG_CONFIG_HOME/kalnor (default ~/.config/kalnor), whatever the application's name. A
    // relative value is ignored, as the XDG rule says: it would name another file for every
    // folder the program is started from.
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config + QStringLiteral("/kalnor"));
}

bool InstalledBySetup(const QString&) {
    return false;
}

} // namespace kalnor::platform
