#include "platform/os/quietnotices.h"

namespace kalnor::platform {

// The runtime folder's complaints are Qt's on POSIX systems only: every message passes.
void QuietRuntimeFolderNotices() {}

} // namespace kalnor::platform
