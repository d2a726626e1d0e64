#include "platform/os/processsetup.h"

#include "platform/os/posix/processsetupposix.h"

#include <cstdlib>
#include <stdlib.h> // setenv

namespace kalnor::platform {
namespace {

// On a Wayland session a window can neither place itself nor stay in front, which would lose
// the saved position and the in-front option. Run through XWayland when it is there, unless the
// user has chosen a platform.
void PreferX11OnWayland() {
    const bool wayland = std::getenv("WAYLAND_DISPLAY") != nullptr;
    const bool xwayland = std::getenv("DISPLAY") != nullptr;
    const bool chosen = std::getenv("QT_QPA_PLATFORM") != nullptr;
    if (wayland && xwayland && !chosen)
        setenv("QT_QPA_PLATFORM", "xcb", 0);
}

// A repaint through X shared memory waits for the server first (a round trip that wakes both of
// Qt's threads), which makes a blinking caret cost five wake-ups a second. For a window this small
// sending the pixels costs less and wakes nothing.
void PaintWithoutSharedMemory() {
    setenv("QT_XCB_NO_MITSHM", "1", 0);
}

} // namespace

void PrepareProcess() {
    PreparePosixProcess();
    PreferX11OnWayland();
    PaintWithoutSharedMemory();
}

} // namespace kalnor::platform
