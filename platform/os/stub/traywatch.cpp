// The inert notification area (traywatchbackend.h): this backend's, Windows' (see
// CMakeLists.txt) and that of a Linux build without X11.
#include "platform/os/traywatchbackend.h"

namespace kalnor::platform {

std::unique_ptr<TrayArea> MakeTrayArea() {
    return std::make_unique<TrayArea>();
}

} // namespace kalnor::platform
