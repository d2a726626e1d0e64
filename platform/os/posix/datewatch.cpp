#include "platform/os/datewatch.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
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
    : QObject(parent), zoneFolder_(QFileInfo(zoneFile).absolutePath()),
      zoneName_(QFile::encodeName(QFileInfo(zoneFile).fileName())) {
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
}

DateWatch::~DateWatch() {
    watchZone(false);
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
    if (!active_) {
        watchZone(true);
        watchMounts(true);
    }
    active_ = true;
    arm(when);
}

void DateWatch::stop() {
    active_ = false;
    disarm();
    watchZone(false);
    watchMounts(false);
}

void DateWatch::watchZone(bool on) {
    if (on && zoneFd_ < 0 && !zoneFolder_.isEmpty()) {
        zoneFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (zoneFd_ < 0)
            return; // no inotify left: a replaced zone is noticed at the next start
        // A zone is set by replacing the file (a link or a rename over it) or, rarely, by writing
        // it in place; the folder's other entries are told apart by name and wake nothing.
        const QByteArray folder = QFile::encodeName(zoneFolder_);
        const std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVE | IN_CLOSE_WRITE | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF;
        if (inotify_add_watch(zoneFd_, folder.constData(), mask) < 0) {
            close(std::exchange(zoneFd_, -1));
            return;
        }
        zoneChanges_ = new QSocketNotifier(zoneFd_, QSocketNotifier::Read, this);
        connect(zoneChanges_, &QSocketNotifier::activated, this, &DateWatch::zoneEvents);
    } else if (!on && zoneFd_ >= 0) {
        delete std::exchange(zoneChanges_, nullptr); // before the descriptor it watches is closed
        close(std::exchange(zoneFd_, -1));
    }
}

void DateWatch::zoneEvents() {
    // Every waiting event is read; one firing answers all of those about the zone.
    alignas(inotify_event) std::array<char, 4096> buffer{};
    bool zone = false;
    ssize_t n = 0;
    while ((n = read(zoneFd_, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            inotify_event event{};
            std::memcpy(&event, buffer.data() + at, sizeof event);
            const char* name = buffer.data() + at + sizeof event;
            const QByteArray entry(name, static_cast<qsizetype>(strnlen(name, event.len)));
            // The folder itself gone or moved, or events lost, may hide a new zone too.
            if ((event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_Q_OVERFLOW)) != 0 ||
                (event.len > 0 && entry == zoneName_))
                zone = true;
            at += static_cast<ssize_t>(sizeof event + event.len);
        }
    }
    if (zone)
        fired();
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
