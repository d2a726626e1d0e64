#include "platform/os/datewatch.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace kalnor::platform {

// A plain timer to the next local midnight: it counts the time awake, so a suspend, a clock
// change or a new time zone is noticed only when it fires.

std::time_t NextLocalMidnight(std::time_t t) {
    // startOfDay is the day's first moment where an offset change skips its midnight.
    const QDate today = QDateTime::fromSecsSinceEpoch(t).date();
    return static_cast<std::time_t>(today.addDays(1).startOfDay().toSecsSinceEpoch());
}

DateWatch::DateWatch(QObject* parent, const QString& /*zoneFile*/)
    : QObject(parent), fallback_(new QTimer(this)) {
    fallback_->setSingleShot(true);
    fallback_->setTimerType(Qt::PreciseTimer); // a coarse timer may fire before midnight
    connect(fallback_, &QTimer::timeout, this, &DateWatch::fired);
}

DateWatch::~DateWatch() = default;

void DateWatch::start() {
    startUntil(std::chrono::system_clock::from_time_t(NextLocalMidnight(std::time(nullptr))));
}

void DateWatch::startUntil(std::chrono::system_clock::time_point when) {
    active_ = true;
    arm(when);
}

void DateWatch::stop() {
    active_ = false;
    disarm();
}

std::optional<std::chrono::system_clock::time_point> DateWatch::nextFiring() const {
    if (!fallback_->isActive())
        return std::nullopt;
    return std::chrono::system_clock::now() + std::chrono::milliseconds(fallback_->remainingTime());
}

void DateWatch::arm(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto left = duration_cast<milliseconds>(when - system_clock::now()).count();
    fallback_->start(static_cast<int>(std::clamp<milliseconds::rep>(left, 0, INT_MAX)));
}

void DateWatch::disarm() {
    fallback_->stop();
}

void DateWatch::fired() {
    if (!active_)
        return;
    arm(std::chrono::system_clock::from_time_t(NextLocalMidnight(std::time(nullptr))));
    emit DateMayHaveChanged();
}

} // namespace kalnor::platform
