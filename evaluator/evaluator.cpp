#include "evaluator/evaluator.h"

#include "platform/numbers.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace kalnor {
namespace {

// The seven characters that end a token.
constexpr std::array<bool, 256> kEndsToken = [] {
    std::array<bool, 256> t{};
    for (unsigned char c : std::string_view("+-*/^()"))
        t[c] = true;
    return t;
}();

enum class Function { None, Abs, Atn, Cos, Exp, Int, Log, Sin, Sgn, Sqr, Tan };

// Case-insensitive lookup of a three-letter name, without building an upper-cased copy.
Function lookup(std::string_view name) {
    if (name.size() != 3)
        return Function::None;
    // Clearing bit 5 upper-cases ASCII letters and never turns another byte into a letter.
    auto key = [](char a, char b, char c) {
        return std::uint32_t(std::uint8_t(a) & 0xDF) << 16 |
               std::uint32_t(std::uint8_t(b) & 0xDF) << 8 | std::uint32_t(std::uint8_t(c) & 0xDF);
    };
    static constexpr std::pair<const char*, Function> kTable[] = {
        {"ABS", Function::Abs}, {"ATN", Function::Atn}, {"COS", Function::Cos},
        {"EXP", Function::Exp}, {"INT", Function::Int}, {"LOG", Function::Log},
        {"SIN", Function::Sin}, {"SGN", Function::Sgn}, {"SQR", Function::Sqr},
        {"TAN", Function::Tan},
    };
    const std::uint32_t k = key(name[0], name[1], name[2]);
    for (const auto& [n, f] : kTable)
        if (key(n[0], n[1], n[2]) == k)
            return f;
    return Function::None;
}

// Empty acts as 0.
double num(const CellValue& c) {
    return c.isNumber() ? c.number() : 0;
}

// A step's result, or nothing when it is not a finite number (a fault).
std::optional<CellValue> finite(double r) {
    if (!std::isfinite(r))
        return std::nullopt;
    return CellValue::Number(r);
}

std::optional<CellValue> arith(char op, const CellValue& a, const CellValue& b) {
    if (a.isUndefined() || b.isUndefined())
        return CellValue::Undefined();
    const double x = num(a), y = num(b);
    switch (op) {
    case '+':
        return finite(x + y);
    case '-':
        return finite(x - y);
    case '*':
        return finite(x * y);
    case '/':
        if (y == 0)
            return std::nullopt;
        return finite(x / y);
    default: // '^'
        if ((x == 0 && y < 0) || (x < 0 && y != std::floor(y)))
            return std::nullopt;
        return finite(std::pow(x, y));
    }
}

std::optional<CellValue> apply(Function f, const CellValue& arg) {
    if (arg.isUndefined()) {
        if (f == Function::Abs || f == Function::Int)
            return arg;
        return std::nullopt; // the other functions need a number
    }
    const double x = num(arg);
    switch (f) {
    case Function::Abs:
        return finite(std::fabs(x));
    case Function::Atn:
        return finite(std::atan(x));
    case Function::Cos:
        return finite(std::cos(x));
    case Function::Exp:
        return finite(std::exp(x));
    case Function::Int:
        return finite(std::floor(x));
    case Function::Log:
        if (x <= 0)
            return std::nullopt;
        return finite(std::log(x));
    case Function::Sin:
        return finite(std::sin(x));
    case Function::Sgn:
        return CellValue::Number(x > 0 ? 1 : x < 0 ? -1 : 0);
    case Function::Sqr:
        if (x < 0)
            return std::nullopt;
        return finite(std::sqrt(x));
    case Function::Tan:
        return finite(std::tan(x));
    case Function::None:
        break;
    }
    return CellValue::Undefined();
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

CellValue Evaluator::Value() {
    if (Text.empty() || Text[0] != '=')
        return CellValue::Text(Text);
    Pos = 1;
    depth_ = 0;
    traps_ = 0;
    faulted_ = false;
    NextChar();
    CellValue v = ParseSum();
    faulted_ = false;
    return v;
}

// Moves to the next byte above the blank (code 32); Cur is kNoChar past the end.
void Evaluator::NextChar() {
    const std::size_t n = Text.size();
    do {
        ++Pos;
        Cur = Pos <= n ? static_cast<unsigned char>(Text[Pos - 1]) : kNoChar;
    } while (Cur != kNoChar && Cur <= ' ');
}

// Starts a fault: every grammar function returns at once until the innermost ParseProduct traps
// it.
CellValue Evaluator::raise() {
    faulted_ = true;
    return {};
}

// The trap of a ParseProduct: reports the fault and ends that product with v.
CellValue Evaluator::trap(CellValue v) {
    faulted_ = false;
    --traps_;
    FlgErr = kFlagErr;
    ErrMsg = kErrorText;
    return v;
}

// sum := product { ("+" | "-") product }
CellValue Evaluator::ParseSum() {
    CellValue v = ParseProduct();
    while (Cur == '+' || Cur == '-') {
        const char op = static_cast<char>(Cur);
        NextChar();
        CellValue w = ParseProduct();
        std::optional<CellValue> r = arith(op, v, w);
        if (!r) {
            if (traps_ > 0)
                return raise();
            // No ParseProduct encloses this sum: trap here, with the sum before this step.
            ++traps_;
            return trap(std::move(v));
        }
        v = std::move(*r);
    }
    return v;
}

// product := power { ("*" | "/") power }, holding the fault trap
CellValue Evaluator::ParseProduct() {
    ++traps_;
    CellValue first = ParsePower();
    if (faulted_)
        return trap(CellValue::Empty());
    CellValue v = std::move(first);
    while (Cur == '*' || Cur == '/') {
        const char op = static_cast<char>(Cur);
        NextChar();
        CellValue w = ParsePower();
        if (faulted_)
            return trap(std::move(v));
        std::optional<CellValue> r = op == '*' ? arith(op, w, v) : arith(op, v, w);
        if (!r)
            return trap(std::move(v));
        v = std::move(*r);
    }
    --traps_;
    return v;
}

// The power after a leading "-" or a "^", one nesting level deeper.
CellValue Evaluator::innerPower() {
    NextChar();
    const NestingLevel level(depth_);
    if (!level.ok())
        return raise();
    return ParsePower();
}

// power := ( "-" power | primary ) { "^" power }
CellValue Evaluator::ParsePower() {
    CellValue v;
    if (Cur == '-') {
        CellValue w = innerPower();
        if (faulted_)
            return w;
        v = w.isUndefined() ? w : CellValue::Number(-num(w));
    } else {
        v = ParsePrimary();
        if (faulted_)
            return v;
    }
    while (Cur == '^') {
        CellValue w = innerPower();
        if (faulted_)
            return w;
        std::optional<CellValue> r = arith('^', v, w);
        if (!r)
            return raise();
        v = std::move(*r);
    }
    return v;
}

// primary := "(" sum ")" | operand
CellValue Evaluator::ParsePrimary() {
    if (Cur != '(')
        return ParseOperand();
    NextChar();
    const NestingLevel level(depth_);
    if (!level.ok())
        return raise();
    CellValue v = ParseSum();
    if (faulted_)
        return v;
    if (Cur != ')')
        return CellValue::Undefined(); // missing ")": no fault
    NextChar();
    return v;
}

// The characters from Cur up to one of "+-*/^()" or the end, the first always taken, with the
// skipped blanks left out. A view into Text unless blanks had to be removed.
std::string_view Evaluator::collectToken() {
    const std::size_t start = Pos; // 1-based
    std::size_t last = Pos;
    bool gaps = false; // blanks inside the token
    for (;;) {
        last = Pos;
        NextChar();
        if (Cur == kNoChar || kEndsToken[static_cast<unsigned char>(Cur)])
            break;
        gaps |= Pos != last + 1;
    }
    if (start > Text.size())
        return {};
    std::string_view span(Text.data() + start - 1, last - start + 1);
    if (!gaps)
        return span;
    scratch_.clear();
    for (char c : span)
        if (static_cast<unsigned char>(c) > ' ')
            scratch_ += c;
    return scratch_;
}

// operand := token [ "(" sum ")" ]   (a number, or a call of a function named by the token)
CellValue Evaluator::ParseOperand() {
    const std::string_view token = collectToken();
    if (Cur != '(') {
        const platform::LeadingNumber n = platform::LeadingNumberOf(token);
        if (n.overflow)
            return raise();
        return CellValue::Number(n.value);
    }
    const Function f = lookup(token);
    NextChar();
    CellValue v = CellValue::Undefined(); // a name outside the table: the argument is not read
    if (f != Function::None) {
        const NestingLevel level(depth_);
        if (!level.ok())
            return raise();
        CellValue arg = ParseSum();
        if (faulted_)
            return arg;
        std::optional<CellValue> r = apply(f, arg);
        if (!r)
            return raise();
        v = std::move(*r);
    }
    if (Cur != ')')
        return CellValue::Undefined();
    NextChar();
    return v;
}

} // namespace kalnor
