#include "platform/os/endsignals.h"

#include <cstdlib>

namespace kalnor::platform {

// No end signals here: the session's end reaches the program through Qt alone.
void EndSignals::Catch() {}

void EndSignals::EndAsUncaught(int signalNumber) {
    std::_Exit(128 + signalNumber);
}

EndSignals::EndSignals(QObject* parent) : QObject(parent) {}

EndSignals::~EndSignals() = default;

} // namespace kalnor::platform
