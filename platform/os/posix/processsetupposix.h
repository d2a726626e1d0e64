#pragma once
// The part of the process's set-up that every POSIX system shares, before the window system's
// own (x11/processsetup.cpp): the descriptors the program needs, the end signals caught, and a
// session bus that takes a connection but never answers left out.

namespace kalnor::platform {

void PreparePosixProcess();

} // namespace kalnor::platform
