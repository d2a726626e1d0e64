#include "platform/winapi/datetyping.h"

namespace kalnor::platform {

namespace {

// yy as the year ending in yy among the hundred years up to last.
int windowed(int yy, int last) {
    return last - ((last - yy) % 100 + 100) % 100;
}

} // namespace

TypedField::TypedField(DateField field, int largest) : field_(field), largest_(largest) {}

bool TypedField::type(QChar c) {
    if (!c.isDigit() || full())
        return false;
    digits_ += QChar(u'0' + c.digitValue());
    return true;
}

bool TypedField::backspace() {
    if (digits_.isEmpty())
        return false;
    digits_.chop(1);
    return true;
}

bool TypedField::full() const {
    if (digits_.isEmpty())
        return false;
    if (field_ == DateField::Year)
        return digits_.size() >= 4;
    return digits_.size() >= 2 || digits_.toInt() * 10 > largest_;
}

std::optional<int> TypedField::value(int twoDigitYearMax) const {
    if (digits_.isEmpty())
        return std::nullopt;
    const int n = digits_.toInt();
    if (field_ == DateField::Year)
        return digits_.size() <= 2 ? windowed(n, twoDigitYearMax) : n;
    if (n < 1 || n > largest_)
        return std::nullopt;
    return n;
}

} // namespace kalnor::platform
