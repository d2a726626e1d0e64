#pragma once
// DateWatch: says when the local date may have changed, and wakes the process for nothing else.
// It fires at the next local midnight by the wall clock, at once when the wall clock is set or
// the machine resumes from suspend (either may cross a midnight), and when the time zone file is
// replaced. A realtime timer (Linux timerfd) does this: it fires at a wall-clock moment whatever
// time was spent suspended, and is cancelled by a clock change. The time zone is followed by
// watching the zone file's folder (Linux: inotify, where only the zone file's own entries count),
// which costs nothing while the folder stays unchanged, and the process's mount table, since a
// zone mounted over the file changes nothing in the folder (the kernel signals a changed table as
// an exceptional condition on /proc/self/mountinfo, no polling).
#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <ctime>
#include <optional>

class QFileSystemWatcher;
class QSocketNotifier;
class QTimer;

namespace kalnor::platform {

// The first moment after t (seconds since the epoch) of the next local date: its midnight, or
// its first second where a change of offset skips the midnight.
std::time_t NextLocalMidnight(std::time_t t);

inline const QString kZoneFile = QStringLiteral("/etc/localtime");

class DateWatch : public QObject {
    Q_OBJECT
public:
    // zoneFile names the local time zone; a change in its folder counts as a zone change.
    explicit DateWatch(QObject* parent = nullptr, const QString& zoneFile = kZoneFile);
    ~DateWatch() override;

    void start(); // until stop: fires at each local midnight and on clock or zone changes
    void stop();  // nothing wakes until the next start
    bool isActive() const { return active_; }
    // The moment the timer fires next, as the system holds it; none while disarmed.
    std::optional<std::chrono::system_clock::time_point> nextFiring() const;

    // Fires once at the given wall-clock moment (and on clock or zone changes until then),
    // then at each local midnight as after start.
    void startUntil(std::chrono::system_clock::time_point when);

signals:
    void DateMayHaveChanged();

private:
    void arm(std::chrono::system_clock::time_point when);
    void disarm();
    void fired();
    void watchMounts(bool on);
    void watchZone(bool on);
    void zoneEvents();

    int timerFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* fallback_ = nullptr;         // where no realtime timer can be had: a plain timer
    QFileSystemWatcher* zone_ = nullptr; // Windows: the zone file's folder
    int zoneFd_ = -1;                    // Linux: inotify on the zone file's folder while active
    QSocketNotifier* zoneChanges_ = nullptr;
    int mountsFd_ = -1;                 // /proc/self/mountinfo while active
    QSocketNotifier* mounts_ = nullptr; // its exceptional condition: the mount table changed
    QString zoneFolder_;
    QByteArray zoneName_; // the zone file's name in its folder, as the file system spells it
    bool active_ = false;
};

} // namespace kalnor::platform
