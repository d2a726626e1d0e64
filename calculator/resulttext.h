#pragma once
// The text the result box shows for a value.
#include <QString>

namespace kalnor {

// The value in the plain form, or grouped by three ("1,234.5", ".5", "1,234") when grouping is
// on and the value is at most 1E10. A whole number loses the point the grouped form always
// writes, so 0 grouped is the empty text. Expects a finite value.
QString ResultText(double v, bool grouped);

// What the result box shows (`shown`) for the value v, in the plain form: v's grouped text
// becomes ResultText(v, false); any other text (the plain form already, an error) is itself.
QString PlainResultText(const QString& shown, double v);

} // namespace kalnor
