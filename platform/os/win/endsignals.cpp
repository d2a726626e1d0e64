// Windows sends a GUI program no end signals: the end of the session arrives as Qt's session
// messages instead (commitDataRequest, then the application's Quit). Nothing to watch here.
#include "platform/os/endsignals.h"

namespace kalnor::platform {

EndSignals::EndSignals(QObject* parent) : QObject(parent) {}

EndSignals::~EndSignals() = default;

void EndSignals::readPipe() {}

} // namespace kalnor::platform
