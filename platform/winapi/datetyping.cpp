/*
 * Collects the characters typed into one date field and turns them into a number. Accepted
 * characters go into an era text, a run of digits or the 元 flag, and the last two exclude each
 * other. Fullness and value are worked out afresh from that state on each call, so backspacing
 * needs no other bookkeeping.
 */
#include "platform/winapi/datetyping.h"

#include <algorithm>

namespace kalnor::platform {

namespace {

// An era's letter (either case) or the start of its name.
bool names(const Era& era, const QString& text) {
    return era.letter.compare(text, Qt::CaseInsensitive) == 0 || era.name.startsWith(text);
}

bool namesAnEra(const QString& text) {
    const auto& eras = JapaneseEras();
    return std::any_of(eras.begin(), eras.end(), [&](const Era& e) { return names(e, text); });
}

// yy as the year ending in yy among the hundred years up to last.
int windowed(int yy, int last) {
    // With last 2029, 29 gives 2029 and 30 gives 1930; the added 100 keeps the remainder
    // non-negative when yy exceeds last.
    return last - ((last - yy) % 100 + 100) % 100;
}

} // namespace

TypedField::TypedField(DateField field, int largest) : field_(field), largest_(largest) {}

const Era* TypedField::era() const {
    if (era_.isEmpty())
        return nullptr;
    const Era* found = nullptr;
    for (const Era& e : JapaneseEras()) {
        if (!names(e, era_))
            continue;
        if (found != nullptr)
            return nullptr; // the start of more than one name: not yet one era
        found = &e;
    }
    return found;
}

bool TypedField::type(QChar c) {
    if (c.isDigit()) {
        // Digits wait until the era text names exactly one era.
        if (firstYear_ || full() || (!era_.isEmpty() && era() == nullptr))
            return false;
        digits_ += QChar(u'0' + c.digitValue());
        return true;
    }
    if (field_ != DateField::Year)
        return false;
    if (c == u'元') {
        if (era() == nullptr || !digits_.isEmpty() || firstYear_)
            return false;
        firstYear_ = true;
        return true;
    }
    // The next character of an era's name, or a new era from the start.
    QString text = digits_.isEmpty() && !firstYear_ ? era_ + c : QString(c);
    // A character that can't extend the era text may still begin another era, replacing what was
    // typed.
    if (!namesAnEra(text)) {
        text = QString(c);
        if (!namesAnEra(text))
            return false;
    }
    era_ = text;
    digits_.clear();
    firstYear_ = false;
    return true;
}

bool TypedField::backspace() {
    if (firstYear_)
        firstYear_ = false;
    else if (!digits_.isEmpty())
        digits_.chop(1);
    else if (!era_.isEmpty())
        era_.chop(1);
    else
        return false;
    return true;
}

bool TypedField::full() const {
    if (firstYear_)
        return true;
    if (digits_.isEmpty())
        return false;
    const int n = digits_.toInt();
    // With largest_ 12, a 1 leaves room for 10 to 12, but a 2 is full since 20 is too high.
    if (field_ != DateField::Year)
        return digits_.size() >= 2 || n * 10 > largest_;
    if (era_.isEmpty())
        return digits_.size() >= 4;
    const Era* e = era();
    // An era of 15 years is full after a 2; one with lastYear 0 has no end and waits for two
    // digits.
    return digits_.size() >= 2 ||
           (e != nullptr && e->lastYear != 0 && n * 10 > e->lastYear - e->firstYear + 1);
}

std::optional<int> TypedField::value(int twoDigitYearMax) const {
    if (digits_.isEmpty() && !firstYear_)
        return std::nullopt;
    const int n = firstYear_ ? 1 : digits_.toInt();
    if (field_ == DateField::Year) {
        if (era_.isEmpty())
            return digits_.size() <= 2 ? windowed(n, twoDigitYearMax) : n;
        const Era* e = era();
        if (e == nullptr || n < 1)
            return std::nullopt;
        // Era years count from 1, so year 6 of an era starting in 1989 is 1994.
        const int year = e->firstYear + n - 1;
        if (e->lastYear != 0 && year > e->lastYear)
            return std::nullopt; // past the era's end: H32
        return year;
    }
    if (n < 1 || n > largest_)
        return std::nullopt;
    return n;
}

} // namespace kalnor::platform
