#include "calculator/resulttext.h"

#include "platform/numbers/numbers.h"

#include <cmath>

namespace kalnor {

QString ResultText(double v, bool grouped) {
    // The grouping pattern ("####,###,###.######") is laid out for ten integer digits: a larger
    // value keeps the plain form, which turns to the exponent form from 1E15 on instead of a row
    // of digits wider than the box. The comparison is on the signed value, so every negative
    // value is grouped.
    if (!grouped || v > 1E10)
        return QString::fromStdString(platform::NumberToText(v));
    QString text = QString::fromStdString(platform::FormatGrouped(v));
    if (v - std::floor(v) == 0)
        text.chop(1); // the trailing "."
    return text;
}

QString PlainResultText(const QString& shown, double v) {
    return shown == ResultText(v, true) ? ResultText(v, false) : shown;
}

} // namespace kalnor
