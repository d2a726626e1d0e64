// No end signals to watch in this backend.
#include "platform/os/endsignals.h"

namespace kalnor::platform {

EndSignals::EndSignals(QObject* parent) : QObject(parent) {}

EndSignals::~EndSignals() = default;

void EndSignals::readPipe() {}

} // namespace kalnor::platform
