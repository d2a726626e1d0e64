#pragma once
// The attributes a replacement keeps of the old file (Looks in filesbackend.h): read from the old
// file, given to the new one as it is made. Here rather than inside the backend so that a test
// checks the not-indexed attribute too, which Wine's file system does not keep.
#include "platform/os/filesbackend.h"

#include <windows.h>

namespace kalnor::platform::files {

inline Looks LooksOfAttributes(DWORD attributes) {
    Looks looks;
    looks.hidden = (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    looks.notIndexed = (attributes & FILE_ATTRIBUTE_NOT_CONTENT_INDEXED) != 0;
    return looks;
}

// A new file's attributes: those kept of the old file, or none.
inline DWORD AttributesOfNewFile(const Looks* keep) {
    if (!keep)
        return FILE_ATTRIBUTE_NORMAL;
    return FILE_ATTRIBUTE_ARCHIVE | (keep->hidden ? FILE_ATTRIBUTE_HIDDEN : 0) |
           (keep->notIndexed ? FILE_ATTRIBUTE_NOT_CONTENT_INDEXED : 0);
}

} // namespace kalnor::platform::files
