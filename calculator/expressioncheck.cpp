#include "calculator/expressioncheck.h"

namespace kalnor {

namespace {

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

} // namespace kalnor
