#include "evaluator/evaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>

namespace kalnor {

void PrintTo(const CellValue& v, std::ostream* os) {
    switch (v.kind()) {
    case CellValue::Kind::Empty:
        *os << "Empty";
        break;
    case CellValue::Kind::Undefined:
        *os << "Undefined";
        break;
    case CellValue::Kind::Number:
        *os << "Number " << v.number();
        break;
    case CellValue::Kind::Text:
        *os << "Text \"" << v.text() << '"';
        break;
    }
}

namespace {

const CellValue kEmpty = CellValue::Empty();
const CellValue kUndefined = CellValue::Undefined();
CellValue N(double v) {
    return CellValue::Number(v);
}

struct Case {
    std::string text;
    CellValue value;
    bool flags;
};

// Also the test's name in CTest: long formulas are cut short.
std::ostream& operator<<(std::ostream& os, const Case& c) {
    constexpr std::size_t kShown = 40;
    if (c.text.size() <= kShown)
        return os << '"' << c.text << '"';
    return os << '"' << c.text.substr(0, kShown) << "...\" (" << c.text.size() << " bytes)";
}

// Evaluates on a fresh evaluator and checks value and flags.
void expectCase(const Case& c) {
    Evaluator e;
    e.Text = c.text;
    EXPECT_EQ(e.Value(), c.value) << c;
    if (c.flags) {
        EXPECT_EQ(e.FlgErr, kFlagErr) << c;
        EXPECT_EQ(e.ErrMsg, kErrorText) << c;
    } else {
        EXPECT_EQ(e.FlgErr, "") << c;
        EXPECT_EQ(e.ErrMsg, "") << c;
    }
}

class EvaluatorTable : public testing::TestWithParam<Case> {};
TEST_P(EvaluatorTable, ValueAndFlags) {
    expectCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(
    Grammar, EvaluatorTable,
    testing::Values(
        // the basic edge cases
        Case{"=", N(0), false}, Case{"=1+2*3", N(7), false}, Case{"=(1+2)*3", N(9), false},
        Case{"=+5", N(5), false}, Case{"=--5", N(5), false}, Case{"=1 2 + 3", N(15), false},
        Case{"=1e3", N(1000), false}, Case{"=1e-3", N(-2), false}, Case{"=1e+3", N(4), false},
        Case{"=1.5.2", N(1.5), false}, Case{"=&H10", N(16), false}, Case{"=2*/3", N(0), false},
        Case{"=1/0", N(1), true}, Case{"=1/0+5", N(6), true}, Case{"=1/0*5", N(1), true},
        Case{"=(2", kUndefined, false}, Case{"=2)+1", N(2), false}, Case{"=sqr(16)+1", N(5), false},
        Case{"=Sin(0)", N(0), false}, Case{"=FOO(2)", kUndefined, false},
        Case{"=2(3)", kUndefined, false}, Case{"=SQR(-1)", kEmpty, true},
        Case{"=2+SQR(-1)", N(2), true}, Case{"abc", CellValue::Text("abc"), false},
        Case{"", CellValue::Text(""), false},
        // precedence and associativity
        Case{"=-2^2", N(-4), false}, Case{"=2^3^2", N(512), false}, Case{"=2^-1", N(0.5), false},
        Case{"=10-4-3", N(10 - 4 - 3), false}, Case{"=3-(2-4)", N(3 - (2 - 4)), false},
        Case{"=24/4/2", N(24.0 / 4 / 2), false}, Case{"=2*-3", N(-6), false},
        Case{"=-(1+2)*-2", N(6), false}, Case{"=1.5d2", N(150), false},
        Case{" =1", CellValue::Text(" =1"), false}, Case{"=1)+(2", N(1), false},
        // powers as a correctly rounded pow gives them, on every platform
        Case{"=10^-201", N(1e-201), false}, Case{"=10^300", N(1e300), false},
        Case{"=3^-100", N(0x1.6afb1df2eff89p-159), false},
        // blanks and control bytes are skipped everywhere
        Case{"=  s q r ( 1 6 )\t*\n2", N(8), false}, Case{std::string("=1\0+2", 5), N(3), false},
        Case{"=1\x01\x1f"
             "2",
             N(12), false},
        // bytes above 0x7f are ordinary characters, never blanks
        Case{"=1\xff+2", N(3), false},
        Case{"=\xff"
             "1",
             N(0), false},
        Case{"=\xc3\xa9(2)", kUndefined, false}, Case{"=SIN\xa0(0)", kUndefined, false}));

INSTANTIATE_TEST_SUITE_P(
    Functions, EvaluatorTable,
    testing::Values(Case{"=ABS(-2.5)", N(2.5), false}, Case{"=atn(1)", N(std::atan(1.0)), false},
                    Case{"=COS(1)", N(std::cos(1.0)), false},
                    Case{"=EXP(1)", N(std::exp(1.0)), false}, Case{"=INT(-2.5)", N(-3), false},
                    Case{"=INT(2.5)", N(2), false}, Case{"=LOG(10)", N(std::log(10.0)), false},
                    Case{"=SIN(1)", N(std::sin(1.0)), false}, Case{"=SGN(-7)", N(-1), false},
                    Case{"=SGN(0)", N(0), false}, Case{"=SGN(0.1)", N(1), false},
                    Case{"=SQR(2)", N(std::sqrt(2.0)), false},
                    Case{"=TAN(1)", N(std::tan(1.0)), false},
                    Case{"=SQR(SQR(16)+5)*2", N(6), false},
                    // a missing ")" after the argument gives Undefined, no fault
                    Case{"=SQR(4", kUndefined, false}, Case{"=SQR(4+", kUndefined, false},
                    // the argument's operand takes the ")" as its token (reading 0), so the
                    // call itself finds no ")"
                    Case{"=ABS()", kUndefined, false}, Case{"=ABS())", N(0), false},
                    Case{"=sinh(1)", kUndefined, false},
                    // domain faults and results too large
                    Case{"=LOG(0)", kEmpty, true}, Case{"=LOG(-1)", kEmpty, true},
                    Case{"=SQR(-0.5)", kEmpty, true}, Case{"=EXP(710)", kEmpty, true},
                    Case{"=3*EXP(1000)", N(3), true}));

INSTANTIATE_TEST_SUITE_P(
    UndefinedAndEmpty, EvaluatorTable,
    testing::Values(
        // FOO() is Undefined with its ")" consumed, so every operator gets to see it.
        Case{"=FOO()+1", kUndefined, false}, Case{"=1-FOO()", kUndefined, false},
        Case{"=FOO()*0", kUndefined, false}, Case{"=FOO()/0", kUndefined, false},
        Case{"=0/FOO()", kUndefined, false}, Case{"=FOO()^0", kUndefined, false},
        Case{"=0^FOO()", kUndefined, false}, Case{"=-FOO()", kUndefined, false},
        Case{"=ABS(FOO())", kUndefined, false}, Case{"=INT(FOO())", kUndefined, false},
        Case{"=(FOO())", kUndefined, false},
        // the other functions need a number
        Case{"=SIN(FOO())", kEmpty, true}, Case{"=1+SGN(FOO())", N(1), true},
        Case{"=5*EXP(FOO())", N(5), true},
        // The product inside the parentheses traps SQR's fault with Empty, leaving Cur on SQR's
        // ")"; the parentheses take that one as theirs, and reading goes on after it. Empty then
        // acts as 0.
        Case{"=(SQR(-1)*5)*3", N(0), true}, Case{"=(SQR(-1)+2)*3", N(2), true},
        Case{"=-(SQR(-1))", N(0), true}, Case{"=2^(SQR(-1))", N(1), true},
        Case{"=COS((SQR(-1)))", N(1), true}, Case{"=LOG((SQR(-1)))", kEmpty, true},
        // the outer ")" is left over and ends the formula
        Case{"=(SQR(-1))*3", kEmpty, true}, Case{"=(SQR(-1))+2", kEmpty, true},
        Case{"=(SQR(-1))^2", kEmpty, true},
        // 7 divided by Empty is a division by zero: the outer product ends with 7
        Case{"=7/(SQR(-1))", N(7), true}));

INSTANTIATE_TEST_SUITE_P(
    Trap, EvaluatorTable,
    testing::Values(
        // the innermost product traps; the enclosing one goes on with its value
        Case{"=2*(3+1/0)", N(8), true}, Case{"=1+2*3/0+4", N(11), true},
        Case{"=3+2^(1/0)", N(5), true}, Case{"=2*SQR(-4)+1", N(2), true},
        Case{"=10-(SQR(-4)*9)", N(10), true},
        // reading goes on where the fault left off: here at "*7" inside the parentheses,
        // so the ")" is missing
        Case{"=2*(1/0*7+1)", kUndefined, true},
        // power faults
        Case{"=(-8)^(1/3)+1", N(1), true}, Case{"=0^-1", kEmpty, true},
        Case{"=(-8)^3", N(-512), false}, Case{"=0^0", N(1), false}, Case{"=2^1024", kEmpty, true},
        Case{"=4*2^1023", N(4), true},
        // overflow: in a product, in a nested sum, at the outermost level, in a number
        Case{"=1e308*10", N(1e308), true}, Case{"=2*(1e308+1e308)", N(2), true},
        Case{"=(1e308+1e308)*2", kEmpty, true}, Case{"=1e308+1e308+5", N(1e308), true},
        Case{"=-1e308-1e308", N(-1e308), true}, Case{"=1e400", kEmpty, true},
        Case{"=1+1e400", N(1), true}, Case{"=1+&H" + std::string(300, 'F'), N(1), true},
        // underflow is no fault: a number or a result too small for a double is 0
        Case{"=." + std::string(400, '0') + "1", N(0), false}, Case{"=1/1e300/1e300", N(0), false},
        Case{"=(1/1e300)^2", N(0), false}));

// A plain number (at most 15 digits and one ".") is read in a quicker way than other tokens; the
// value must be the one the leading-number conversion gives, whichever way the token takes.
INSTANTIATE_TEST_SUITE_P(
    Numbers, EvaluatorTable,
    testing::Values(
        Case{"=123.456", N(123.456), false}, Case{"=0.1+0.2", N(0.1 + 0.2), false},
        Case{"=.5*4", N(2), false}, Case{"=5.*2", N(10), false},
        Case{"=999999999999999+1", N(1e15), false},
        Case{"=0.00000000000001", N(0.00000000000001), false},
        // 16 digits: their integer is beyond 2^53, so dividing it would round twice
        Case{"=974185863668606.5", N(974185863668606.5), false},
        Case{"=0.000000000000001", N(0.000000000000001), false},
        Case{"=00000000000000012", N(12), false},
        // blanks after a number, and inside one (the same token with its blanks left out)
        Case{"=1 + 2", N(3), false}, Case{"=12 \t ^ 2", N(144), false},
        Case{"=1 2.5 + 1", N(13.5), false},
        Case{"=97418586366860 6.5", N(974185863668606.5), false},
        // what follows a number can make it another token
        Case{"=12abc+1", N(13), false}, Case{"=2.5e1*2", N(50), false},
        Case{"=1.5.2+1", N(2.5), false}, Case{"=2 (3)", kUndefined, false},
        Case{"=1 2(3)", kUndefined, false}, Case{"=2(3)+1", kUndefined, false}));

TEST(Evaluator, FlagsStayUntilTheHostClearsThem) {
    Evaluator e;
    e.Text = "=1/0";
    e.Value();
    e.Text = "=1+1";
    EXPECT_EQ(e.Value(), N(2));
    EXPECT_EQ(e.FlgErr, kFlagErr);
    EXPECT_EQ(e.ErrMsg, kErrorText);

    e.FlgErr = kFlagNonErr;
    EXPECT_EQ(e.Value(), N(2));
    EXPECT_EQ(e.FlgErr, kFlagNonErr);
    e.Text = "abc"; // a constant leaves the flags alone
    e.Value();
    EXPECT_EQ(e.FlgErr, kFlagNonErr);
}

TEST(Evaluator, EveryReadEvaluatesAfresh) {
    Evaluator e;
    e.Text = "=2*(3";
    EXPECT_EQ(e.Value(), kUndefined);
    EXPECT_EQ(e.Value(), kUndefined);
    e.Text += ")";
    EXPECT_EQ(e.Value(), N(6));
    e.Text = "=1/0";
    EXPECT_EQ(e.Value(), N(1));
    e.FlgErr.clear();
    EXPECT_EQ(e.Value(), N(1));
    EXPECT_EQ(e.FlgErr, kFlagErr);
}

TEST(Evaluator, LongFlatSumIsExact) {
    std::string text = "=";
    for (int i = 0; i < 1'000'000; ++i)
        text += i ? "+1" : "1";
    Evaluator e;
    e.Text = text;
    EXPECT_EQ(e.Value(), N(1e6));
    EXPECT_EQ(e.FlgErr, "");
}

std::string repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(Evaluator, NestingUpToTheBoundEvaluates) {
    const std::size_t n = kMaxNesting;
    expectCase({"=" + repeat("(", n) + "2" + repeat(")", n), N(2), false});
    expectCase({"=" + repeat("-", n) + "2", N(2), false}); // an even count
    expectCase({"=" + repeat("1^", n) + "2", N(1), false});
    // n - 1 arguments and a leading minus
    expectCase({"=" + repeat("ABS(", n - 1) + "-2" + repeat(")", n - 1), N(2), false});
}

TEST(Evaluator, NestingBeyondTheBoundIsAFault) {
    const std::size_t n = kMaxNesting + 1;
    expectCase({"=" + repeat("(", n) + "2" + repeat(")", n), kUndefined, true});
    expectCase({"=" + repeat("-", n) + "2", kEmpty, true});
    // reading goes on just after the refused opener: here one more "-", which subtracts 2
    expectCase({"=" + repeat("-", n + 1) + "2", N(-2), true});
    expectCase({"=5+" + repeat("1^", n) + "2", N(5), true});
    expectCase({"=" + repeat("ABS(", n - 1) + "-2" + repeat(")", n - 1), kUndefined, true});
}

// A pasted text of a million openers must not overflow the stack.
TEST(Evaluator, MillionOpenersDoNotCrash) {
    for (const char* opener : {"(", "-", "2^", "SIN(", "+(", "-("}) {
        Evaluator e;
        e.Text = "=" + repeat(opener, 1'000'000) + "1";
        const CellValue v = e.Value();
        EXPECT_TRUE(!v.isNumber() || std::isfinite(v.number())) << opener;
        EXPECT_EQ(e.FlgErr, kFlagErr) << opener;
        EXPECT_EQ(e.ErrMsg, kErrorText) << opener;
    }
}

// "-+" looks deep but is flat: the "+" is an operand's token (0), the next "-" subtracts.
TEST(Evaluator, MillionSignPairsAreAFlatSum) {
    Evaluator e;
    e.Text = "=" + repeat("-+", 1'000'000) + "1";
    EXPECT_EQ(e.Value(), N(-1));
    EXPECT_EQ(e.FlgErr, "");
}

// At the bound every further operand faults; a long run of them must stay cheap.
TEST(Evaluator, ManyFaultsAtTheBound) {
    Evaluator e;
    // each "+-": the "-" is refused, and reading goes on at the next "+"
    e.Text = "=" + repeat("(", kMaxNesting) + "1" + repeat("+-", 300'000) + "+2";
    e.Text += repeat(")", kMaxNesting);
    EXPECT_EQ(e.Value(), N(3));
    EXPECT_EQ(e.FlgErr, kFlagErr);
}

} // namespace
} // namespace kalnor
