// Nothing the system tells beyond Qt (the stub, and POSIX with X11, where Qt reads the window
// manager's frame itself).
#include "platform/os/nativewindow.h"

namespace kalnor::platform {

std::optional<QMargins> DrawnFrameMargins(quintptr) {
    return std::nullopt;
}

} // namespace kalnor::platform
