#include "platform/os/traywatch.h"

#include <utility>

namespace kalnor::platform {

// Inert: nothing tells this backend that the notification area went away.
X11TrayWatcher::X11TrayWatcher(std::function<void()> gone) : gone_(std::move(gone)) {}

X11TrayWatcher::~X11TrayWatcher() = default;

bool X11TrayWatcher::nativeEventFilter(const QByteArray&, void*, qintptr*) {
    return false;
}

} // namespace kalnor::platform
