#include "calculator/expressioncheck.h"

namespace kalnor {

namespace {

// Applied row by row, each row seeing what the rows before left, so a typed "0" ends as "*" and a
// typed "m" as "0".
struct NumLockRow {
    short typed1, typed2, becomes;
};
constexpr NumLockRow kNumLock[] = {
    {'j', 'J', '1'}, {'k', 'K', '2'}, {'l', 'L', '3'}, {'u', 'U', '4'}, {'i', 'I', '5'},
    {'o', 'O', '6'}, {'7', '7', '7'}, {'8', '8', '8'}, {'9', '9', '9'}, {'.', '>', '.'},
    {'/', '?', '/'}, {';', '+', '+'}, {'p', 'P', '-'}, {'0', '0', '*'}, {'m', 'M', '0'},
};

bool isOneOf(QChar c, const char* set) {
    for (; *set; ++set)
        if (c == QLatin1Char(*set))
            return true;
    return false;
}

} // namespace

bool KeyFilterTakes(QChar c) {
    const char16_t u = c.unicode();
    return u == '^' || (u >= '(' && u <= '9' && u != ',');
}

Check CheckExpression(const QString& expression) {
    // A text that did not come through the keys (a paste, the history) may hold what they would
    // not have let in.
    for (const QChar c : expression)
        if (!KeyFilterTakes(c))
            return Check::Failed;
    const QString s = QLatin1Char('(') + expression + QLatin1Char(')');
    qsizetype openings = 0, closings = 0;
    // 0-based: the added final ")" is never the current character.
    for (qsizetype i = 0; i + 1 < s.size(); ++i) {
        const QChar x = s[i], y = s[i + 1];
        if (x == QLatin1Char('(')) {
            ++openings;
            if (i > 0 && !isOneOf(s[i - 1], "^-/*+("))
                return Check::Failed;
        }
        if (isOneOf(x, "(+-^/*") && isOneOf(y, "^/*)"))
            return Check::FailedFocusText1;
        if (x == QLatin1Char(')'))
            ++closings;
    }
    return openings == closings + 1 ? Check::Passed : Check::Failed;
}

short PseudoNumLock(short keyAscii) {
    for (const NumLockRow& row : kNumLock) {
        if (keyAscii == row.typed1 || keyAscii == row.typed2)
            keyAscii = row.becomes;
    }
    return keyAscii;
}

} // namespace kalnor
