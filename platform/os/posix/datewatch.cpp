// Linux: a realtime timer (timerfd) rings at a wall-clock moment whatever time was spent
// suspended, and is cancelled, which rings it too, when the wall clock is set (a resume steps the
// clock as well). The time zone is followed by watching, through inotify, the folders of the zone
// file and, where it is a link, of each link on the way and the file it resolves to (where only
// those entries count), which costs nothing while the folders stay unchanged; the link is
// resolved again after each change. And the process's mount table, since a zone mounted over the
// file changes nothing in the folder and a folder mounted over a watched one hides it from its
// watch: the watches are set again where the folders are then (the kernel signals a changed table
// as an exceptional condition on /proc/self/mountinfo, no polling).
#include "platform/os/posix/datewatchposix.h"

#include <QByteArray>
#include <QFile>
#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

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

// The entries whose change may change the zone, each as a folder and a name in it: the zone file
// and, where it is a link (Debian's /etc/localtime is one into the zone database), each link on
// the way and the file it ends in. A link's target is taken as the kernel takes it: relative to
// the link's own folder, ".." the physical parent.
std::vector<std::pair<QByteArray, QByteArray>> zoneEntries(const QByteArray& zoneFile) {
    constexpr int kMostLinks = 8; // the kernel's own limit for links in a row is larger
    std::vector<std::pair<QByteArray, QByteArray>> entries;
    QByteArray path = zoneFile;
    for (int hop = 0; hop <= kMostLinks && !path.isEmpty(); ++hop) {
        const qsizetype slash = path.lastIndexOf('/');
        const QByteArray folder = slash < 0    ? QByteArray(".")
                                  : slash == 0 ? QByteArray("/")
                                               : path.left(slash);
        entries.emplace_back(folder, path.mid(slash + 1));
        std::array<char, 4096> target{};
        const ssize_t n = readlink(path.constData(), target.data(), target.size());
        if (n <= 0 || n >= static_cast<ssize_t>(target.size()))
            break; // no link (or none that can be read): the zone's own file
        const QByteArray to(target.data(), n);
        path = to.startsWith('/') ? to : folder + '/' + to;
    }
    return entries;
}

class ZoneChanges : public ClockChanges {
public:
    explicit ZoneChanges(const QString& zoneFile) : zoneFile_(QFile::encodeName(zoneFile)) {}
    ~ZoneChanges() override {
        watchZone(false);
        watchMounts(false);
    }

    void watch(bool on) override {
        watchZone(on);
        watchMounts(on);
    }

private:
    struct Watched {
        int wd;          // the watch on the entry's folder
        QByteArray name; // the entry's name in it, as the file system spells it
    };

    void watchZone(bool on) {
        if (on && zoneFd_ < 0) {
            zoneFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
            if (zoneFd_ < 0)
                return; // no inotify left: a replaced zone is noticed at the next midnight
            zone_ = new QSocketNotifier(zoneFd_, QSocketNotifier::Read, this);
            connect(zone_, &QSocketNotifier::activated, this, &ZoneChanges::zoneEvents);
            watchEntries();
        } else if (!on && zoneFd_ >= 0) {
            delete std::exchange(zone_, nullptr); // before the descriptor it watches is closed
            close(std::exchange(zoneFd_, -1));
            watched_.clear();
        }
    }

    // The folders of the zone's entries as the zone file resolves now, the watches of an earlier
    // resolution (or of folders since covered by a mount) let go.
    void watchEntries() {
        for (const Watched& w : watched_)
            inotify_rm_watch(zoneFd_, w.wd); // a folder watched twice is let go once
        watched_.clear();
        // A zone is set by replacing an entry (a link or a rename over it) or by writing the
        // file in place (cp through the link); the folders' other entries are told apart by name.
        const std::uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVE | IN_CLOSE_WRITE | IN_ATTRIB |
                                   IN_DELETE_SELF | IN_MOVE_SELF;
        for (const auto& [folder, name] : zoneEntries(zoneFile_)) {
            const int wd = inotify_add_watch(zoneFd_, folder.constData(), mask);
            if (wd >= 0)
                watched_.push_back({wd, name});
        }
    }

    bool watching(int wd) const {
        return std::any_of(watched_.begin(), watched_.end(),
                           [wd](const Watched& w) { return w.wd == wd; });
    }

    bool isEntry(int wd, const QByteArray& name) const {
        return std::any_of(watched_.begin(), watched_.end(),
                           [&](const Watched& w) { return w.wd == wd && w.name == name; });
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
                // A watched folder gone, moved or unmounted, or events lost, may hide a new zone
                // too; a watch let go of by an earlier resolution says nothing.
                const std::uint32_t folderGone = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED;
                if ((event.mask & IN_Q_OVERFLOW) != 0 ||
                    ((event.mask & folderGone) != 0 && watching(event.wd)) ||
                    (event.len > 0 && isEntry(event.wd, entry)))
                    zone = true;
                at += static_cast<ssize_t>(sizeof event + event.len);
            }
        }
        if (zone)
            entriesChanged();
    }

    // The zone may be another now: its entries are resolved again before anyone reads it.
    void entriesChanged() {
        if (zoneFd_ >= 0)
            watchEntries();
        emit changed();
    }

    void watchMounts(bool on) {
        if (on && mountsFd_ < 0) {
            // Opened now, the table counts as seen: only later mounts and unmounts count.
            mountsFd_ = open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (mountsFd_ < 0)
                return; // no /proc: a zone mounted over the file is noticed at the next midnight
            mounts_ = new QSocketNotifier(mountsFd_, QSocketNotifier::Exception, this);
            // A mount may cover a watched folder: the folders are watched again where they are.
            connect(mounts_, &QSocketNotifier::activated, this, &ZoneChanges::entriesChanged);
        } else if (!on && mountsFd_ >= 0) {
            delete std::exchange(mounts_, nullptr); // before the descriptor it watches is closed
            close(std::exchange(mountsFd_, -1));
        }
    }

    QByteArray zoneFile_;          // as the file system spells it
    int zoneFd_ = -1;              // inotify on the zone's entries' folders while watching
    std::vector<Watched> watched_; // the entries of the zone's last resolution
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
