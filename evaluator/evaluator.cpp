#include "evaluator/evaluator.h"

#include "platform/numbers/numbers.h"
#include "platform/numbers/plainnumber.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

namespace kalnor {

// A CellValue without Text (a formula never gives one), cheap to pass and return: the grammar
// computes with it and Value turns the last one into a CellValue. Empty and Undefined carry the
// number 0, so Empty acts as 0 without a test.
struct Scalar {
    CellValue::Kind kind = CellValue::Kind::Empty;
    double number = 0;
};

namespace {

using Kind = CellValue::Kind;

constexpr Scalar kUndefined{Kind::Undefined, 0};

constexpr Scalar number(double v) {
    return {Kind::Number, v};
}

// What a byte does while a token is collected: skipped as a blank (code 32 and below), ends the
// token as "(" or as one of the other six operators "+-*/^)", or belongs to it.
enum class ByteRole : std::uint8_t { Part, Blank, Operator, Open };
constexpr std::array<ByteRole, 256> kByteRole = [] {
    std::array<ByteRole, 256> t{};
    for (int c = 0; c <= ' '; ++c)
        t[static_cast<std::size_t>(c)] = ByteRole::Blank;
    for (unsigned char c : std::string_view("+-*/^)"))
        t[c] = ByteRole::Operator;
    t['('] = ByteRole::Open;
    return t;
}();

ByteRole roleOf(char c) {
    return kByteRole[static_cast<unsigned char>(c)];
}

bool endsToken(ByteRole r) {
    return r == ByteRole::Operator || r == ByteRole::Open;
}

// The short path of ParsePower for the common operand: a plain number at text[i], no blank
// inside, then blanks only up to an operator other than "(" or the end. True, with its value and
// i moved to that operator (or the end); false, with i unchanged, for anything else.
bool shortNumber(std::string_view text, std::size_t& i, double& value) {
    const std::size_t n = text.size();
    std::size_t j = i;
    if (!PlainNumber::read(text, j, value))
        return false;
    if (j < n && roleOf(text[j]) != ByteRole::Operator) {
        while (j < n && roleOf(text[j]) == ByteRole::Blank)
            ++j;
        if (j < n && roleOf(text[j]) != ByteRole::Operator)
            return false;
    }
    i = j;
    return true;
}

enum class Function { None, Abs, Atn, Cos, Exp, Int, Log, Sin, Sgn, Sqr, Tan };

// A three-letter name as one number, upper-cased: clearing bit 5 upper-cases ASCII letters and
// never turns another byte into a letter.
constexpr std::uint32_t nameKey(std::string_view name) {
    std::uint32_t key = 0;
    for (char c : name)
        key = key << 8 | (static_cast<std::uint8_t>(c) & 0xDFu);
    return key;
}

// Case-insensitive lookup of a function name, without building an upper-cased copy.
Function lookup(std::string_view name) {
    if (name.size() != 3)
        return Function::None;
    static constexpr std::pair<std::uint32_t, Function> kTable[] = {
        {nameKey("ABS"), Function::Abs}, {nameKey("ATN"), Function::Atn},
        {nameKey("COS"), Function::Cos}, {nameKey("EXP"), Function::Exp},
        {nameKey("INT"), Function::Int}, {nameKey("LOG"), Function::Log},
        {nameKey("SIN"), Function::Sin}, {nameKey("SGN"), Function::Sgn},
        {nameKey("SQR"), Function::Sqr}, {nameKey("TAN"), Function::Tan},
    };
    const std::uint32_t key = nameKey(name);
    for (const auto& [k, f] : kTable)
        if (k == key)
            return f;
    return Function::None;
}

// A step's result is a fault when it is not a finite number. Every fault of the arithmetic and
// the functions ends up so: division by zero, zero to a negative power and overflow give an
// infinity, a negative base with a non-integer exponent and a logarithm or square root outside
// its domain give NaN.
bool isFault(Scalar r) {
    return r.kind == Kind::Number && !std::isfinite(r.number);
}

constexpr Scalar kFault = number(std::numeric_limits<double>::quiet_NaN());

Scalar arith(char op, Scalar a, Scalar b) {
    if (a.kind == Kind::Undefined || b.kind == Kind::Undefined)
        return kUndefined;
    const double x = a.number, y = b.number;
    switch (op) {
    case '+':
        return number(x + y);
    case '-':
        return number(x - y);
    case '*':
        return number(x * y);
    case '/':
        return number(x / y);
    default: // '^'
        return number(platform::Power(x, y));
    }
}

Scalar apply(Function f, Scalar arg) {
    if (arg.kind == Kind::Undefined) {
        if (f == Function::Abs || f == Function::Int)
            return arg;
        return kFault; // the other functions need a number
    }
    const double x = arg.number;
    switch (f) {
    case Function::Abs:
        return number(std::fabs(x));
    case Function::Atn:
        return number(std::atan(x));
    case Function::Cos:
        return number(std::cos(x));
    case Function::Exp:
        return number(std::exp(x));
    case Function::Int:
        return number(std::floor(x));
    case Function::Log:
        return number(std::log(x));
    case Function::Sin:
        return number(std::sin(x));
    case Function::Sgn:
        return number(x > 0 ? 1 : x < 0 ? -1 : 0);
    case Function::Sqr:
        return number(std::sqrt(x));
    case Function::Tan:
        return number(std::tan(x));
    case Function::None:
        break;
    }
    return kUndefined;
}

// One more level of nesting for the lifetime of the guard; refused (ok() false) beyond
// kMaxNesting, so that no text can recurse deeper than that.
class NestingLevel {
public:
    explicit NestingLevel(std::size_t& depth) : depth_(depth), ok_(depth < kMaxNesting) {
        if (ok_)
            ++depth_;
    }
    ~NestingLevel() {
        if (ok_)
            --depth_;
    }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;
    bool ok() const { return ok_; }

private:
    std::size_t& depth_;
    bool ok_;
};

} // namespace

// The steps the grammar functions share. Members of the evaluator's own (so they reach its state),
// kept out of its header.
struct Evaluator::Steps {
    static void moveTo(Evaluator& e, std::size_t index);
    static Scalar raise(Evaluator& e);
    static Scalar trap(Evaluator& e, Scalar v);
    static Scalar productSteps(Evaluator& e, Scalar v);
    static Scalar innerPower(Evaluator& e);
    static Scalar innerSum(Evaluator& e);
    static std::string_view collectToken(Evaluator& e, PlainNumber& number);
    static std::string_view compacted(Evaluator& e, std::string_view span);
    static Scalar functionCall(Evaluator& e, std::string_view name);
};

// Makes text[index] (0-based) the current byte, or the end.
void Evaluator::Steps::moveTo(Evaluator& e, std::size_t index) {
    e.Pos = index + 1;
    e.Cur = index < e.Text.size() ? static_cast<unsigned char>(e.Text[index]) : kNoChar;
}

// Starts a fault: every grammar function returns at once until the innermost ParseProduct
// traps it.
Scalar Evaluator::Steps::raise(Evaluator& e) {
    e.faulted_ = true;
    return {};
}

// The trap of a ParseProduct: reports the fault and ends that product with v.
Scalar Evaluator::Steps::trap(Evaluator& e, Scalar v) {
    e.faulted_ = false;
    e.FlgErr = kFlagErr;
    e.ErrMsg = kErrorText;
    return v;
}

// The steps "*" power and "/" power of a product whose first power is v; ParseProduct's trap.
Scalar Evaluator::Steps::productSteps(Evaluator& e, Scalar v) {
    while (e.Cur == '*' || e.Cur == '/') {
        const char op = static_cast<char>(e.Cur);
        e.NextChar();
        const Scalar w = e.ParsePower();
        if (e.faulted_)
            return trap(e, v);
        const Scalar r = arith(op, v, w);
        if (isFault(r))
            return trap(e, v);
        v = r;
    }
    return v;
}

// The power after a leading "-" or a "^", one nesting level deeper.
Scalar Evaluator::Steps::innerPower(Evaluator& e) {
    e.NextChar();
    const NestingLevel level(e.depth_);
    if (!level.ok())
        return raise(e);
    return e.ParsePower();
}

// The sum after the "(" of parentheses or of a function's argument, one nesting level deeper.
Scalar Evaluator::Steps::innerSum(Evaluator& e) {
    e.NextChar();
    const NestingLevel level(e.depth_);
    if (!level.ok())
        return raise(e);
    return e.ParseSum();
}

// The characters from Cur up to one of "+-*/^()" or the end, the first always taken, with
// the skipped blanks left out; number reads them as they pass. Leaves Pos and Cur as NextChar
// would after the last one. A view into Text unless blanks had to be removed.
inline std::string_view Evaluator::Steps::collectToken(Evaluator& e, PlainNumber& number) {
    if (e.Cur == kNoChar)
        return {};
    const char* const text = e.Text.data();
    const std::size_t n = e.Text.size();
    PlainNumber read;                    // a local, so that it stays in registers
    const std::size_t start = e.Pos - 1; // 0-based index of Cur
    std::size_t i = start;
    std::string_view span;
    bool gaps = false; // blanks inside the token
    for (;;) {
        read.add(text[i]);
        ++i;
        if (i < n && roleOf(text[i]) == ByteRole::Part)
            continue; // the common case: the next byte belongs to the token
        const std::size_t end = i;
        while (i < n && roleOf(text[i]) == ByteRole::Blank)
            ++i;
        if (i == n || endsToken(roleOf(text[i]))) {
            span = std::string_view(text + start, end - start);
            break;
        }
        gaps = true;
    }
    moveTo(e, i);
    number = read;
    return gaps ? compacted(e, span) : span;
}

// A token's bytes without its blanks.
std::string_view Evaluator::Steps::compacted(Evaluator& e, std::string_view span) {
    e.scratch_.clear();
    for (char c : span)
        if (roleOf(c) != ByteRole::Blank)
            e.scratch_ += c;
    return e.scratch_;
}

// The rest of an operand whose token stands before a "(": the function it names applied to
// the argument, or Undefined for a name outside the table (whose argument is not read).
inline Scalar Evaluator::Steps::functionCall(Evaluator& e, std::string_view name) {
    const Function f = lookup(name);
    Scalar v = kUndefined;
    if (f == Function::None) {
        e.NextChar();
    } else {
        const Scalar arg = innerSum(e);
        if (e.faulted_)
            return arg;
        v = apply(f, arg);
        if (isFault(v))
            return raise(e);
    }
    if (e.Cur != ')')
        return kUndefined;
    e.NextChar();
    return v;
}

CellValue Evaluator::Value() {
    if (Text.empty() || Text[0] != '=')
        return CellValue::Text(Text);
    Pos = 1;
    depth_ = 0;
    faulted_ = false;
    NextChar();
    const Scalar v = ParseSum();
    faulted_ = false;
    switch (v.kind) {
    case Kind::Number:
        return CellValue::Number(v.number);
    case Kind::Undefined:
        return CellValue::Undefined();
    default:
        return CellValue::Empty();
    }
}

// Moves to the next byte above the blank (code 32); Cur is kNoChar past the end.
void Evaluator::NextChar() {
    const std::size_t n = Text.size();
    do {
        ++Pos;
        Cur = Pos <= n ? static_cast<unsigned char>(Text[Pos - 1]) : kNoChar;
    } while (Cur != kNoChar && Cur <= ' ');
}

// sum := product { ("+" | "-") product }
Scalar Evaluator::ParseSum() {
    Scalar v = ParseProduct();
    while (Cur == '+' || Cur == '-') {
        const char op = static_cast<char>(Cur);
        NextChar();
        const Scalar w = ParseProduct();
        const Scalar r = arith(op, v, w);
        if (isFault(r)) {
            // A nested sum (in parentheses or an argument) lies inside some ParseProduct; only
            // the outermost one, at nesting level 0, has none: it traps here, with the sum
            // before this step.
            if (depth_ > 0)
                return Steps::raise(*this);
            return Steps::trap(*this, v);
        }
        v = r;
    }
    return v;
}

// product := power { ("*" | "/") power }, holding the fault trap
Scalar Evaluator::ParseProduct() {
    const Scalar v = ParsePower();
    if (faulted_)
        return Steps::trap(*this, {});
    if (Cur != '*' && Cur != '/')
        return v; // the common case, kept short: a product of one power
    return Steps::productSteps(*this, v);
}

// power := ( "-" power | primary ) { "^" power }
Scalar Evaluator::ParsePower() {
    Scalar v;
    std::size_t end = Pos - 1;
    if (double x = 0; shortNumber(Text, end, x)) {
        // the short path: all of the operand read at once, as ParsePrimary would read it
        Steps::moveTo(*this, end);
        v = number(x);
    } else if (Cur == '-') {
        const Scalar w = Steps::innerPower(*this);
        if (faulted_)
            return w;
        v = w.kind == Kind::Undefined ? w : number(-w.number);
    } else {
        v = ParsePrimary();
        if (faulted_)
            return v;
    }
    while (Cur == '^') {
        const Scalar w = Steps::innerPower(*this);
        if (faulted_)
            return w;
        const Scalar r = arith('^', v, w);
        if (isFault(r))
            return Steps::raise(*this);
        v = r;
    }
    return v;
}

// primary := "(" sum ")" | operand
Scalar Evaluator::ParsePrimary() {
    if (Cur != '(')
        return ParseOperand();
    const Scalar v = Steps::innerSum(*this);
    if (faulted_)
        return v;
    if (Cur != ')')
        return kUndefined; // missing ")": no fault
    NextChar();
    return v;
}

// operand := token [ "(" sum ")" ]   (a number, or a call of a function named by the token)
Scalar Evaluator::ParseOperand() {
    PlainNumber plain;
    const std::string_view token = Steps::collectToken(*this, plain);
    if (Cur == '(')
        return Steps::functionCall(*this, token);
    if (plain.plain())
        return number(plain.value());
    const platform::LeadingNumber n = platform::LeadingNumberOf(token);
    if (n.overflow)
        return Steps::raise(*this);
    return number(n.value);
}

} // namespace kalnor
