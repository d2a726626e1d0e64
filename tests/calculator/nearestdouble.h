#pragma once
// The exact reference for reading a decimal number: the double nearest to it (ties to even), found
// by exact integer arithmetic, so that it owes nothing to the strtod or from_chars of the system
// under test.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace kalnor::test {

// A non-negative integer of any size, just what the comparison needs.
class BigNumber {
public:
    explicit BigNumber(std::uint64_t v = 0) {
        for (; v != 0; v >>= 32)
            limbs_.push_back(static_cast<std::uint32_t>(v));
    }
    BigNumber& times(std::uint32_t m) {
        std::uint64_t carry = 0;
        for (std::uint32_t& l : limbs_) {
            carry += std::uint64_t{l} * m;
            l = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        if (carry != 0)
            limbs_.push_back(static_cast<std::uint32_t>(carry));
        return *this;
    }
    BigNumber& timesTenTo(long long n) {
        static constexpr std::uint32_t kPowers[] = {
            1, 10, 100, 1'000, 10'000, 100'000, 1'000'000, 10'000'000, 100'000'000, 1'000'000'000};
        for (; n > 0; n -= 9)
            times(kPowers[std::min(n, 9LL)]);
        return *this;
    }
    BigNumber& shifted(long long bits) {
        for (; bits > 0; bits -= 31)
            times(std::uint32_t{1} << std::min(bits, 31LL));
        return *this;
    }
    BigNumber& plus(const BigNumber& o) {
        limbs_.resize(std::max(limbs_.size(), o.limbs_.size()) + 1);
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            carry += std::uint64_t{limbs_[i]} + (i < o.limbs_.size() ? o.limbs_[i] : 0);
            limbs_[i] = static_cast<std::uint32_t>(carry);
            carry >>= 32;
        }
        while (!limbs_.empty() && limbs_.back() == 0)
            limbs_.pop_back();
        return *this;
    }
    friend int compare(const BigNumber& a, const BigNumber& b) {
        if (a.limbs_.size() != b.limbs_.size())
            return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i])
                return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

private:
    std::vector<std::uint32_t> limbs_; // least significant first
};

// A finite double >= 0, or +infinity as 2^1024, in units of 2^-1074 (the smallest subnormal).
inline BigNumber InSmallestUnits(double v) {
    if (std::isinf(v))
        return BigNumber(1).shifted(1024 + 1074);
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const auto field = static_cast<long long>(bits >> 52 & 0x7ff);
    const std::uint64_t significand = bits & ((std::uint64_t{1} << 52) - 1);
    if (field == 0)
        return BigNumber(significand);
    return BigNumber(significand | std::uint64_t{1} << 52).shifted(field - 1);
}

// The double nearest to a decimal number as kalnor writes one ("-1.5E-07", "0.25", "123"):
// nothing when it is too large for a double.
inline std::optional<double> NearestDouble(std::string_view text) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    // text = digits * 10^scale
    BigNumber digits;
    long long scale = 0;
    bool point = false;
    std::size_t i = 0;
    for (; i < text.size() && text[i] != 'E' && text[i] != 'e'; ++i) {
        if (text[i] == '.') {
            point = true;
            continue;
        }
        digits.times(10).plus(BigNumber(static_cast<std::uint64_t>(text[i] - '0')));
        scale -= point ? 1 : 0;
    }
    if (i < text.size()) {
        int exponent = 0;
        const char* from = text.data() + i + 1;
        from += *from == '+' ? 1 : 0;
        std::from_chars(from, text.data() + text.size(), exponent);
        scale += exponent;
    }
    // 2 * text in units of 2^-1074, against the sums of neighbouring doubles (twice the midpoints
    // between them), both sides made integers.
    const BigNumber& twiceText = digits.shifted(1 + 1074).timesTenTo(std::max(scale, 0LL));
    const auto twiceMidpoint = [&](double a, double b) {
        return InSmallestUnits(a).plus(InSmallestUnits(b)).timesTenTo(std::max(-scale, 0LL));
    };
    // A first guess, then the exact comparisons decide.
    double v = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), v).ec != std::errc())
        v = scale > 0 ? std::numeric_limits<double>::max() : 0; // out of range either way
    const auto even = [](double x) { return (std::bit_cast<std::uint64_t>(x) & 1) == 0; };
    constexpr double kInf = std::numeric_limits<double>::infinity();
    for (;;) {
        const double up = std::nextafter(v, kInf);
        const int above = compare(twiceText, twiceMidpoint(v, up));
        if (above > 0 || (above == 0 && !even(v))) {
            if (std::isinf(up))
                return std::nullopt;
            v = up;
            continue;
        }
        if (v > 0) {
            const double down = std::nextafter(v, 0.0);
            const int below = compare(twiceText, twiceMidpoint(down, v));
            if (below < 0 || (below == 0 && !even(v))) {
                v = down;
                continue;
            }
        }
        return negative ? -v : v;
    }
}

} // namespace kalnor::test
