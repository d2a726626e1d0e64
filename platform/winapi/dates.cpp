#include "platform/winapi/dates.h"

#include <QDateTime>
#include <QRegularExpression>

#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <memory>

namespace kalnor::platform {

namespace {

using namespace std::chrono;

year_month_day ymdOf(const DateTime& d) {
    return year{d.Year} / month{static_cast<unsigned>(d.Month)} / day{static_cast<unsigned>(d.Day)};
}

QString fromIcu(const icu::UnicodeString& s) {
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

// The full Japanese weekday names, Sunday first. Written out rather than read from ICU: the
// status strip shows one from the first moment, and ICU's locale data would then be loaded at
// every start for these seven words.
const std::array<QString, 7>& weekdayNames() {
    static const std::array<QString, 7> names = {QStringLiteral("日曜日"), QStringLiteral("月曜日"),
                                                 QStringLiteral("火曜日"), QStringLiteral("水曜日"),
                                                 QStringLiteral("木曜日"), QStringLiteral("金曜日"),
                                                 QStringLiteral("土曜日")};
    return names;
}

// The era formatter, made once per thread (ICU formatters carry a mutable calendar). Its time
// zone is GMT, and the dates it receives are midnight UTC, so the process's zone never shifts
// a date. The "y=jpanyear" override makes ICU write the first year of an era as 元年.
icu::SimpleDateFormat* eraFormatter() {
    thread_local const std::unique_ptr<icu::SimpleDateFormat> formatter =
        []() -> std::unique_ptr<icu::SimpleDateFormat> {
        UErrorCode status = U_ZERO_ERROR;
        auto f = std::make_unique<icu::SimpleDateFormat>(
            icu::UnicodeString::fromUTF8("GGGGy年M月d日 EEEE"), icu::UnicodeString("y=jpanyear"),
            icu::Locale("ja_JP@calendar=japanese"), status);
        if (U_FAILURE(status))
            return nullptr;
        f->adoptTimeZone(icu::TimeZone::getGMT()->clone());
        // Proleptic Gregorian throughout, as std::chrono counts days.
        if (auto* gregorian = dynamic_cast<icu::GregorianCalendar*>(
                const_cast<icu::Calendar*>(f->getCalendar()))) {
            UErrorCode changeStatus = U_ZERO_ERROR;
            gregorian->setGregorianChange(-std::numeric_limits<double>::max(), changeStatus);
        }
        return f;
    }();
    return formatter.get();
}

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

DateTime SystemNow() {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

Clock SystemClock() {
    return &SystemNow;
}

std::optional<DateTime> DateFromText(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        R"(^\s*(\d{1,4})/(\d{1,2})/(\d{1,2})(?:\s+(\d{1,2}):(\d{1,2}):(\d{1,2}))?\s*$)"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    DateTime d{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
               m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()};
    if (d.Year < 1 || !ymdOf(d).ok() || d.Hour > 23 || d.Minute > 59 || d.Second > 59)
        return std::nullopt;
    return d;
}

QString Format(const DateTime& d, const QString& pattern) {
    if (!ymdOf(d).ok())
        return {};
    if (pattern == kShortWithWeekday)
        return twoDigits(((d.Year % 100) + 100) % 100) + u'/' + twoDigits(d.Month) + u'/' +
               twoDigits(d.Day) + u' ' + weekdayNames()[WeekdayOf(d)];
    if (pattern == kEra) {
        icu::SimpleDateFormat* f = eraFormatter();
        if (f == nullptr)
            return {};
        const auto days = sys_days(ymdOf(d)).time_since_epoch().count();
        icu::UnicodeString out;
        f->format(static_cast<UDate>(days) * U_MILLIS_PER_DAY, out);
        return fromIcu(out);
    }
    return {};
}

long long DateDiffDays(const DateTime& a, const DateTime& b) {
    return (sys_days(ymdOf(b)) - sys_days(ymdOf(a))).count();
}

int WeekdayOf(const DateTime& d) {
    return static_cast<int>(weekday(sys_days(ymdOf(d))).c_encoding());
}

// Read from ICU when first asked (a date typed with an era), not at start. The eras from Meiji on
// are those ICU gives a one-letter narrow name; an era added to ICU's data comes with it.
const std::vector<Era>& JapaneseEras() {
    static const std::vector<Era> eras = [] {
        std::vector<Era> found;
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale japanese("ja_JP@calendar=japanese");
        const icu::DateFormatSymbols symbols(japanese, "japanese", status);
        std::unique_ptr<icu::Calendar> calendar(
            icu::Calendar::createInstance(icu::TimeZone::getGMT()->clone(), japanese, status));
        const std::unique_ptr<icu::GregorianCalendar> gregorian(
            std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), status));
        if (U_FAILURE(status))
            return found;
        int32_t count = 0, narrowCount = 0;
        const icu::UnicodeString* names = symbols.getEras(count);
        const icu::UnicodeString* letters = symbols.getNarrowEras(narrowCount);
        for (int32_t i = 0; i < std::min(count, narrowCount); ++i) {
            const QString letter = fromIcu(letters[i]);
            if (letter.size() != 1 || letter.front() < u'A' || letter.front() > u'Z')
                continue;
            calendar->clear();
            calendar->set(UCAL_ERA, i);
            calendar->set(UCAL_YEAR, 1);
            UErrorCode yearStatus = U_ZERO_ERROR;
            gregorian->setTime(calendar->getTime(yearStatus), yearStatus);
            const int first = gregorian->get(UCAL_YEAR, yearStatus);
            if (U_FAILURE(yearStatus))
                continue;
            if (!found.empty())
                found.back().lastYear = first;
            found.push_back({fromIcu(names[i]), letter, first, 0});
        }
        return found;
    }();
    return eras;
}

} // namespace kalnor::platform
