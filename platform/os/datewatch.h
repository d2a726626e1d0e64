#pragma once
// DateWatch: says when the local date may have changed, and wakes the process for nothing else.
// While it runs it fires at each local midnight by the wall clock, and soon after the wall clock
// is set, the machine resumes from suspend or the time zone changes (any of which may cross a
// midnight), as far as the system tells of them.
#include <QObject>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>

namespace kalnor::platform {

struct DateWatchParts;

// The first moment after t (seconds since the epoch) of the next local date: its midnight, or
// its first moment where a change of offset skips the midnight.
std::time_t NextLocalMidnight(std::time_t t);

class DateWatch : public QObject {
    Q_OBJECT
public:
    explicit DateWatch(QObject* parent = nullptr); // on this system's clock and zone
    // On the given alarm and changes (a backend's own, or a test's).
    explicit DateWatch(DateWatchParts parts, QObject* parent = nullptr);
    ~DateWatch() override;

    void start(); // until stop: fires at each local midnight and on clock or zone changes
    void stop();  // nothing wakes until the next start
    bool isActive() const;
    // The moment it fires next, as the system holds it; none while stopped.
    std::optional<std::chrono::system_clock::time_point> nextFiring() const;

    // Fires once at the given wall-clock moment (and on clock or zone changes until then),
    // then at each local midnight as after start.
    void startUntil(std::chrono::system_clock::time_point when);

signals:
    void DateMayHaveChanged();

private:
    void rang();
    void changed();

    struct Private;
    std::unique_ptr<Private> d_;
};

} // namespace kalnor::platform
