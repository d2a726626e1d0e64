#include "platform/os/endsignals.h"

namespace kalnor::platform {

// No end signals here: the session's end reaches the program through Qt alone.
EndSignals::EndSignals(QObject* parent) : QObject(parent) {}

EndSignals::~EndSignals() = default;

} // namespace kalnor::platform
