#include "platform/os/datewatch.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace kalnor::platform {

std::time_t NextLocalMidnight(std::time_t t) {
    tzset(); // a replaced zone file is read again
    std::tm tm{};
    localtime_r(&t, &tm);
    tm.tm_mday += 1;
    tm.tm_hour = tm.tm_min = tm.tm_sec = 0;
    tm.tm_isdst = -1;
    // A midnight that an offset change skips is normalised forward to the day's first moment.
    return std::mktime(&tm);
}

DateWatch::DateWatch(QObject* parent, const QString& zoneFile)
    : QObject(parent), zoneFolder_(QFileInfo(zoneFile).absolutePath()) {
    timerFd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (timerFd_ >= 0) {
        notifier_ = new QSocketNotifier(timerFd_, QSocketNotifier::Read, this);
        notifier_->setEnabled(false);
        connect(notifier_, &QSocketNotifier::activated, this, &DateWatch::fired);
    } else {
        fallback_ = new QTimer(this);
        fallback_->setSingleShot(true);
        connect(fallback_, &QTimer::timeout, this, &DateWatch::fired);
    }
    zone_ = new QFileSystemWatcher(this);
    connect(zone_, &QFileSystemWatcher::directoryChanged, this, &DateWatch::fired);
}

DateWatch::~DateWatch() {
    watchMounts(false);
    delete notifier_; // before the descriptor it watches is closed
    if (timerFd_ >= 0)
        close(timerFd_);
}

void DateWatch::start() {
    const std::time_t next = NextLocalMidnight(std::time(nullptr));
    startUntil(std::chrono::system_clock::from_time_t(next));
}

void DateWatch::startUntil(std::chrono::system_clock::time_point when) {
    if (!active_ && !zoneFolder_.isEmpty())
        zone_->addPath(zoneFolder_);
    if (!active_)
        watchMounts(true);
    active_ = true;
    arm(when);
}

void DateWatch::stop() {
    active_ = false;
    disarm();
    if (!zone_->directories().isEmpty())
        zone_->removePaths(zone_->directories());
    watchMounts(false);
}

void DateWatch::watchMounts(bool on) {
    if (on && mountsFd_ < 0) {
        // Opened now, the table counts as seen: only later mounts and unmounts wake the process.
        mountsFd_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
        if (mountsFd_ < 0)
            return; // no /proc: a zone mounted over the file is noticed at the next start
        mounts_ = new QSocketNotifier(mountsFd_, QSocketNotifier::Exception, this);
        connect(mounts_, &QSocketNotifier::activated, this, &DateWatch::fired);
    } else if (!on && mountsFd_ >= 0) {
        delete std::exchange(mounts_, nullptr); // before the descriptor it watches is closed
        close(std::exchange(mountsFd_, -1));
    }
}

std::optional<std::chrono::system_clock::time_point> DateWatch::nextFiring() const {
    using namespace std::chrono;
    if (timerFd_ < 0) {
        if (!fallback_->isActive())
            return std::nullopt;
        return system_clock::now() + milliseconds(fallback_->remainingTime());
    }
    itimerspec spec{};
    if (timerfd_gettime(timerFd_, &spec) != 0 ||
        (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0))
        return std::nullopt;
    return system_clock::now() + seconds(spec.it_value.tv_sec) + nanoseconds(spec.it_value.tv_nsec);
}

void DateWatch::arm(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    if (timerFd_ < 0) {
        const auto left = duration_cast<milliseconds>(when - system_clock::now());
        fallback_->start(static_cast<int>(std::max<milliseconds::rep>(0, left.count())));
        return;
    }
    const auto ns = duration_cast<nanoseconds>(when.time_since_epoch()).count();
    itimerspec spec{};
    spec.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
    spec.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    // A moment at or before the epoch would disarm the timer; such a moment has passed anyway.
    if (spec.it_value.tv_sec <= 0) {
        spec.it_value.tv_sec = 0;
        spec.it_value.tv_nsec = 1;
    }
    // Cancelled when the wall clock is set, which includes the step it takes on a resume.
    timerfd_settime(timerFd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
    notifier_->setEnabled(true);
}

void DateWatch::disarm() {
    if (timerFd_ < 0) {
        fallback_->stop();
        return;
    }
    const itimerspec off{};
    timerfd_settime(timerFd_, 0, &off, nullptr);
    notifier_->setEnabled(false);
}

void DateWatch::fired() {
    if (timerFd_ >= 0) {
        // An expiry reads as a count, a clock change as ECANCELED; either read empties the
        // descriptor, which would otherwise stay readable.
        std::uint64_t expirations = 0;
        [[maybe_unused]] const ssize_t n = read(timerFd_, &expirations, sizeof expirations);
    }
    if (!active_)
        return;
    arm(std::chrono::system_clock::from_time_t(NextLocalMidnight(std::time(nullptr))));
    emit DateMayHaveChanged();
}

} // namespace kalnor::platform
