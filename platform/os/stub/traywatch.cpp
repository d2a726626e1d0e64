// No notification area watched in this backend (nor on Windows, see CMakeLists.txt): the icon
// is never reported gone or undocked.
#include "platform/os/traywatch.h"

namespace kalnor::platform {

std::optional<bool> X11IsDocked(std::uint32_t) {
    return std::nullopt; // no X11 window: nothing to say
}

bool NotificationAreaDrawsMenus() {
    return true; // the menu is handed over wherever it cannot be told
}

X11TrayWatcher::X11TrayWatcher(std::function<void()> gone, std::function<void()> moved,
                               std::function<std::uint32_t()> iconWindow)
    : gone_(std::move(gone)), moved_(std::move(moved)), iconWindow_(std::move(iconWindow)) {}

X11TrayWatcher::~X11TrayWatcher() = default;

void X11TrayWatcher::callGone() {
    if (gone_)
        gone_();
}

void X11TrayWatcher::callMoved() {
    if (moved_)
        moved_();
}

bool X11TrayWatcher::nativeEventFilter(const QByteArray&, void*, qintptr*) {
    return false;
}

} // namespace kalnor::platform
