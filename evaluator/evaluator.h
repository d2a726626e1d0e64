#pragma once
// The formula evaluator of one cell. A Text beginning with "=" is a formula, read once left to
// right by a recursive-descent evaluator that computes while it reads; any other Text is its own
// value. Faults (division by zero, a result too large for a double, a function's domain, nesting
// deeper than kMaxNesting) are trapped by the innermost ParseProduct: FlgErr becomes "err" and
// ErrMsg "Error       ", that product ends with the value it had before the failing step, and
// evaluation goes on. Value never throws and a Number it returns is always finite. The evaluator
// never clears the flags; the host does (by writing "non_err").
//
//   Evaluator e;
//   e.Text = "=1+2*3";
//   CellValue v = e.Value();   // Number 7; every read evaluates afresh
//
// Text may hold any bytes (NUL, invalid UTF-8): bytes up to 32 are skipped as blanks, all others
// are ordinary characters. Evaluation takes time linear in the length of Text.
#include "evaluator/cellvalue.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace kalnor {

inline constexpr const char* kFlagErr = "err";
inline constexpr const char* kFlagNonErr = "non_err";
inline constexpr const char* kErrorText = "Error       "; // "Error" and seven blanks

// Deepest nesting of parentheses, leading minus signs, "^" right-hand sides and function
// arguments, counted together. The opener one level deeper is a fault, raised just after it is
// read (reading goes on from there, as after any fault). Far beyond any typed formula and far
// inside any stack, also with sanitizers.
inline constexpr std::size_t kMaxNesting = 256;

struct Scalar; // what the grammar computes with (a CellValue without Text), in evaluator.cpp

class Evaluator {
public:
    std::string Text;   // the cell's content, UTF-8 (any bytes)
    std::string FlgErr; // "", "err" or "non_err"
    std::string ErrMsg; // "" or "Error       "

    CellValue Value();

private:
    static constexpr int kNoChar = -1; // Cur past the end of Text

    std::size_t Pos = 0; // 1-based index of the current byte of Text
    int Cur = kNoChar;   // the current byte (0..255), or kNoChar

    std::size_t depth_ = 0; // current nesting level, at most kMaxNesting
    bool faulted_ = false;  // a fault is on its way out to the innermost trap
    std::string scratch_;   // a token with skipped blanks, compacted (reused, no allocation)

    void NextChar();
    Scalar ParseSum();
    Scalar ParseProduct();
    Scalar ParsePower();
    Scalar ParsePrimary();
    Scalar ParseOperand();

    struct Steps; // what the grammar functions share, in evaluator.cpp
};

} // namespace kalnor
