// What a text that arrives whole becomes in the expression box, as a table of texts (the window's
// paste of them is paste_test).
#include "calculator/pastetext.h"

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using kalnor::NormalisedExpression;
using kalnor::WithExponentsWrittenOut;

TEST(NormalisedExpression, Table) {
    const std::pair<const char*, const char*> rows[] = {
        // Full-width forms become their plain forms: the digits, the operators, the point, and
        // the rest of the block from its first character to its last.
        {"０１２３４５６７８９", "0123456789"},
        {"（１＋２）＊３＾２", "(1+2)*3^2"},
        {"１．５－０．５／２", "1.5-0.5/2"},
        {"ＳＩＮ（１）", "SIN(1)"},
        {"！～", "!~"}, // U+FF01 and U+FF5E, the block's ends
        {"｟｡", "｟｡"}, // U+FF5F and U+FF61, beyond them
        // The signs the keys have plain forms for.
        {"5−2", "5-2"}, // U+2212
        {"2×3", "2*3"},
        {"8÷32", "8/32"},
        // Blanks of every kind, tabs and line ends are dropped around operators and at the ends;
        // between digits only where they group a number's digits in threes (the window's table
        // in paste_test has more).
        {" 1 + 2\t*\r\n3\n", "1+2*3"},
        {"１　２", "1　2"},     // U+3000
        {"1\u00a0234", "1234"}, // no-break space
        {"1\u2028+2", "1+2"},   // line separator
        {"1\u20282", "1 2"},    // a line separator between digits: a space
        // Commas that group the integer digits in threes are dropped, full-width ones too.
        {"1,234", "1234"},
        {"1,234,567.25", "1234567.25"},
        {"-1,234,567", "-1234567"},
        {"12,345+(1,000)*2", "12345+(1000)*2"},
        {"999,999", "999999"},
        {"１，２３４＋５", "1234+5"},
        // Any other comma stays.
        {"1,23", "1,23"},
        {",5", ",5"},
        {"1,", "1,"},
        {"1,,234", "1,,234"},
        {"1,2345", "1,2345"},
        {"1,234,5", "1,234,5"},
        {"1234,567", "1234,567"},
        {"0.123,456", "0.123,456"},
        {"1,234.5,678", "1234.5,678"},
        // A number in the exponent form results are written in stays one number, as it is.
        {"1.5E+20", "1.5E+20"},
        {"-2.5E-07", "-2.5E-07"},
        {"1,234E5", "1234E5"},
        {"１Ｅ＋５", "1E+5"},
        // Anything else stays, for the expression check to refuse.
        {"&H10", "&H10"},
        {"2²", "2²"},
        {"½", "½"},
        {"abc", "abc"},
        {"", ""},
    };
    for (const auto& [text, normalised] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(NormalisedExpression(QString::fromUtf8(text)), QString::fromUtf8(normalised));
    }
}

// What the calculation reads for a number in exponent form: the plain decimal it writes.
TEST(WithExponentsWrittenOut, Table) {
    const std::pair<QString, QString> rows[] = {
        {"1E+20", "100000000000000000000"},
        {"-2.5E-07", "-0.00000025"},
        {"3E-1-0.3", "0.3-0.3"},
        {"2*1.5e3", "2*1500"},
        {"12345.678E-2", "123.45678"},
        {".5E2", "50"},
        {"5.E1", "50"},
        {"0.05E2", "5"},
        {"0.0E-7", "0"},
        {"4.94065645841247E-324", "0." + QString(323, '0') + "494065645841247"},
        // Beyond where every value is 0 or too large, the exponent is held there.
        {"1E-99999999999999999999", "0." + QString(329, '0') + "1"},
        {"1.5E+99999999999999999999", "15" + QString(309, '0')},
        // No number in exponent form: left for the check to refuse.
        {"1E", "1E"},
        {"1E+", "1E+"},
        {"E5", "E5"},
        {"1E5.5", "1E5.5"},
        {"1.2.3E5", "1.2.3E5"},
        {"&H1E5", "&H100000"},
    };
    for (const auto& [expression, read] : rows) {
        SCOPED_TRACE(expression.toStdString());
        EXPECT_EQ(WithExponentsWrittenOut(expression), read);
    }
}

} // namespace
