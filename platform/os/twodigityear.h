#pragma once
// The system's own reading of a year typed with two digits.

namespace kalnor::platform {

// The last year a two-digit year can mean: yy is the year ending in yy among the hundred years
// that end with this one. 2049 (1950 to 2049), as Windows has it by default; on Windows the
// user's own setting.
int TwoDigitYearMax();

} // namespace kalnor::platform
