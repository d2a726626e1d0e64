#pragma once
// What is typed into one field of a date picker, a character at a time: its digits, and for the
// year an era before them (R6, 平成元). It says when the field can take no more and what the
// typing comes to; the picker shows it and sets the date.
#include "platform/winapi/dates.h"

#include <QString>

#include <optional>

namespace kalnor::platform {

enum class DateField { Year, Month, Day };

class TypedField {
public:
    // largest: the highest value the field may take (the month's days for the day).
    TypedField(DateField field, int largest);

    DateField field() const { return field_; }
    bool empty() const { return era_.isEmpty() && digits_.isEmpty(); }
    // What the field shows while it is typed: the characters as they were taken.
    QString shown() const { return era_ + (firstYear_ ? QStringLiteral("元") : digits_); }

    // Takes one character (full-width forms folded already); false for one the field cannot take
    // here, which leaves it as it was. An era's letter or name starts the year afresh.
    bool type(QChar c);
    // Drops the last character taken; false when there was none.
    bool backspace();

    // No further character could make another value of it: the field is done.
    bool full() const;
    // What the field means if it is left now: the year (an era year or a two-digit one read as
    // the Gregorian year it names), the month or the day; none for what is no such value.
    std::optional<int> value(int twoDigitYearMax) const;
    // The value holds already as it is typed, so the date can follow it at once: a month or day,
    // an era year. A year of one to three digits means something else once it is left.
    bool settled() const { return field_ != DateField::Year || era() != nullptr; }

private:
    const Era* era() const;

    DateField field_;
    int largest_;
    QString era_;            // the era's letter or name, as typed
    QString digits_;         // the digits typed after it
    bool firstYear_ = false; // 元 typed for the digits
};

} // namespace kalnor::platform
