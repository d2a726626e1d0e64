// The date watch's policy, the same on every system: armed for the next local midnight, armed
// again each time it fires, and fired soon after any clock or zone change. The system gives the
// alarm and the changes (datewatchbackend.h).
#include "platform/os/datewatch.h"

#include "platform/os/datewatchbackend.h"

#include <QDate>
#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <utility>

namespace kalnor::platform {

std::time_t NextLocalMidnight(std::time_t t) {
    // Qt reads the local zone anew for each conversion (a replaced zone counts), and startOfDay
    // is the day's first moment where an offset change skips its midnight.
    const QDate today = QDateTime::fromSecsSinceEpoch(t).date();
    return static_cast<std::time_t>(today.addDays(1).startOfDay().toSecsSinceEpoch());
}

struct DateWatch::Private {
    DateWatchParts parts;
    bool active = false;

    WallClockAlarm& alarm() const { return *parts.alarm; }
    void watchChanges(bool on) const {
        if (parts.changes)
            parts.changes->watch(on);
    }
    std::chrono::system_clock::time_point nextMidnight() const {
        using std::chrono::system_clock;
        const std::time_t now = system_clock::to_time_t(alarm().now());
        return system_clock::from_time_t(NextLocalMidnight(now));
    }
};

DateWatch::DateWatch(QObject* parent) : DateWatch(MakeDateWatchParts(), parent) {}

DateWatch::DateWatch(DateWatchParts parts, QObject* parent)
    : QObject(parent), d_(std::make_unique<Private>()) {
    d_->parts = std::move(parts);
    connect(&d_->alarm(), &WallClockAlarm::rang, this, &DateWatch::rang);
    if (d_->parts.changes)
        connect(d_->parts.changes.get(), &ClockChanges::changed, this, &DateWatch::changed);
}

DateWatch::~DateWatch() = default;

void DateWatch::start() {
    startUntil(d_->nextMidnight());
}

void DateWatch::startUntil(std::chrono::system_clock::time_point when) {
    if (!d_->active)
        d_->watchChanges(true);
    d_->active = true;
    d_->alarm().set(when);
}

void DateWatch::stop() {
    d_->active = false;
    d_->alarm().cancel();
    d_->watchChanges(false);
}

bool DateWatch::isActive() const {
    return d_->active;
}

std::optional<std::chrono::system_clock::time_point> DateWatch::nextFiring() const {
    return d_->alarm().when();
}

void DateWatch::rang() {
    if (!d_->active)
        return;
    // Armed before the signal, so that a receiver that stops the watch has the last word.
    d_->alarm().set(d_->nextMidnight());
    emit DateMayHaveChanged();
}

void DateWatch::changed() {
    // Through the alarm, from the event loop: the changes that arrive together fire once.
    if (d_->active)
        d_->alarm().set(d_->alarm().now());
}

TimerAlarm::TimerAlarm() : timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setTimerType(Qt::PreciseTimer); // a coarse timer may ring before midnight
    connect(timer_, &QTimer::timeout, this, &WallClockAlarm::rang);
}

void TimerAlarm::set(TimePoint when) {
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(when - now()).count();
    timer_->start(static_cast<int>(std::clamp<milliseconds::rep>(left, 0, INT_MAX)));
}

void TimerAlarm::cancel() {
    timer_->stop();
}

std::optional<WallClockAlarm::TimePoint> TimerAlarm::when() const {
    if (!timer_->isActive())
        return std::nullopt;
    return now() + std::chrono::milliseconds(timer_->remainingTime());
}

} // namespace kalnor::platform
