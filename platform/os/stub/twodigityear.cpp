#include "platform/os/twodigityear.h"

namespace kalnor::platform {

// No system setting for it here (POSIX has none either): the Windows default.
int TwoDigitYearMax() {
    return 2049;
}

} // namespace kalnor::platform
