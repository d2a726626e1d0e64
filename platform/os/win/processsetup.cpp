#include "platform/os/processsetup.h"

namespace kalnor::platform {

// Qt's defaults do on Windows: its own platform plug-in, per-monitor DPI awareness.
void PrepareProcess() {}

} // namespace kalnor::platform
