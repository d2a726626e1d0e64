// Linux: a realtime timer (timerfd) rings at a wall-clock moment whatever time was spent
// suspended, and is cancelled, which rings it too, when the wall clock is set (a resume steps the
// clock as well). The time zone is followed by watching the zone file's folder (inotify, where
// only the zone file's own entries count), which costs nothing while the folder stays unchanged,
// and the process's mount table, since a zone mounted over the file changes nothing in the folder
// (the kernel signals a changed table as an exceptional condition on /proc/self/mountinfo, no
// polling).
#include "platform/os/posix/datewatchposix.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <utility>

namespace kalnor::platform {

namespace {

class RealtimeAlarm : public WallClockAlarm {
public:
    explicit RealtimeAlarm(int fd)
        : fd_(fd), notifier_(new QSocketNotifier(fd, QSocketNotifier::Read, this)) {
        notifier_->setEnabled(false);
        connect(notifier_, &QSocketNotifier::activated, this, &RealtimeAlarm::readable);
    }
    ~RealtimeAlarm() override {
        delete notifier_; // before the descriptor it watches is closed
        close(fd_);
    }

    void set(TimePoint when) override {
        using namespace std::chrono;
        const auto ns = duration_cast<nanoseconds>(when.time_since_epoch()).count();
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        spec.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        // A moment at or before the epoch would disarm the timer; such a moment has passed.
        if (spec.it_value.tv_sec <= 0) {
            spec.it_value.tv_sec = 0;
            spec.it_value.tv_nsec = 1;
        }
        timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr);
        notifier_->setEnabled(true);
    }

    void cancel() override {
        const itimerspec off{};
        timerfd_settime(fd_, 0, &off, nullptr);
        notifier_->setEnabled(false);
    }

    std::optional<TimePoint> when() const override {
        using namespace std::chrono;
        itimerspec spec{};
        if (timerfd_gettime(fd_, &spec) != 0 ||
            (spec.it_value.tv_sec == 0 && spec.it_value.tv_nsec == 0))
            return std::nullopt;
        return now() + seconds(spec.it_value.tv_sec) + nanoseconds(spec.it_value.tv_nsec);
    }

private:
    void readable() {
        // An expiry reads as a count, a clock change as ECANCELED; either read empties the
        // descriptor, which would otherwise stay readable.
        std::uint64_t expirations = 0;
        [[maybe_unused]] const ssize_t n = read(fd_, &expirations, sizeof expirations);
        emit rang();
    }

    int fd_;
    QSocketNotifier* notifier_;
};

class ZoneChanges : public ClockChanges {
public:
    explicit ZoneChanges(const QString& zoneFile)
        : folder_(QFileInfo(zoneFile).absolutePath()),
          name_(QFile::encodeName(QFileInfo(zoneFile).fileName())) {}
    ~ZoneChanges() override {
        watchZone(false);
        watchMounts(false);
    }

    void watch(bool on) override {
        watchZone(on);
        watchMounts(on);
    }

private:
    void watchZone(bool on) {
        if (on && zoneFd_ < 0) {
            zoneFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (zoneFd_ < 0)
                return; // no inotify left: a replaced zone is noticed at the next midnight
            // A zone is set by replacing the file (a link or a rename over it) or, rarely, by
            // writing it in place; the folder's other entries are told apart by name.
            const QByteArray folder = QFile::encodeName(folder_);
            const std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVE | IN_CLOSE_WRITE |
                                       IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;
            if (inotify_add_watch(zoneFd_, folder.constData(), mask) < 0) {
                close(std::exchange(zoneFd_, -1));
                return;
            }
            zone_ = new QSocketNotifier(zoneFd_, QSocketNotifier::Read, this);
            connect(zone_, &QSocketNotifier::activated, this, &ZoneChanges::zoneEvents);
        } else if (!on && zoneFd_ >= 0) {
            delete std::exchange(zone_, nullptr); // before the descriptor it watches is closed
            close(std::exchange(zoneFd_, -1));
        }
    }

    void zoneEvents() {
        // Every waiting event is read; one change answers all of those about the zone.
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
                    (event.len > 0 && entry == name_))
                    zone = true;
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        }
        if (zone)
            emit changed();
    }

    void watchMounts(bool on) {
        if (on && mountsFd_ < 0) {
            // Opened now, the table counts as seen: only later mounts and unmounts count.
            mountsFd_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (mountsFd_ < 0)
                return; // no /proc: a zone mounted over the file is noticed at the next midnight
            mounts_ = new QSocketNotifier(mountsFd_, QSocketNotifier::Exception, this);
            connect(mounts_, &QSocketNotifier::activated, this, &ClockChanges::changed);
        } else if (!on && mountsFd_ >= 0) {
            delete std::exchange(mounts_, nullptr); // before the descriptor it watches is closed
            close(std::exchange(mountsFd_, -1));
        }
    }

    QString folder_;
    QByteArray name_; // the zone file's name in its folder, as the file system spells it
    int zoneFd_ = -1; // inotify on the zone file's folder while watching
    QSocketNotifier* zone_ = nullptr;
    int mountsFd_ = -1;                 // /proc/self/mountinfo while watching
    QSocketNotifier* mounts_ = nullptr; // its exceptional condition: the mount table changed
};

} // namespace

DateWatchParts MakeDateWatchParts(const QString& zoneFile) {
    DateWatchParts parts;
    const int fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd >= 0)
        parts.alarm = std::make_unique<RealtimeAlarm>(fd);
    else
        parts.alarm = std::make_unique<TimerAlarm>(); // no realtime timer to be had
    parts.changes = std::make_unique<ZoneChanges>(zoneFile);
    return parts;
}

DateWatchParts MakeDateWatchParts() {
    return MakeDateWatchParts(QStringLiteral("/etc/localtime"));
}

} // namespace kalnor::platform
