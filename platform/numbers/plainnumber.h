#pragma once
// Plain decimal numbers, the common operand: at most 15 digits and at most one ".", nothing else.
// The digits then make an integer below 2^53 and the scale is a power of ten up to 10^15, both
// exact in a double, so one division gives the correctly rounded value: the very double the
// leading-number conversion reads from the same characters. Anything else (a sign, an exponent,
// "&H", more digits) is left to the leading-number conversion.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kalnor {

class PlainNumber {
public:
    static constexpr std::size_t kMaxDigits = 15;

    // Reads the digits at text[i], with at most one "." among them, and moves i past them. True,
    // with their value, when they are a plain number (at least one digit, at most kMaxDigits);
    // the caller decides whether what follows ends the number. (No std::optional here: copying
    // one through memory costs more than the whole number.)
    static bool read(std::string_view text, std::size_t& i, double& value) {
        const std::size_t n = text.size();
        std::uint64_t mantissa = 0;
        auto digits = [&] {
            const std::size_t from = i;
            for (unsigned d; i < n && (d = digitOf(text[i])) < 10; ++i)
                mantissa = mantissa * 10 + d; // wraps only past 19 digits, then not plain
            return i - from;
        };
        std::size_t count = digits();
        std::size_t decimals = 0;
        if (i < n && text[i] == '.') {
            ++i;
            decimals = digits();
            count += decimals;
        }
        if (count == 0 || count > kMaxDigits)
            return false;
        value = scaled(mantissa, decimals);
        return true;
    }

    // The same one character at a time, for a reader that collects a token as it goes: takes the
    // token's next character.
    void add(char c) {
        if (const unsigned d = digitOf(c); d < 10) {
            mantissa_ = mantissa_ * 10 + d;
            ++digits_;
            decimals_ += point_;
        } else if (c == '.' && !point_) {
            point_ = true;
        } else {
            other_ = true;
        }
    }
    // The characters taken so far make a plain number.
    bool plain() const { return !other_ && digits_ > 0 && digits_ <= kMaxDigits; }
    // Only when plain().
    double value() const { return scaled(mantissa_, decimals_); }

private:
    static unsigned digitOf(char c) { return static_cast<unsigned char>(c) - unsigned{'0'}; }
    static double scaled(std::uint64_t mantissa, std::size_t decimals) {
        static constexpr double kPow10[kMaxDigits + 1] = {
            1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        // mantissa < 10^15 < 2^63: the signed conversion is exact and the quickest
        return static_cast<double>(static_cast<std::int64_t>(mantissa)) / kPow10[decimals];
    }

    std::uint64_t mantissa_ = 0;
    std::size_t digits_ = 0;
    std::size_t decimals_ = 0; // digits after the "."
    bool point_ = false;
    bool other_ = false;
};

} // namespace kalnor
