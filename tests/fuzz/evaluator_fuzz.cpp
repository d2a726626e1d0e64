// libFuzzer target: arbitrary bytes as a formula, then the number services on what comes out.
// Any broken invariant aborts, which libFuzzer reports as a crash with the input saved.
#include "evaluator/evaluator.h"
#include "platform/numbers.h"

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
        check(kalnor::platform::NumberToText(back.value) == t, "standard text reads back to itself");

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
    return 0;
}
