#pragma once
// Qt's complaints that this program has no use for, dropped from its log.

namespace kalnor::platform {

// Qt asks for the runtime folder itself while the application starts, and complains on stderr
// when there is none or it is not as it likes (a root shell, ssh). This program keeps its lock
// elsewhere then, so those complaints are dropped; every other message passes. Call before the
// application object is made.
void QuietRuntimeFolderNotices();

} // namespace kalnor::platform
