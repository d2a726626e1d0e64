// Windows: the notification area going away is the shell's restart, which Qt follows itself (it
// adds the icon again on "TaskbarCreated"). Nothing to watch here.
#include "platform/os/traywatch.h"

namespace kalnor::platform {

X11TrayWatcher::X11TrayWatcher(std::function<void()> gone) : gone_(std::move(gone)) {}

X11TrayWatcher::~X11TrayWatcher() = default;

void X11TrayWatcher::callGone() {
    if (gone_)
        gone_();
}

bool X11TrayWatcher::nativeEventFilter(const QByteArray&, void*, qintptr*) {
    return false;
}

} // namespace kalnor::platform
