/*
 * Checks the number routines against tables of exact results: a double to text, the number at the
 * start of a text, grouped formatting and powers. The reader reports a value, the length it used
 * and an overflow flag, and the tests look at all three, since a caller needs the length to know
 * where the number ended. Table rows compare for exact equality, with no tolerance. Two tests go
 * beyond tables: random short decimals are read against std::from_chars, and powers of ten are
 * held against their literals.
 */
#include "platform/numbers/numbers.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

namespace kalnor::platform {
namespace {

// Texts carry at most 15 significant digits with trailing zeros dropped. 0.1 + 0.2 is
// 0.30000000000000004 as a double, and its first 15 digits leave "0.3". Negative zero loses its
// sign, and an exponent has at least two digits.
TEST(NumberToText, Table) {
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {1, "1"},
        {-2.5, "-2.5"},
        {100, "100"},
        {123.456, "123.456"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {2.0 / 3, "0.666666666666667"},
        {-1.0 / 3, "-0.333333333333333"},
        // the switch to exponent form: decimal exponent below -4 or at least 15
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {0.00001, "1E-05"},
        {1.5e-7, "1.5E-07"},
        {-1.5e-7, "-1.5E-07"},
        {100000000000000.0, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {1e15, "1E+15"},
        {999999999999999.9, "1E+15"}, // rounds up to 16 digits, so the exponent is 15
        {123456789012345678.0, "1.23456789012346E+17"},
        {1e20, "1E+20"},
        {-1e20, "-1E+20"},
        {1e100, "1E+100"},
        {std::numeric_limits<double>::max(), "1.79769313486232E+308"},
        {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberToText(c.value), c.text) << c.text;
}

TEST(LeadingNumberOf, Table) {
    struct Case {
        const char* token;
        double value;
        // Zero when the token starts with no number, which tells "abc" from a real "0".
        std::size_t length; // what the number takes of the token
    };
    // An exponent counts only with digits behind it, so "1e+" takes one character, while "1.5E3.4"
    // stops at the second point after five and gives 1500. A value too small for a double reads as
    // zero without overflow. Hexadecimal and octal are unsigned, so "&HFFFFFFFF" is 4294967295 and
    // not -1, and a sign before the & is no number.
    const Case cases[] = {
        {"", 0, 0},
        {"abc", 0, 0},
        {"12", 12, 2},
        {"-12", -12, 3},
        {"+5", 5, 2},
        {"--5", 0, 0},
        {".5", 0.5, 2},
        {"-.5", -0.5, 3},
        {"5.", 5, 2},
        {".", 0, 0},
        {"-", 0, 0},
        {"1.5.2", 1.5, 3},
        {"12abc", 12, 2},
        {"1e3", 1000, 3},
        {"1E-3", 0.001, 4},
        {"2.5e+2", 250, 6},
        {"1d3", 1000, 3},
        {"1D-3", 0.001, 4},
        {"2.5d+2x", 250, 6},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"1ex", 1, 1},
        {"1.5E3.4", 1500, 5},
        {"1e-400", 0, 6},
        {"0e99999", 0, 7},
        {"0.1e-5000", 0, 9},
        {"&H10", 16, 4},
        {"&hff", 255, 4},
        {"&HFFFFFFFF", 4294967295.0, 10},
        {"&H7FFFFFFF1", 34359738353.0, 11},
        {"&H1FFFFFFFFFFFFFFFF", 36893488147419103232.0, 19}, // 2^65 - 1, rounded
        {"&H", 0, 0},
        {"&HG", 0, 0},
        {"&H1G", 1, 3},
        {"&O17", 15, 4},
        {"&o777", 511, 5},
        {"&O8", 0, 0},
        {"&O78", 7, 3},
        {"&X1", 0, 0},
        {"-&H10", 0, 0},
    };
    for (const Case& c : cases) {
        LeadingNumber n = LeadingNumberOf(c.token);
        EXPECT_EQ(n.value, c.value) << c.token;
        EXPECT_FALSE(n.overflow) << c.token;
        EXPECT_EQ(n.length, c.length) << c.token;
    }
}

// Short decimals take a quicker path than the rest; both must read the same double.
TEST(LeadingNumberOf, ShortDecimalsReadCorrectlyRounded) {
    // A fixed seed gives the same tokens on each run, so a failure can be repeated.
    std::mt19937 random(12345);
    for (int n = 0; n < 200'000; ++n) {
        // From 1 to 15 digits: taken as a whole number they stay below 2^53, which a double holds
        // exactly.
        const int digits = 1 + static_cast<int>(random() % 15);
        std::string number;
        for (int i = 0; i < digits; ++i)
            number += static_cast<char>('0' + random() % 10);
        // Three numbers in four get a point, anywhere from before the first digit to after the
        // last, so ".5" and "5." both occur.
        if (random() % 4 != 0)
            number.insert(random() % (number.size() + 1), 1, '.');
        double expected = 0;
        // from_chars rounds correctly and ignores the locale, but accepts no leading plus. It is
        // therefore given the bare digits, and the sign is applied afterwards.
        std::from_chars(number.data(), number.data() + number.size(), expected);
        const char* sign = random() % 3 == 0 ? "-" : random() % 2 ? "+" : "";
        if (*sign == '-')
            expected = -expected;
        // Half the tokens end in a letter, which must change neither the value nor the length.
        const std::string token = sign + number + (random() % 2 ? "x" : "");
        const LeadingNumber read = LeadingNumberOf(token);
        const double v = read.value;
        ASSERT_EQ(v, expected) << token;
        ASSERT_EQ(read.length, std::strlen(sign) + number.size()) << token;
        // 0.0 == -0.0 is true, so the equality above would miss a lost sign; "-0" has to read as
        // negative zero.
        ASSERT_EQ(std::signbit(v), std::signbit(expected)) << token;
    }
}

// An overflowing number still uses up its whole token but has the value 0. The long digit strings
// overflow by size alone: 300 hexadecimal F's and 400 octal 7's both come to nearly 2^1200, past
// the double limit of 2^1024. One exponent is itself too large for a signed 64-bit integer.
TEST(LeadingNumberOf, OverflowIsReportedNotInfinity) {
    const std::string cases[] = {
        "1e400",
        "-1e400",
        "1.8e308",
        "1D309",
        "1e99999999999999999999",
        "1" + std::string(400, '0'),
        "&H" + std::string(300, 'F'),
        "&O" + std::string(400, '7'),
    };
    for (const std::string& t : cases) {
        LeadingNumber n = LeadingNumberOf(t);
        EXPECT_TRUE(n.overflow) << t;
        EXPECT_EQ(n.value, 0) << t;
        EXPECT_EQ(n.length, t.size()) << t;
    }
    // The largest finite double is the last value that must still be accepted.
    EXPECT_FALSE(LeadingNumberOf("1.7976931348623157e308").overflow);
}

// Texts are compared, not doubles: 1.0 / 3 is cut to 15 digits, so it reads back as a slightly
// different double that must give the same text again.
TEST(LeadingNumberOf, RoundTripsTheStandardText) {
    for (double v : {0.1, -2.5, 1.0 / 3, 1e20, 1.5e-7, 123456789012345.0}) {
        const std::string text = NumberToText(v);
        EXPECT_EQ(NumberToText(LeadingNumberOf(text).value), text);
    }
}

TEST(FormatGrouped, Table) {
    struct Case {
        double value;
        const char* text;
    };
    // At most six decimals, no zero before the point, and the point itself stays even with nothing
    // after it, so 0 is ".". The limit of 15 significant digits comes on top: 1234567890123.456789
    // has 13 digits before the point, which leaves two after it, ".46".
    const Case cases[] = {
        {1234, "1,234."},
        {1234.5, "1,234.5"},
        {0.5, ".5"},
        {-1234567, "-1,234,567."},
        {0, "."},
        {-0.0, "."},
        {2.0000001, "2."},
        {12345678901, "12,345,678,901."},
        {999, "999."},
        {1000, "1,000."},
        {100000, "100,000."},
        {0.1 + 0.2, ".3"},
        {1.0 / 3, ".333333"},
        {2.0 / 3, ".666667"},
        {-2.0 / 3, "-.666667"},
        {123456.123456789, "123,456.123457"},
        // half away from zero, on the decimal digits (0.0000005 is a little less in binary)
        {0.0000005, ".000001"},
        {-0.0000005, "-.000001"},
        {0.0000004, "."},
        {1.0000005, "1.000001"},
        {1.2345675, "1.234568"},
        {0.9999995, "1."},
        {999999.9999999, "1,000,000."},
        // a value that rounds to zero has no sign
        {-0.0000001, "."},
        {-1e-300, "."},
        // beyond 15 significant digits: those digits, then zeros
        {-1e20, "-100,000,000,000,000,000,000."},
        {12345678901234567890.0, "12,345,678,901,234,600,000."},
        {1234567890123.456789, "1,234,567,890,123.46"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatGrouped(c.value), c.text) << c.text;
}

// Results beyond the double range, and zero to a negative power, come back as infinity.
TEST(Power, Table) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x, y, power;
    } cases[] = {
        {2, 10, 1024}, {2, -1, 0.5}, {-2, 3, -8},    {9, 0.5, 3}, {3, -100, 0x1.6afb1df2eff89p-159},
        {0, 0, 1},     {0, -1, inf}, {10, 400, inf},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Power(c.x, c.y), c.power) << c.x << "^" << c.y;
    // 1.0 / 3 is not exactly a third, so this is a negative base with a fractional exponent, which
    // has no real result, rather than the cube root -2.
    EXPECT_TRUE(std::isnan(Power(-8, 1.0 / 3)));
}

// The powers of ten within one unit in the last place of their decimal literals: a C library's
// pow that is off further shows 10^-201 as 1.00000000000002E-201.
TEST(Power, PowersOfTenAreTheirLiteralsToTheLastPlace) {
    // The whole range in which a power of ten is a normal double: 1e-308 is already subnormal and
    // 1e309 overflows.
    for (int k = -307; k <= 308; ++k) {
        const std::string literal = "1e" + std::to_string(k);
        const double exact = std::strtod(literal.c_str(), nullptr);
        const double power = Power(10, k);
        // Accepts the literal and its two neighbouring doubles. For k = 308 the bound 2 * exact is
        // infinity, which still serves, as nextafter uses it just for the direction.
        EXPECT_TRUE(power == exact || power == std::nextafter(exact, 0.0) ||
                    power == std::nextafter(exact, 2 * exact))
            << literal << ": " << std::setprecision(17) << power;
    }
}

} // namespace
} // namespace kalnor::platform
