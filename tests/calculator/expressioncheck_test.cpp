#include "calculator/expressioncheck.h"

#include <gtest/gtest.h>

#include <ostream>

namespace kalnor {

void PrintTo(Check c, std::ostream* os) {
    constexpr const char* names[] = {"Passed", "Failed", "FailedFocusText1"};
    *os << names[static_cast<int>(c)];
}

namespace {

TEST(ExpressionCheck, SyntaxTable) {
    constexpr Check ok = Check::Passed, bad = Check::Failed, focus = Check::FailedFocusText1;
    const std::pair<const char*, Check> rows[] = {
        {"", focus}, // "(" before the added ")"
        {"1+2", ok},
        {"(1+2)*3^2", ok},
        {"-(2)", ok},
        {"((1))", ok},
        {"2*-3", ok},
        {"1)+(2", ok}, // only the counts are compared
        {"2(3)", bad}, // "(" after a digit
        {"SIN(1)", bad},
        {"((1+2)", bad},
        {"(1+2))", bad},
        // "+" before the added ")"
        {"2+", focus},
        {"2+*3", focus},
        {"2^/3", focus},
        {"()", focus},
        // the added "(" is an operator's place too
        {"^2", focus},
        {"(2+)", focus},
        // Only what the key filter lets in: a text that came another way may hold more.
        {"1,5", bad},
        {"1 2", bad},
        {"&H10", bad},
        {"2E5", bad},
        {"１+2", bad},
        {"2²", bad},
    };
    for (const auto& [expression, expected] : rows) {
        SCOPED_TRACE(expression);
        EXPECT_EQ(CheckExpression(QString::fromUtf8(expression)), expected);
    }
}

} // namespace
} // namespace kalnor
