#include "platform/os/quietnotices.h"

namespace kalnor::platform {

// Windows has no runtime folder for Qt to complain about.
void QuietRuntimeFolderNotices() {}

} // namespace kalnor::platform
