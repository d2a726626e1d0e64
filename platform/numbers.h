#pragma once
// Locale-independent number services: the standard number-to-text conversion, the leading-number
// conversion of a token, and the grouped pattern "####,###,###.######".
#include <string>
#include <string_view>

namespace platform {

// At most 15 significant digits, "." as point, no grouping, no trailing zeros, "-" for negative
// numbers (negative zero is "0"). Exponent form ("1E+20", "1.5E-07") when the decimal exponent is
// below -4 or at least 15.
std::string NumberToText(double v);

struct LeadingNumber {
    double value = 0;      // 0 when the token has no leading number
    bool overflow = false; // the number does not fit a double (1e400)
};

// The leading number of a token: optional sign, digits with at most one ".", an optional exponent
// (E or D, either case, optional sign); "&H" hexadecimal and "&O" octal integers. Reading stops at
// the first character that does not fit.
LeadingNumber LeadingNumberOf(std::string_view token);

// The pattern "####,###,###.######": integer digits grouped by three, at most six decimals
// rounded half away from zero, trailing zeros dropped, no digit before the point when the integer
// part is 0, the point always written. 1234.5 -> "1,234.5", 0.5 -> ".5", 1234 -> "1,234.".
std::string FormatGrouped(double v);

} // namespace platform
