#pragma once
// The formula evaluator of one cell. A Text beginning with "=" is a formula, read once left to
// right by a recursive-descent evaluator that computes while it reads; any other Text is its own
// value. Faults (division by zero, overflow, a function's domain, nesting too deep) are trapped by
// the innermost ParseProduct: FlgErr becomes "err" and ErrMsg "Error       ", and evaluation goes
// on. The evaluator never clears the flags; the host does (by writing "non_err").
//
//   Evaluator e;
//   e.Text = "=1+2*3";
//   CellValue v = e.Value();   // Number 7; every read evaluates afresh
#include "evaluator/cellvalue.h"

#include <cstddef>
#include <string>

namespace kalnor {

inline constexpr const char* kFlagErr = "err";
inline constexpr const char* kFlagNonErr = "non_err";
inline constexpr const char* kErrorText = "Error       "; // "Error" and seven blanks

class Evaluator {
public:
    std::string Text;   // the cell's content, UTF-8 (any bytes)
    std::string FlgErr; // "", "err" or "non_err"
    std::string ErrMsg; // "" or "Error       "

    CellValue Value();

private:
    // (private parsing state and grammar functions)
};

} // namespace kalnor
