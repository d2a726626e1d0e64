// libFuzzer target: arbitrary bytes as a formula, then the number services on what comes out, and
// the evaluator's quick reading of plain numbers against the leading-number conversion.
// Any broken invariant aborts, which libFuzzer reports as a crash with the input saved.
#include "evaluator/evaluator.h"
#include "platform/numbers/numbers.h"
#include "platform/numbers/plainnumber.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using kalnor::CellValue;
using kalnor::Evaluator;

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "evaluator_fuzz: invariant broken: %s\n", what);
        std::abort();
    }
}

bool only(std::string_view s, std::string_view allowed) {
    return s.find_first_not_of(allowed) == std::string_view::npos;
}

// Either untouched, or both flags set by a trap.
void checkFlags(const Evaluator& e) {
    const bool clear = e.FlgErr.empty() && e.ErrMsg.empty();
    const bool set = e.FlgErr == kalnor::kFlagErr && e.ErrMsg == kalnor::kErrorText;
    check(clear || set, "flags are either both untouched or both set");
}

// "" or "ddd" / "d,ddd,ddd": digits grouped by three.
bool groupedByThree(std::string_view s) {
    if (s.empty())
        return true;
    const std::size_t head = s.size() % 4; // digits before the first ","
    if (head == 0)
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const bool comma = i >= head && (i - head) % 4 == 0;
        if (comma ? s[i] != ',' : !(s[i] >= '0' && s[i] <= '9'))
            return false;
    }
    return s[0] != '0';
}

void checkNumberServices(double v) {
    const std::string t = kalnor::platform::NumberToText(v);
    check(!t.empty() && t.size() <= 22, "standard text has 1 to 22 characters");
    check(only(t, "0123456789.-E+"), "standard text uses digits, '.', '-', 'E', '+' only");
    check(t.back() != '.', "standard text never ends with '.'");
    const kalnor::platform::LeadingNumber back = kalnor::platform::LeadingNumberOf(t);
    if (back.overflow) // 15 digits of a value next to the largest double round above it
        check(std::fabs(v) > 1.797693134862315e308, "standard text reads back without overflow");
    else
        check(kalnor::platform::NumberToText(back.value) == t,
              "standard text reads back to itself");

    const std::string g = kalnor::platform::FormatGrouped(v);
    const std::size_t point = g.find('.');
    check(point != std::string::npos && g.find('.', point + 1) == std::string::npos,
          "grouped text has exactly one '.'");
    std::string_view integer(g.data(), point);
    if (!integer.empty() && integer[0] == '-')
        integer.remove_prefix(1);
    check(groupedByThree(integer), "grouped text groups its integer digits by three");
    const std::string_view frac = std::string_view(g).substr(point + 1);
    check(frac.size() <= 6 && only(frac, "0123456789") && (frac.empty() || frac.back() != '0'),
          "grouped text has at most six decimals, no trailing zero");
    std::string plain;
    for (char c : g)
        if (c != ',')
            plain += c;
    const double r = kalnor::platform::LeadingNumberOf(plain).value;
    check(std::fabs(r - v) <= 5.000001e-7 + 1e-14 * std::fabs(v),
          "grouped text is the value rounded to six decimals");
}

bool sameDouble(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// The correctly rounded double of a whole decimal token, read by the standard library: a reference
// of its own, since the leading-number conversion reads plain numbers with the same reader.
bool readsAs(std::string_view token, double value) {
    double x = 0;
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), x);
    return ec == std::errc{} && ptr == token.data() + token.size() && sameDouble(x, value);
}

// Whatever the evaluator reads as a plain number must be the very double the leading-number
// conversion reads from the same characters, and the correctly rounded one.
void checkPlainNumbers(std::string_view bytes) {
    // The bytes as they stand: the run reader on what it takes.
    std::size_t end = 0;
    if (double v = 0; kalnor::PlainNumber::read(bytes, end, v)) {
        const kalnor::platform::LeadingNumber n =
            kalnor::platform::LeadingNumberOf(bytes.substr(0, end));
        check(!n.overflow && n.length == end && sameDouble(v, n.value),
              "a plain number's run reads as its leading number");
        check(readsAs(bytes.substr(0, end), v), "a plain number is the correctly rounded double");
    }

    // Most random bytes are no number at all: the bytes mapped onto the characters of numbers
    // (and a blank, and letters that make an exponent or end a number) give mostly plain ones.
    constexpr std::string_view kNumberBytes = "0123456789.0123456789. eEx";
    std::string token, compact;
    for (unsigned char c : bytes) {
        token += kNumberBytes[c % kNumberBytes.size()];
        if (token.back() != ' ')
            compact += token.back();
    }
    const kalnor::platform::LeadingNumber n = kalnor::platform::LeadingNumberOf(compact);

    kalnor::PlainNumber collected;
    for (char c : compact)
        collected.add(c);
    if (collected.plain())
        check(!n.overflow && sameDouble(collected.value(), n.value),
              "a plain token read as it is collected reads as its leading number");
    end = 0;
    if (double v = 0; kalnor::PlainNumber::read(compact, end, v) && end == compact.size())
        check(collected.plain() && sameDouble(v, collected.value()),
              "both plain-number readers agree on a whole token");

    // The evaluator on the token as a formula, whichever way it takes: blanks are left out, and
    // there is no operator, so all of it is one operand whose value is its leading number.
    Evaluator e;
    e.Text = "=" + token;
    const CellValue v = e.Value();
    if (n.overflow)
        check(v.isEmpty() && e.FlgErr == kalnor::kFlagErr, "an overflowing number is a fault");
    else
        check(v.isNumber() && sameDouble(v.number(), n.value) && e.FlgErr.empty(),
              "a formula of one number reads as its leading number");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    // The bytes as they stand: a constant unless they begin with "=".
    {
        Evaluator e;
        e.Text = bytes;
        const CellValue v = e.Value();
        if (bytes.empty() || bytes[0] != '=') {
            check(v == CellValue::Text(bytes), "a constant is its own value");
            check(e.FlgErr.empty() && e.ErrMsg.empty(), "a constant leaves the flags alone");
        }
    }

    // The bytes as a formula.
    Evaluator e;
    e.Text = "=" + bytes;
    const CellValue v = e.Value();
    checkFlags(e);
    check(!v.isText(), "a formula never gives a Text");
    const std::string flag = e.FlgErr;
    check(e.Value() == v, "two reads of Value give the same result");
    check(e.FlgErr == flag, "a second read reports the same");
    if (v.isNumber()) {
        check(std::isfinite(v.number()), "a Number is finite");
        checkNumberServices(v.number());
    }
    check(v.toText() == (v.isNumber() ? kalnor::platform::NumberToText(v.number()) : std::string()),
          "a value converts to its standard text");

    // The bytes as a token.
    const kalnor::platform::LeadingNumber n = kalnor::platform::LeadingNumberOf(bytes);
    check(std::isfinite(n.value), "a leading number is finite");
    check(!n.overflow || n.value == 0, "an overflow reads as 0");
    checkNumberServices(n.value);

    checkPlainNumbers(bytes);
    return 0;
}
