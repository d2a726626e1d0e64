#include "platform/winapi/dates.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <iterator>
#include <ostream>

using kalnor::platform::DateTime;

namespace {

DateTime D(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return {y, m, d, h, mi, s};
}

struct FormatCase {
    DateTime date;
    const char* pattern;
    const char* expected;
};

std::ostream& operator<<(std::ostream& os, const FormatCase& c) {
    return os << c.date.Year << '-' << c.date.Month << '-' << c.date.Day << " \"" << c.pattern
              << '"';
}

class FormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, WritesThePattern) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(kalnor::platform::Format(c.date, QString::fromUtf8(c.pattern)),
              QString::fromUtf8(c.expected));
}

constexpr const char* kEra = "ggg e年m月d日 aaaa";

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatTest,
    testing::Values(
        // era boundaries: each date in the era it belongs to, 元年 for a first year
        FormatCase{D(1926, 12, 24), kEra, "大正15年12月24日 金曜日"},
        FormatCase{D(1926, 12, 25), kEra, "昭和元年12月25日 土曜日"},
        FormatCase{D(1989, 1, 7), kEra, "昭和64年1月7日 土曜日"},
        FormatCase{D(1989, 1, 8), kEra, "平成元年1月8日 日曜日"},
        FormatCase{D(2019, 4, 30), kEra, "平成31年4月30日 火曜日"},
        FormatCase{D(2019, 5, 1), kEra, "令和元年5月1日 水曜日"},
        FormatCase{D(2000, 3, 26, 23, 59, 59), kEra, "平成12年3月26日 日曜日"},
        FormatCase{D(2026, 12, 20), kEra, "令和8年12月20日 日曜日"},
        // status strip: two-digit fields and the full weekday name
        FormatCase{D(2026, 12, 20, 18, 30), "yy/mm/dd aaaa", "26/12/20 日曜日"},
        FormatCase{D(2003, 1, 1), "yy/mm/dd aaaa", "03/01/01 水曜日"},
        FormatCase{D(2000, 2, 29), "yy/mm/dd aaaa", "00/02/29 火曜日"},
        // no valid date, or a pattern the program does not use
        FormatCase{D(2023, 2, 29), kEra, ""}, FormatCase{D(0, 0, 0), "yy/mm/dd aaaa", ""},
        FormatCase{D(2026, 12, 20), "dd.mm.yyyy", ""}));

// The status strip's weekday names are written out; they must be ICU's Japanese ones.
TEST(FormatTest, StatusStripWeekdaysAreIcusJapaneseNames) {
    for (int day = 20; day < 27; ++day) {
        const QString strip =
            kalnor::platform::Format(D(2026, 12, day), QStringLiteral("yy/mm/dd aaaa"));
        const QString era = kalnor::platform::Format(D(2026, 12, day), QString::fromUtf8(kEra));
        EXPECT_EQ(strip.section(u' ', 1), era.section(u' ', 1)) << day;
    }
}

#ifndef _WIN32 // Windows keeps the zone in the system, not in TZ
// The process's time zone must not move a date to the day before or after. Each zone runs in a
// fresh process so that ICU reads it before any formatter exists.
TEST(FormatDeathTest, EraDateIgnoresTheProcessTimeZone) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* zone : {"Pacific/Kiritimati", "Pacific/Pago_Pago"}) {
        EXPECT_EXIT(
            {
                setenv("TZ", zone, 1);
                tzset();
                const bool same =
                    kalnor::platform::Format(D(2019, 5, 1), QString::fromUtf8(kEra)) ==
                    QString::fromUtf8("令和元年5月1日 水曜日");
                std::exit(same ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << zone;
    }
}
#endif

TEST(DateDiffDays, CountsCalendarDays) {
    struct {
        DateTime a, b;
        long long days;
    } cases[] = {
        {D(2026, 12, 20), D(2026, 12, 20), 0},
        {D(2026, 12, 20, 23, 59, 59), D(2026, 12, 21, 0, 0, 0), 1}, // times of day ignored
        {D(2026, 12, 21, 0, 0, 1), D(2026, 12, 20, 23, 0, 0), -1},
        {D(2026, 1, 31), D(2026, 3, 1), 29},
        {D(2024, 2, 28), D(2024, 3, 1), 2},  // leap year
        {D(1900, 2, 28), D(1900, 3, 1), 1},  // century, no leap day
        {D(2000, 2, 28), D(2000, 3, 1), 2},  // 400-year leap day
        {D(2026, 3, 29), D(2026, 3, 30), 1}, // a daylight-saving change in many zones
        {D(2000, 1, 1), D(1999, 1, 1), -365},
        {D(1989, 1, 7), D(2019, 5, 1), 11071},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kalnor::platform::DateDiffDays(c.a, c.b), c.days)
            << c.a.Year << '/' << c.a.Month << '/' << c.a.Day << " -> " << c.b.Year << '/'
            << c.b.Month << '/' << c.b.Day;
}

TEST(WeekdayOf, SundayIsZero) {
    EXPECT_EQ(kalnor::platform::WeekdayOf(D(2026, 12, 20)), 0);
    EXPECT_EQ(kalnor::platform::WeekdayOf(D(2026, 12, 19)), 6);
    EXPECT_EQ(kalnor::platform::WeekdayOf(D(1996, 9, 16)), 1);
}

TEST(DateFromText, ReadsDateAndTime) {
    EXPECT_EQ(kalnor::platform::DateFromText("1996/9/16 14:0:0"), D(1996, 9, 16, 14, 0, 0));
    EXPECT_EQ(kalnor::platform::DateFromText("2024/02/29 23:59:59"), D(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(kalnor::platform::DateFromText("2026/12/20"), D(2026, 12, 20));
}

TEST(DateFromText, RejectsWhatIsNoDate) {
    for (const char* text : {"", "0/0/0 0:0:0", "2023/2/29 0:0:0", "2026/13/1", "2026/12/20 24:0:0",
                             "2026/12/20 12:60:0", "2026-12-20", "2026/12/20 1:2", "abc"})
        EXPECT_FALSE(kalnor::platform::DateFromText(QString::fromUtf8(text)).has_value()) << text;
}

// From ICU's calendar: each era's name, letter, first and last year (0 for the one running).
TEST(JapaneseEras, FromMeijiOnEachWithItsYears) {
    const struct {
        const char* name;
        const char* letter;
        int first, last;
    } expected[] = {{"明治", "M", 1868, 1912},
                    {"大正", "T", 1912, 1926},
                    {"昭和", "S", 1926, 1989},
                    {"平成", "H", 1989, 2019},
                    {"令和", "R", 2019, 0}};
    const auto& eras = kalnor::platform::JapaneseEras();
    ASSERT_EQ(eras.size(), std::size(expected));
    for (std::size_t i = 0; i < eras.size(); ++i) {
        EXPECT_EQ(eras[i].name, QString::fromUtf8(expected[i].name)) << i;
        EXPECT_EQ(eras[i].letter, QString::fromUtf8(expected[i].letter)) << i;
        EXPECT_EQ(eras[i].firstYear, expected[i].first) << i;
        EXPECT_EQ(eras[i].lastYear, expected[i].last) << i;
    }
}

TEST(SystemClock, ReturnsAValidDateTime) {
    const DateTime now = kalnor::platform::SystemClock()();
    EXPECT_TRUE(kalnor::platform::DateFromText(QStringLiteral("%1/%2/%3 %4:%5:%6")
                                                   .arg(now.Year)
                                                   .arg(now.Month)
                                                   .arg(now.Day)
                                                   .arg(now.Hour)
                                                   .arg(now.Minute)
                                                   .arg(now.Second))
                    .has_value());
}

} // namespace
