#pragma once
// What the process sets up for itself before the application object is made: the environment
// Qt reads while it starts, and (on POSIX systems) the file descriptors the program needs, the
// end signals caught before anything can wait, and a session bus that never answers left out.

namespace kalnor::platform {

// Said on stderr when the session bus (D-Bus) takes a connection but does not answer: the
// program starts without it, since Qt would wait minutes on it (no accessibility bridge, input
// method or notification icon through it then).
inline constexpr const char* kSilentBusNotice =
    "kalnor: セッションバス (D-Bus) が応答しないため、使わずに起動します\n";

// Call first in main. Leaves alone whatever the user has chosen in the environment. Where too
// few file descriptors remain for the program, says so (kOutOfDescriptorsNotice) and ends the
// process with status 1.
void PrepareProcess();

} // namespace kalnor::platform
