#include "platform/os/traywatch.h"

#include <utility>

namespace kalnor::platform {

// Inert: nothing tells this backend where the icon is or that the notification area went away.
std::optional<bool> X11IsDocked(std::uint32_t) {
    return std::nullopt;
}

X11TrayWatcher::X11TrayWatcher(std::function<void()> gone, std::function<void()> moved,
                               std::function<std::uint32_t()> iconWindow)
    : gone_(std::move(gone)), moved_(std::move(moved)), iconWindow_(std::move(iconWindow)) {}

X11TrayWatcher::~X11TrayWatcher() = default;

void X11TrayWatcher::callGone() {}

void X11TrayWatcher::callMoved() {}

bool X11TrayWatcher::nativeEventFilter(const QByteArray&, void*, qintptr*) {
    return false;
}

} // namespace kalnor::platform
