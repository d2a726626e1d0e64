// The date watch's policy, the same on every system, against a fake alarm and fake changes whose
// wall clock the test moves: where the next local date begins, whatever the zone and its offset
// changes; armed for it, armed again each time it fires, fired soon after a clock or zone change,
// and silent once stopped.
#include "platform/os/datewatch.h"
#include "platform/os/datewatchbackend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

using kalnor::platform::ClockChanges;
using kalnor::platform::DateWatch;
using kalnor::platform::DateWatchParts;
using kalnor::platform::NextLocalMidnight;
using kalnor::platform::WallClockAlarm;
using namespace std::chrono_literals;

namespace {

std::time_t utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return timegm(&tm);
}

WallClockAlarm::TimePoint at(std::time_t t) {
    return std::chrono::system_clock::from_time_t(t);
}

// The local zone for one test, as TZ names it.
class Zone {
public:
    explicit Zone(const char* name) {
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        set(name);
    }
    ~Zone() {
        if (old_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", old_.c_str(), 1);
        tzset();
    }
    static void set(const char* name) {
        setenv("TZ", name, 1);
        tzset();
    }

private:
    std::string old_;
};

struct MidnightCase {
    const char* zone;
    std::time_t now;      // UTC
    std::time_t expected; // UTC
    const char* why;
};

// A wall clock that stands still until the test moves it.
class FakeAlarm : public WallClockAlarm {
public:
    explicit FakeAlarm(TimePoint now) : now_(now) {}
    void set(TimePoint when) override { when_ = when; }
    void cancel() override { when_.reset(); }
    std::optional<TimePoint> when() const override { return when_; }
    TimePoint now() const override { return now_; }

    // The clock runs on to t, ringing if the moment set is due by then.
    void runTo(TimePoint t) {
        now_ = t;
        if (when_ && *when_ <= t) {
            when_.reset();
            emit rang();
        }
    }
    void setClock(TimePoint t) { now_ = t; } // as a user or a time server sets it

private:
    TimePoint now_;
    std::optional<TimePoint> when_;
};

class FakeChanges : public ClockChanges {
public:
    void watch(bool on) override { watching = on; }
    void change() { emit changed(); }

    bool watching = false;
};

// A watch on the fakes, in a zone, at a moment: by default Tokyo, 20 December 2026 at 09:30.
struct Watched {
    explicit Watched(const char* zoneName = "Asia/Tokyo",
                     std::time_t now = utc(2026, 12, 20, 0, 30))
        : zone(zoneName) {
        auto a = std::make_unique<FakeAlarm>(at(now));
        auto c = std::make_unique<FakeChanges>();
        alarm = a.get();
        changes = c.get();
        watch = std::make_unique<DateWatch>(DateWatchParts{std::move(a), std::move(c)});
        QObject::connect(watch.get(), &DateWatch::DateMayHaveChanged, watch.get(),
                         [this] { ++fired; });
    }
    Watched(const Watched&) = delete;
    Watched& operator=(const Watched&) = delete;

    Zone zone;
    FakeAlarm* alarm = nullptr;
    FakeChanges* changes = nullptr;
    std::unique_ptr<DateWatch> watch;
    int fired = 0;
};

} // namespace

TEST(NextLocalMidnight, IsTheFirstMomentOfTheNextLocalDate) {
    const MidnightCase rows[] = {
        // Tokyo is UTC+9 all year.
        {"Asia/Tokyo", utc(2026, 12, 20, 0, 30), utc(2026, 12, 20, 15, 0), "09:30 local"},
        {"Asia/Tokyo", utc(2026, 12, 20, 14, 59, 59), utc(2026, 12, 20, 15, 0), "23:59:59"},
        {"Asia/Tokyo", utc(2026, 12, 20, 15, 0), utc(2026, 12, 21, 15, 0), "midnight itself"},
        {"Asia/Tokyo", utc(2027, 12, 31, 15, 0), utc(2028, 1, 1, 15, 0), "new year"},
        {"Asia/Tokyo", utc(2028, 2, 28, 15, 0), utc(2028, 2, 29, 15, 0), "leap day"},
        // Berlin: the night of 29 March 2026 loses an hour at 02:00, so that day has 23.
        {"Europe/Berlin", utc(2026, 3, 28, 11, 0), utc(2026, 3, 28, 23, 0), "before the change"},
        {"Europe/Berlin", utc(2026, 3, 29, 10, 0), utc(2026, 3, 29, 22, 0), "after the change"},
        {"Europe/Berlin", utc(2026, 10, 25, 10, 0), utc(2026, 10, 25, 23, 0), "25-hour day"},
        // Sao Paulo, 4 November 2018: the clocks went from 00:00 straight to 01:00, so the day
        // began at 01:00 (-02).
        {"America/Sao_Paulo", utc(2018, 11, 3, 15, 0), utc(2018, 11, 4, 3, 0), "no midnight"},
        {"UTC", utc(2026, 12, 20, 9, 30), utc(2026, 12, 21), "UTC"},
    };
    for (const auto& r : rows) {
        Zone zone(r.zone);
        EXPECT_EQ(NextLocalMidnight(r.now), r.expected) << r.zone << ", " << r.why;
    }
}

TEST(DateWatchPolicy, StartArmsForTheNextMidnightAndEachFiringForTheOneAfter) {
    Watched w;
    EXPECT_FALSE(w.watch->isActive());
    EXPECT_FALSE(w.changes->watching);
    w.watch->start();
    EXPECT_TRUE(w.watch->isActive());
    EXPECT_TRUE(w.changes->watching);
    EXPECT_EQ(w.watch->nextFiring(), at(utc(2026, 12, 20, 15, 0)));
    w.alarm->runTo(at(utc(2026, 12, 20, 14, 59, 59)));
    EXPECT_EQ(w.fired, 0);
    w.alarm->runTo(at(utc(2026, 12, 20, 15, 0)));
    EXPECT_EQ(w.fired, 1);
    EXPECT_EQ(w.watch->nextFiring(), at(utc(2026, 12, 21, 15, 0)));
    // Woken late (a plain timer after a suspend): armed for the midnight after the present one.
    w.alarm->runTo(at(utc(2026, 12, 23, 3, 0)));
    EXPECT_EQ(w.fired, 2);
    EXPECT_EQ(w.watch->nextFiring(), at(utc(2026, 12, 23, 15, 0)));
    EXPECT_TRUE(w.changes->watching);
}

// Days whose length differs, and one without a midnight: each firing arms for the next date's
// first moment.
TEST(DateWatchPolicy, EachFiringArmsForTheNextDatesFirstMoment) {
    const struct {
        const char* zone;
        std::time_t now, first, second;
        const char* why;
    } rows[] = {
        {"Europe/Berlin", utc(2026, 3, 28, 11, 0), utc(2026, 3, 28, 23, 0), utc(2026, 3, 29, 22, 0),
         "a 23-hour day"},
        {"Europe/Berlin", utc(2026, 10, 24, 10, 0), utc(2026, 10, 24, 22, 0),
         utc(2026, 10, 25, 23, 0), "a 25-hour day"},
        {"America/Sao_Paulo", utc(2018, 11, 3, 15, 0), utc(2018, 11, 4, 3, 0),
         utc(2018, 11, 5, 2, 0), "a day that began at 01:00"},
    };
    for (const auto& r : rows) {
        Watched day(r.zone, r.now);
        day.watch->start();
        EXPECT_EQ(day.watch->nextFiring(), at(r.first)) << r.why;
        day.alarm->runTo(at(r.first));
        EXPECT_EQ(day.fired, 1) << r.why;
        EXPECT_EQ(day.watch->nextFiring(), at(r.second)) << r.why;
    }
}

TEST(DateWatchPolicy, AClockOrZoneChangeFiresAtOnceAndOnceForChangesTogether) {
    Watched w;
    w.watch->start();
    // The clock set forward by five days: the alarm rings at the present moment, once for the
    // changes that arrive together (every window receives a broadcast, say).
    w.alarm->setClock(at(utc(2026, 12, 25, 8, 0)));
    w.changes->change();
    w.changes->change();
    EXPECT_EQ(w.fired, 0); // from the event loop, not inside the change
    ASSERT_TRUE(w.watch->nextFiring());
    EXPECT_LE(*w.watch->nextFiring(), w.alarm->now());
    w.alarm->runTo(w.alarm->now());
    EXPECT_EQ(w.fired, 1);
    EXPECT_EQ(w.watch->nextFiring(), at(utc(2026, 12, 25, 15, 0)));

    // A new zone: the next midnight is the new zone's.
    Zone::set("Europe/Berlin");
    w.changes->change();
    w.alarm->runTo(w.alarm->now());
    EXPECT_EQ(w.fired, 2);
    EXPECT_EQ(w.watch->nextFiring(), at(utc(2026, 12, 25, 23, 0)));
}

TEST(DateWatchPolicy, StoppedNothingIsArmedOrWatched) {
    Watched w;
    w.watch->start();
    w.watch->stop();
    EXPECT_FALSE(w.watch->isActive());
    EXPECT_FALSE(w.watch->nextFiring());
    EXPECT_FALSE(w.changes->watching);
    w.changes->change(); // a change the system told late
    EXPECT_FALSE(w.watch->nextFiring());
    w.alarm->runTo(at(utc(2026, 12, 30)));
    EXPECT_EQ(w.fired, 0);

    // Started again, from the present.
    w.watch->start();
    EXPECT_TRUE(w.changes->watching);
    EXPECT_EQ(w.watch->nextFiring(), at(utc(2026, 12, 30, 15, 0)));
}

TEST(DateWatchPolicy, StartUntilFiresOnceAtTheMomentThenAtEachMidnight) {
    Watched w;
    const auto moment = w.alarm->now() + 10min;
    w.watch->startUntil(moment);
    EXPECT_TRUE(w.watch->isActive());
    EXPECT_TRUE(w.changes->watching);
    EXPECT_EQ(w.watch->nextFiring(), moment);
    w.alarm->runTo(moment);
    EXPECT_EQ(w.fired, 1);
    EXPECT_EQ(w.watch->nextFiring(), at(utc(2026, 12, 20, 15, 0)));
    // While it runs, a new moment takes the place of the midnight; one already past fires at once.
    w.watch->startUntil(w.alarm->now() - 1h);
    w.alarm->runTo(w.alarm->now());
    EXPECT_EQ(w.fired, 2);
    EXPECT_EQ(w.watch->nextFiring(), at(utc(2026, 12, 20, 15, 0)));
}
