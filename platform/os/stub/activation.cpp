// Nothing beyond Qt's own activation (the stub, and Linux without X11, where Qt passes a Wayland
// token on itself).
#include "platform/os/summonsbackend.h"

namespace kalnor::platform {

void ActivateNative(quintptr, const Activation&) {}

} // namespace kalnor::platform
