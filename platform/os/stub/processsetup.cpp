#include "platform/os/processsetup.h"

namespace kalnor::platform {

// Qt's defaults do.
void PrepareProcess() {}

} // namespace kalnor::platform
