#pragma once
// Locale-independent number services: the standard number-to-text conversion, the leading-number
// conversion of a token, the grouped pattern "####,###,###.######", and the power. Standard
// library only (std::to_chars / std::from_chars), so the result never depends on the C or Qt
// locale.
#include <cstddef>
#include <string>
#include <string_view>

namespace kalnor::platform {

// At most 15 significant digits, "." as point, no grouping, no trailing zeros, "-" for negative
// numbers (negative zero is "0"). Exponent form ("1E+20", "1.5E-07": mantissa, "E", sign, at
// least two digits) when the decimal exponent after rounding is below -4 or at least 15.
// Expects a finite value.
std::string NumberToText(double v);

struct LeadingNumber {
    double value = 0;       // 0 when the token has no leading number, and on overflow
    bool overflow = false;  // the number does not fit a double (1e400)
    std::size_t length = 0; // characters of the token the number takes, sign, prefix and
                            // exponent included; 0 when the token has no leading number
};

// The leading number of a token: optional sign, digits with at most one ".", an optional exponent
// (E or D, either case, optional sign, digits); "&H" hexadecimal and "&O" octal integers (prefix
// letter in either case, no sign). Reading stops at the first character that does not fit; a
// token without a leading number gives 0. A number too small for a double reads as 0.
// "&H" and "&O" read an unsigned integer of any length: there is no 32-bit wrap-around
// (&HFFFFFFFF is 4294967295, never -1); beyond 2^64 the value is the nearest double (octal:
// accumulated in double precision), and beyond the double range it is an overflow.
// "1e" and "1e+" read as 1 with a length of 1: an exponent without digits is not part of the
// number.
LeadingNumber LeadingNumberOf(std::string_view token);

// The pattern "####,###,###.######": integer digits grouped by three with ",", at most six
// decimals rounded half away from zero on the value's 15 significant decimal digits, trailing
// zeros dropped, no digit before the point when the integer part is 0, the point always
// written, no minus sign when the value rounds to zero. Digits beyond the 15th are zeros.
// 1234.5 -> "1,234.5", 0.5 -> ".5", 1234 -> "1,234.", 0 -> ".", -1E20 ->
// "-100,000,000,000,000,000,000.". The caller drops the trailing "." when it wants to.
// Expects a finite value.
std::string FormatGrouped(double v);

// x to the power y, within one unit in the last place on every system (std::pow is not, on all
// of them): an infinity for an overflow or for 0 to a negative power, NaN for a negative base with
// a non-integer exponent.
double Power(double x, double y);

} // namespace kalnor::platform
