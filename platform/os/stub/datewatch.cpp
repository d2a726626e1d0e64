// A plain timer to the next local midnight and no word of changes: a suspend, a clock set or a
// new time zone is noticed only when the timer rings.
#include "platform/os/datewatchbackend.h"

namespace kalnor::platform {

DateWatchParts MakeDateWatchParts() {
    return {std::make_unique<TimerAlarm>(), nullptr};
}

} // namespace kalnor::platform
