#include "platform/os/twodigityear.h"

#include <windows.h>

namespace kalnor::platform {

// The user's setting for the Gregorian calendar (Region, additional settings, "When a two-digit
// year is entered"); the default where it cannot be read or makes no sense.
int TwoDigitYearMax() {
    DWORD year = 0;
    const int written =
        GetCalendarInfoW(LOCALE_USER_DEFAULT, CAL_GREGORIAN,
                         CAL_ITWODIGITYEARMAX | CAL_RETURN_NUMBER, nullptr, 0, &year);
    return written != 0 && year >= 99 && year <= 9999 ? static_cast<int>(year) : 2049;
}

} // namespace kalnor::platform
