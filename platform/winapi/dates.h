#pragma once
// Date services: a date with the time of day, the date conversion of "y/m/d h:m:s" text, the
// patterns the program writes, the day difference, and an injectable clock.
#include <QString>

#include <compare>
#include <functional>
#include <optional>
#include <vector>

namespace kalnor::platform {

struct DateTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    friend auto operator<=>(const DateTime&, const DateTime&) = default;
};

using Clock = std::function<DateTime()>;
DateTime SystemNow(); // the local date and time, to the second
Clock SystemClock();  // returns SystemNow

// "y/m/d h:m:s" (plain decimal numbers, time part optional); nullopt for no valid date.
std::optional<DateTime> DateFromText(const QString& text);

// The patterns the program uses, nothing else; Format gives "" for any other pattern.
inline const QString kShortWithWeekday = QStringLiteral("yy/mm/dd aaaa"); // "26/12/20 日曜日"
// "令和8年12月20日 日曜日" (元年 for the first year of an era)
inline const QString kEra = QStringLiteral("ggg e年m月d日 aaaa");
QString Format(const DateTime& d, const QString& pattern);

// Whole days from the date of a to the date of b (b - a), times of day ignored.
long long DateDiffDays(const DateTime& a, const DateTime& b);

int WeekdayOf(const DateTime& d); // 0 Sunday .. 6 Saturday

// An era of the Japanese calendar: its name (令和), its letter (R), and the Gregorian years of its
// first and last year (the last is 0 for the era still running).
struct Era {
    QString name;
    QString letter;
    int firstYear = 0;
    int lastYear = 0;
};
// The eras from Meiji on, oldest first, as ICU's Japanese calendar has them.
const std::vector<Era>& JapaneseEras();

} // namespace kalnor::platform
