// Windows sends a GUI program no end signals: the end of the session arrives as Qt's session
// messages instead (commitDataRequest, then the application's Quit). Nothing to watch here.
#include "platform/os/endsignals.h"

#include <cstdlib>

namespace kalnor::platform {

void EndSignals::Catch() {}

void EndSignals::EndAsUncaught(int signalNumber) {
    std::_Exit(128 + signalNumber);
}

EndSignals::EndSignals(QObject* parent) : QObject(parent) {}

EndSignals::~EndSignals() = default;

void EndSignals::readPipe() {}

} // namespace kalnor::platform
