// Nothing the system tells or does beyond Qt (the stub, and POSIX with X11, where Qt reads the
// window manager's frame itself, speaks to screen readers through AT-SPI and grabs the keyboard
// for an open menu).
#include "platform/os/nativewindow.h"

namespace kalnor::platform {

std::optional<QMargins> DrawnFrameMargins(quintptr) {
    return std::nullopt;
}

bool RaiseNotification(quintptr, const QString&, Notice) {
    return false;
}

bool BringToForeground(quintptr) {
    return false;
}

} // namespace kalnor::platform
