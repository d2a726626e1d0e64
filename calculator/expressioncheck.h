#pragma once
// The calculator's own checks before anything is evaluated: plain functions of the text, Qt Core
// only.
#include <QString>

namespace kalnor {

enum class Check {
    Passed,
    Failed,           // a parenthesis rule is broken
    FailedFocusText1, // an operator rule is broken; the focus goes back to the expression box
};

// The characters the key filter lets into the expression box: the digits, "(", ")", "*", "+",
// "-", ".", "/" and "^".
bool KeyFilterTakes(QChar c);

// Fails on any character the key filter would not have let in. Otherwise only counts parentheses;
// an opening one must follow an operator or another opening one, and no operator may stand before
// "^", "/", "*" or ")". So a function call ("SIN(1)") fails.
Check CheckExpression(const QString& expression);

} // namespace kalnor
