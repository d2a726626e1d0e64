#pragma once
// The date watch's parts on Linux for a given zone file: the program's is /etc/localtime, a
// test's is a file of its own.
#include "platform/os/datewatchbackend.h"

#include <QString>

namespace kalnor::platform {

DateWatchParts MakeDateWatchParts(const QString& zoneFile);

} // namespace kalnor::platform
