#include "platform/numbers/numbers.h"
#include "platform/numbers/plainnumber.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace kalnor::platform {
namespace {

constexpr int kDigits = 15;

// The value's 15 significant decimal digits, correctly rounded, and the decimal exponent of the
// first one. Expects a finite, non-zero magnitude.
struct Decimal {
    char digits[kDigits];
    int exponent;
};

Decimal toDecimal(double magnitude) {
    // "d.dddddddddddddde[+-]x..."
    char buf[32];
    auto res =
        std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, kDigits - 1);
    Decimal d{};
    const char* p = buf;
    int n = 0;
    for (; p < res.ptr && *p != 'e'; ++p) {
        if (*p != '.')
            d.digits[n++] = *p;
    }
    ++p; // 'e'
    std::from_chars(*p == '+' ? p + 1 : p, res.ptr, d.exponent);
    return d;
}

int significantLength(const Decimal& d) {
    int n = kDigits;
    while (n > 1 && d.digits[n - 1] == '0')
        --n;
    return n;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

int hexDigit(char c) {
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The digits after "&H" / "&O"; the length counts the prefix.
LeadingNumber hexNumber(std::string_view digits) {
    size_t n = 0;
    while (n < digits.size() && hexDigit(digits[n]) >= 0)
        ++n;
    if (n == 0)
        return {};
    const std::size_t length = 2 + n;
    // Up to 16 digits fit 64 bits exactly; longer runs are rounded by from_chars' hex parser.
    if (n <= 16) {
        std::uint64_t u = 0;
        for (size_t i = 0; i < n; ++i)
            u = u * 16 + static_cast<unsigned>(hexDigit(digits[i]));
        return {static_cast<double>(u), false, length};
    }
    double v = 0;
    const char* const first = digits.data();
    auto res = std::from_chars(first, first + n, v, std::chars_format::hex);
    if (res.ec == std::errc::result_out_of_range)
        return {0, true, length};
    return {v, false, length};
}

LeadingNumber octalNumber(std::string_view digits) {
    std::uint64_t u = 0;
    double v = 0;
    bool wide = false;
    size_t i = 0;
    for (; i < digits.size() && digits[i] >= '0' && digits[i] <= '7'; ++i) {
        unsigned d = static_cast<unsigned>(digits[i] - '0');
        if (!wide && u > (std::numeric_limits<std::uint64_t>::max() >> 3)) {
            wide = true;
            v = static_cast<double>(u);
        }
        if (wide)
            v = v * 8 + d;
        else
            u = u * 8 + d;
    }
    if (i == 0)
        return {};
    const std::size_t length = 2 + i;
    if (!wide)
        return {static_cast<double>(u), false, length};
    if (!std::isfinite(v))
        return {0, true, length};
    return {v, false, length};
}

// Appends the digits of one group-formatted integer part ("1234567" -> "1,234,567").
void appendGrouped(std::string& out, const std::string& digits) {
    size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
}

// The common short number without an exponent (see plainnumber.h). Its value is unsigned and its
// length counts from the token's start. Nothing when the token needs the general reading.
std::optional<LeadingNumber> shortDecimal(std::string_view t, std::size_t i) {
    double value = 0;
    if (!PlainNumber::read(t, i, value))
        return std::nullopt;
    if (i < t.size()) {
        const char c = t[i];
        if (c == 'e' || c == 'E' || c == 'd' || c == 'D')
            return std::nullopt;
    }
    return LeadingNumber{value, false, i};
}

} // namespace

std::string NumberToText(double v) {
    if (v == 0 || !std::isfinite(v))
        return "0";
    std::string out;
    if (v < 0)
        out += '-';
    Decimal d = toDecimal(std::fabs(v));
    int len = significantLength(d);
    int e = d.exponent;
    if (e < -4 || e >= kDigits) {
        out += d.digits[0];
        if (len > 1) {
            out += '.';
            out.append(d.digits + 1, len - 1);
        }
        out += 'E';
        out += e < 0 ? '-' : '+';
        int a = e < 0 ? -e : e;
        if (a < 10)
            out += '0';
        out += std::to_string(a);
    } else if (e >= 0) {
        out.append(d.digits, e + 1);
        if (len > e + 1) {
            out += '.';
            out.append(d.digits + e + 1, len - e - 1);
        }
    } else {
        out += "0.";
        out.append(-e - 1, '0');
        out.append(d.digits, len);
    }
    return out;
}

LeadingNumber LeadingNumberOf(std::string_view t) {
    if (t.empty() || t[0] != '&') {
        const bool negative = !t.empty() && t[0] == '-';
        const std::size_t start = !t.empty() && (t[0] == '-' || t[0] == '+');
        if (std::optional<LeadingNumber> n = shortDecimal(t, start)) {
            if (negative)
                n->value = -n->value;
            return *n;
        }
    }
    if (t.size() >= 2 && t[0] == '&') {
        if (t[1] == 'H' || t[1] == 'h')
            return hexNumber(t.substr(2));
        if (t[1] == 'O' || t[1] == 'o')
            return octalNumber(t.substr(2));
        return {};
    }

    size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        negative = t[i] == '-';
        ++i;
    }
    const size_t start = i;
    // Magnitude estimate: the decimal position of the first non-zero digit, to tell an overflow
    // from an underflow when from_chars reports the value out of range.
    long long firstNonZero = 0;
    bool seenNonZero = false;
    long long intDigits = 0;
    while (i < t.size() && isDigit(t[i])) {
        if (t[i] != '0' && !seenNonZero) {
            seenNonZero = true;
        }
        if (seenNonZero)
            ++intDigits;
        ++i;
    }
    size_t mantissaDigits = i - start;
    if (i < t.size() && t[i] == '.') {
        ++i;
        long long zeros = 0;
        size_t fracStart = i;
        while (i < t.size() && isDigit(t[i])) {
            if (!seenNonZero) {
                if (t[i] == '0')
                    ++zeros;
                else
                    seenNonZero = true, firstNonZero = -zeros;
            }
            ++i;
        }
        mantissaDigits += i - fracStart;
    }
    if (mantissaDigits == 0)
        return {};
    if (intDigits > 0)
        firstNonZero = intDigits;
    const size_t mantissaEnd = i;

    // Exponent: E or D, optional sign, at least one digit; otherwise it is not part of the number.
    bool dExponent = false;
    long long exponent = 0;
    size_t end = mantissaEnd;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
        dExponent = t[i] == 'd' || t[i] == 'D';
        size_t j = i + 1;
        bool expNegative = false;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) {
            expNegative = t[j] == '-';
            ++j;
        }
        size_t expStart = j;
        while (j < t.size() && isDigit(t[j])) {
            if (exponent < 1'000'000'000)
                exponent = exponent * 10 + (t[j] - '0');
            ++j;
        }
        if (j > expStart) {
            end = j;
            if (expNegative)
                exponent = -exponent;
        } else {
            dExponent = false;
        }
    }

    double v = 0;
    std::from_chars_result res;
    if (!dExponent) {
        res = std::from_chars(t.data() + start, t.data() + end, v);
    } else {
        // from_chars knows only "e": copy the number with the exponent letter replaced.
        std::string copy(t.substr(start, end - start));
        copy[mantissaEnd - start] = 'e';
        res = std::from_chars(copy.data(), copy.data() + copy.size(), v);
    }
    if (res.ec == std::errc::result_out_of_range) {
        if (seenNonZero && firstNonZero + exponent > 0)
            return {0, true, end};
        v = 0;
    }
    return {negative ? -v : v, false, end};
}

std::string FormatGrouped(double v) {
    if (v == 0 || !std::isfinite(v))
        return ".";
    Decimal d = toDecimal(std::fabs(v));
    const int e = d.exponent;
    constexpr int kDecimals = 6;
    // Fixed-point digits of the magnitude: intLen integer digits, then six decimals.
    const int intLen = e >= 0 ? e + 1 : 0;
    std::string fixed(intLen + kDecimals, '0');
    for (int i = 0; i < static_cast<int>(fixed.size()); ++i) {
        int k = e - (intLen - 1 - i); // index of this position in the significant digits
        if (k >= 0 && k < kDigits)
            fixed[i] = d.digits[k];
    }
    // Round half away from zero on the first dropped decimal digit.
    const int roundIndex = e + kDecimals + 1;
    if (roundIndex >= 0 && roundIndex < kDigits && d.digits[roundIndex] >= '5') {
        int i = static_cast<int>(fixed.size()) - 1;
        for (; i >= 0 && fixed[i] == '9'; --i)
            fixed[i] = '0';
        if (i >= 0)
            ++fixed[i];
        else
            fixed.insert(fixed.begin(), '1');
    }
    const size_t point = fixed.size() - kDecimals;
    std::string intPart = fixed.substr(0, point);
    size_t firstNonZero = intPart.find_first_not_of('0');
    intPart = firstNonZero == std::string::npos ? std::string() : intPart.substr(firstNonZero);
    std::string frac = fixed.substr(point);
    frac.erase(frac.find_last_not_of('0') + 1);

    std::string out;
    if (v < 0 && (!intPart.empty() || !frac.empty()))
        out += '-';
    appendGrouped(out, intPart);
    out += '.';
    out += frac;
    return out;
}

double Power(double x, double y) {
#ifdef __MINGW32__
    // MinGW-w64's pow is off by up to hundreds of units in the last place (10^-201 comes out as
    // 1.00000000000002E-201); its long-double pow, rounded to double, is within one.
    return static_cast<double>(powl(x, y));
#else
    return std::pow(x, y);
#endif
}

} // namespace kalnor::platform
