/*
 * Names the settings folder through Qt without creating it; no path counts as installed.
 */
#include "platform/os/places.h"

#include <QStandardPaths>

namespace kalnor::platform {

// If Qt finds no location, the result is "/kalnor", not empty.
QString UserSettingsFolder() {
    // Whatever the application's name.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kalnor");
}

bool InstalledBySetup(const QString&) {
    return false;
}

} // namespace kalnor::platform
