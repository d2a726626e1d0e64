#pragma once
// What a text that arrives whole (pasted, dropped, committed by an input method) becomes in the
// expression box: what the keys could have typed. Qt Core only.
#include <QString>

namespace kalnor {

// The text in the characters the key filter takes, as far as it can be said in them:
//   - full-width forms (U+FF01 to U+FF5E: "１２３＋－＊／＾（）．，") become their plain forms;
//     the minus sign U+2212 becomes "-", "×" becomes "*" and "÷" becomes "/";
//   - blanks of every kind (U+3000 too), tabs and line ends between two digits, or between a
//     digit and a decimal point, are dropped only where they group one number's digits in threes
//     ("1 234 567.25", with a space or a no-break, thin or narrow no-break space); anywhere else
//     between digits they stay, tabs and line ends as a space, so that the expression check
//     refuses the text ("100" line end "200", "123" tab "456", "12 34"). Elsewhere they are
//     dropped, as the key filter drops them when typed;
//   - commas that group the integer digits of a number in threes ("1,234,567.25") are dropped;
//     any other comma ("1,23", ",5", "1,,234", "0.123,456") stays;
//   - a number in exponent form, as results are written ("1.5E+20", "2E-07"), stays as it is:
//     the calculation reads it as one number (WithExponentsWrittenOut).
// Anything else stays as it is, so that the expression check refuses it.
QString NormalisedExpression(const QString& text);

// The expression with each number in exponent form ("1.5E+20", "2e-7", "4.94065645841247E-324")
// written out as the plain decimal it stands for, the point moved by the exponent
// ("150000000000000000000", "0.0000002"): what the calculation checks and evaluates, so that the
// number is read once and correctly rounded, as a typed number is, and what kalnor shows pastes
// back to the double nearest the digits shown. Where the value is 0 or too large for a double
// whatever its digits, the exponent is held at 10^-330 or 10^310 (a number too large is then
// the evaluator's overflow, as a typed one is). An "E" in no such number stays, for the check
// to refuse.
QString WithExponentsWrittenOut(const QString& expression);

} // namespace kalnor
