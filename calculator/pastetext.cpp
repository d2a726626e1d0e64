#include "calculator/pastetext.h"

#include <QRegularExpression>

#include <algorithm>

namespace kalnor {

namespace {

constexpr char16_t kFullWidthFirst = 0xFF01; // "！", the full-width form of "!"
constexpr char16_t kFullWidthLast = 0xFF5E;  // "～"
constexpr char16_t kFullWidthOffset = 0xFEE0;
constexpr char16_t kMinusSign = 0x2212;
constexpr char16_t kTimesSign = 0x00D7;
constexpr char16_t kDivisionSign = 0x00F7;

// Only the full-width forms and the three signs: the general compatibility mapping (NFKC) would
// also turn "2²" into "22" and "½" into "1⁄2", wrong numbers that look right.
QString plainForms(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= kFullWidthFirst && u <= kFullWidthLast)
            out += QChar(static_cast<char16_t>(u - kFullWidthOffset));
        else if (u == kMinusSign)
            out += QLatin1Char('-');
        else if (u == kTimesSign)
            out += QLatin1Char('*');
        else if (u == kDivisionSign)
            out += QLatin1Char('/');
        else
            out += c;
    }
    return out;
}

bool isBlank(QChar c) {
    return c.isSpace();
}

bool isDigitOrPoint(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
}

// A run whose blanks group nothing: kept, so that the expression check refuses it, with each tab
// or line end (which a one-line box cannot show) as one space.
QString refusedRun(QStringView run) {
    QString out;
    bool inLineBreaks = false;
    for (const QChar c : run) {
        const bool breaks = c.isSpace() && c.category() != QChar::Separator_Space;
        if (!breaks)
            out += c;
        else if (!inLineBreaks)
            out += QLatin1Char(' ');
        inLineBreaks = breaks;
    }
    return out;
}

// Blanks between two digits, or between a digit and a decimal point, join them only where they
// group one number's digits in threes, by the rule for grouping commas: over the whole run, a
// first group of one to three digits, then groups of exactly three, each after the same single
// blank, a fraction only after the last, no comma at either end ("1 234 567.25"). Only the blanks
// written between digits group: a space, a no-break, thin or narrow no-break space; an ideographic
// space, a tab or a line end parts words, cells and rows ("100" line end "200" is two numbers).
// Anywhere else (around operators and parentheses, at the ends) blanks are dropped, as the keys
// drop them.
QString withBlanksSettled(const QString& text) {
    static const QRegularExpression grouped(QStringLiteral(
        R"(^[0-9]{1,3}([ \x{A0}\x{2009}\x{202F}])[0-9]{3}(?:\1[0-9]{3})*(?:\.[0-9]*)?$)"));
    const qsizetype n = text.size();
    const auto over = [&](qsizetype i, bool (*what)(QChar)) {
        while (i < n && what(text[i]))
            ++i;
        return i;
    };
    QString out;
    out.reserve(n);
    for (qsizetype i = 0; i < n;) {
        if (!isDigitOrPoint(text[i])) {
            if (!isBlank(text[i]))
                out += text[i];
            ++i;
            continue;
        }
        // Numbers with blanks between them.
        qsizetype end = over(i, isDigitOrPoint);
        bool blanks = false;
        for (qsizetype next = over(end, isBlank);
             next > end && next < n && isDigitOrPoint(text[next]); next = over(end, isBlank)) {
            end = over(next, isDigitOrPoint);
            blanks = true;
        }
        const QStringView run = QStringView(text).mid(i, end - i);
        const bool commaAtAnEnd = (i > 0 && text[i - 1] == QLatin1Char(',')) ||
                                  (end < n && text[end] == QLatin1Char(','));
        i = end;
        if (!blanks) {
            out += run;
            continue;
        }
        const QRegularExpressionMatch m = grouped.match(run.toString());
        if (!commaAtAnEnd && m.hasMatch())
            out += run.toString().remove(m.captured(1));
        else
            out += refusedRun(run);
    }
    return out;
}

// text with every match of pattern replaced by what replace makes of it.
template <typename Replace>
QString replacedEach(const QString& text, const QRegularExpression& pattern, Replace replace) {
    QString out;
    qsizetype from = 0;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(from, m.capturedStart() - from);
        out += replace(m);
        from = m.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}

// The integer part of a number grouped in threes: a first group of one to three digits, then
// groups of exactly three, each after a comma; not inside a fraction, and the whole run of digits
// and commas, so "1,2345" or "1,234,5" is no grouping.
QString withoutGroupCommas(const QString& text) {
    static const QRegularExpression grouped(
        QStringLiteral(R"((?<![0-9.,])[0-9]{1,3}(?:,[0-9]{3})+(?![0-9,]))"));
    return replacedEach(text, grouped, [](const QRegularExpressionMatch& m) {
        return m.captured().remove(QLatin1Char(','));
    });
}

// A number in exponent form as the box holds it: a mantissa of digits with at most one point, then
// "E" or "e", an optional sign and the exponent's digits; the whole run of digits and points on
// either side, so "1.2.3E5" and "1E5.5" are none.
const QRegularExpression& exponentForm() {
    static const QRegularExpression form(
        QStringLiteral(R"((?<![0-9.])([0-9]+\.?[0-9]*|\.[0-9]+)[Ee]([+-]?)([0-9]+)(?![0-9.]))"));
    return form;
}

// Beyond the first significant digit's place 10^310 every number is too large for a double, and
// below 10^-330 every one reads as 0: an exponent further out is held there, which changes no
// value and keeps the written-out text short.
constexpr long long kTooLargePlace = 310;
constexpr long long kZeroPlace = -330;

long long exponentOf(QStringView sign, QStringView digits) {
    long long x = 0;
    for (const QChar c : digits)
        x = std::min(x * 10 + (c.unicode() - u'0'), 1'000'000'000LL);
    return sign == u"-" ? -x : x;
}

// The mantissa's digits with the point moved by the exponent: "1.5", 20 -> "150000000000000000000",
// "2.5", -7 -> "0.00000025".
QString writtenOut(QStringView mantissa, long long exponent) {
    qsizetype point = mantissa.indexOf(QLatin1Char('.'));
    if (point < 0)
        point = mantissa.size();
    QString digits = mantissa.toString().remove(QLatin1Char('.'));
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == QLatin1Char('0'))
        ++first;
    if (first == digits.size())
        return QStringLiteral("0");
    digits.remove(0, first);
    // where the point goes among the significant digits: after the first one at 10^0
    const long long at = std::clamp(point - first + exponent, kZeroPlace + 1, kTooLargePlace + 1);
    const auto size = static_cast<long long>(digits.size());
    if (at <= 0)
        return QStringLiteral("0.") + QString(static_cast<qsizetype>(-at), QLatin1Char('0')) +
               digits;
    if (at >= size)
        return digits + QString(static_cast<qsizetype>(at - size), QLatin1Char('0'));
    return digits.insert(static_cast<qsizetype>(at), QLatin1Char('.'));
}

} // namespace

QString NormalisedExpression(const QString& text) {
    return withoutGroupCommas(withBlanksSettled(plainForms(text)));
}

QString WithExponentsWrittenOut(const QString& expression) {
    return replacedEach(expression, exponentForm(), [](const QRegularExpressionMatch& m) {
        return writtenOut(m.capturedView(1), exponentOf(m.capturedView(2), m.capturedView(3)));
    });
}

} // namespace kalnor
